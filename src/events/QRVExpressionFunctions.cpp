/*
 * Implements the functions that expressions can call by name. QRVCallFunction looks the name up
 * without regard to case, checks the number of arguments against the table and passes them on. The
 * functions convert their arguments themselves, so a number can be given where text is expected.
 * An unknown name and a wrong argument count both answer a default value instead of raising an
 * error.
 */
#include "events/QRVExpressionFunctions.h"

#include "platform/WinCrt.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace {

using Value = QRVExpressionValue;
using Arguments = std::vector<QRVExpressionValue>;

// A character count clamped to 0 .. length.
size_t Clamped(int32_t count, size_t length) {
    // Negative counts must stop here, because the cast below would turn them into huge sizes.
    if (count <= 0)
        return 0;
    return std::min(static_cast<size_t>(count), length);
}

Value Left(const Arguments& arguments) {
    const std::string text = arguments[0].ToText();
    return Value::FromString(text.substr(0, Clamped(arguments[1].ToInteger(), text.size())));
}

Value Right(const Arguments& arguments) {
    const std::string text = arguments[0].ToText();
    // For "hello" and 2 the text is taken from 5 - 2 = 3, giving "lo"; a count of 9 is clamped to
    // 5, so the subtraction cannot wrap and the whole text returns.
    return Value::FromString(text.substr(text.size() - Clamped(arguments[1].ToInteger(), text.size())));
}

// The start is 1-based and clamped to 1 .. length + 1; without a count the rest of the text.
Value Mid(const Arguments& arguments) {
    const std::string text = arguments[0].ToText();
    const int32_t start = arguments[1].ToInteger();
    // Testing for 1 or less first keeps start - 1 from overflowing at the lowest integer. For
    // "hello", start 2 and count 3 give position 1 and "ell"; start 9 is clamped to position 5,
    // where substr still answers "" rather than throwing.
    const size_t from = start <= 1 ? 0 : Clamped(start - 1, text.size());
    if (arguments.size() == 2)
        return Value::FromString(text.substr(from));
    return Value::FromString(text.substr(from, Clamped(arguments[2].ToInteger(), text.size())));
}

Value ToUpper(const Arguments& arguments) {
    std::string text = arguments[0].ToText();
    for (char& c : text)
        c = static_cast<char>(crt_toupper(static_cast<unsigned char>(c)));
    return Value::FromString(std::move(text));
}

Value ToLower(const Arguments& arguments) {
    std::string text = arguments[0].ToText();
    for (char& c : text)
        c = static_cast<char>(crt_tolower(static_cast<unsigned char>(c)));
    return Value::FromString(std::move(text));
}

Value Length(const Arguments& arguments) {
    return Value::FromInteger(static_cast<int32_t>(arguments[0].ToText().size()));
}

Value Contains(const Arguments& arguments) {
    // The search respects case, and an empty second text is found in any first one.
    return Value::FromBool(arguments[0].ToText().find(arguments[1].ToText()) != std::string::npos);
}

// Words are the runs between separator characters; runs of separators count as one and leading ones
// are skipped. n = -1 answers the number of words, any other n the n-th word from 1 or "".
Value Word(const Arguments& arguments) {
    const std::string text = arguments[0].ToText();
    const std::string separators = arguments.size() == 3 ? arguments[2].ToText() : std::string(" ");
    const int32_t wanted = arguments[1].ToInteger();
    int32_t count = 0;
    size_t position = text.find_first_not_of(separators);
    while (position != std::string::npos) {
        // The last word may have no separator after it; the search then answers npos, and the
        // minimum turns that into the end of the text.
        const size_t end = std::min(text.find_first_of(separators, position), text.size());
        // The count is at least 1 here, so -1 and 0 match no word and the loop runs through the
        // whole text. With "a  b c" and 2, the second pass returns "b".
        if (++count == wanted)
            return Value::FromString(text.substr(position, end - position));
        position = text.find_first_not_of(separators, end);
    }
    return wanted == -1 ? Value::FromInteger(count) : Value::FromString(std::string());
}

Value ToBoolean(const Arguments& arguments) {
    return Value::FromBool(arguments[0].ToBool());
}

Value ToInteger(const Arguments& arguments) {
    return Value::FromInteger(arguments[0].ToInteger());
}

Value ToFloat(const Arguments& arguments) {
    return Value::FromFloat(arguments[0].ToFloat());
}

Value ToString(const Arguments& arguments) {
    return Value::FromString(arguments[0].ToText());
}

// One callable function; the argument limits are inclusive.
struct Function {
    const char* name;
    size_t fewestArguments;
    size_t mostArguments;
    Value (*apply)(const Arguments&);
};

// Names must start with a lower-case letter, because the lookup compares that letter with the
// lowered first letter of the call.
constexpr Function kFunctions[] = {
    {"left", 2, 2, Left},         {"right", 2, 2, Right},     {"mid", 2, 3, Mid},
    {"toupper", 1, 1, ToUpper},   {"tolower", 1, 1, ToLower}, {"length", 1, 1, Length},
    {"contains", 2, 2, Contains}, {"word", 2, 3, Word},       {"bool", 1, 1, ToBoolean},
    {"integer", 1, 1, ToInteger}, {"float", 1, 1, ToFloat},   {"string", 1, 1, ToString},
};

} // namespace

QRVExpressionValue QRVCallFunction(const std::string& name, const Arguments& arguments) {
    // The first letters are compared before whole names, which settles most of the table cheaply.
    const int first = crt_tolower(static_cast<unsigned char>(name.c_str()[0]));
    for (const Function& function : kFunctions) {
        if (function.name[0] != first || _stricmp(function.name, name.c_str()) != 0)
            continue;
        // The functions index their arguments without checking, so this test is what keeps them
        // within the vector.
        if (arguments.size() < function.fewestArguments || arguments.size() > function.mostArguments)
            return Value();
        return function.apply(arguments);
    }
    return Value();
}
