/*
 * Checks the functions that can be called inside an expression, from slicing and letter case to
 * word splitting, by evaluating whole call texts. Each table row runs through one test body, which
 * builds its own variable list, evaluates the call and compares the type and text of the answer.
 * Nothing is shared between rows, so they can run in any order.
 */
#include "events/QRVExpressionEvaluator.h"

#include "model/QRVVariableList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Value = QRVExpressionValue;

// The type belongs to the row and not to the function, since word answers a string for a position
// but an integer when asked for the count.
struct FunctionCase {
    const char* call;
    Value::Type type;
    const char* text;
};

// Cases print as what they test, so that their test names stay the same from run to run.
void PrintTo(const FunctionCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(std::string(c.call));
}

class BuiltInFunctions : public ::testing::TestWithParam<FunctionCase> {};

// The variable words has two spaces before three, which lets the rows show that a run of
// separators counts as one: its third word is three and not an empty text.
TEST_P(BuiltInFunctions, AnswerTheirValue) {
    QRVVariableList variables;
    variables.FindOrCreate("hello_var")->SetText("hello");
    variables.FindOrCreate("words")->SetText("one two  three");
    const Value value = QRVExpressionEvaluator(&variables).Evaluate(GetParam().call);
    EXPECT_EQ(value.GetType(), GetParam().type) << GetParam().call;
    EXPECT_EQ(value.ToText(), GetParam().text) << GetParam().call;
}

// Positions in mid count from 1, so mid(hello_var, 2, 3) takes ell. A start below 1 moves to the
// first character before the count applies, which is why the lowest integer with a count of 2
// gives he. Negative counts give an empty text and large ones stop at the end, even where start
// plus count would overflow. Numbers are sliced by their text, and a count of 2.9 is cut to 2.
INSTANTIATE_TEST_SUITE_P(
    Slices, BuiltInFunctions,
    ::testing::Values(FunctionCase{"left(hello_var, 2)", Value::String, "he"},
                      FunctionCase{"left(hello_var, -1)", Value::String, ""},
                      FunctionCase{"left(hello_var, 99)", Value::String, "hello"},
                      FunctionCase{"left(12345, 2.9)", Value::String, "12"},
                      FunctionCase{"right(hello_var, 2)", Value::String, "lo"},
                      FunctionCase{"right(hello_var, -3)", Value::String, ""},
                      FunctionCase{"right(hello_var, 9)", Value::String, "hello"},
                      FunctionCase{"mid(hello_var, 2, 3)", Value::String, "ell"},
                      FunctionCase{"mid(hello_var, 2)", Value::String, "ello"},
                      FunctionCase{"mid(hello_var, 9)", Value::String, ""},
                      FunctionCase{"mid(hello_var, 6)", Value::String, ""},
                      FunctionCase{"mid(hello_var, 0)", Value::String, "hello"},
                      FunctionCase{"mid(hello_var, -2147483647 - 1, 2)", Value::String, "he"},
                      FunctionCase{"mid(hello_var, 4, 99)", Value::String, "lo"},
                      FunctionCase{"mid(hello_var, 2, -1)", Value::String, ""},
                      FunctionCase{"mid(hello_var, 2147483647, 2147483647)", Value::String, ""}));

// Function names match in any letter case, but contains compares exactly. Only ASCII letters
// change case, so the bytes \xe9 and \xc9 stay as they are. In the C++ literal, the letter after
// \xe9 must not be a hex digit, or it would become part of the escape. Length counts the
// characters of the printed value, so 1.5 has 3.
INSTANTIATE_TEST_SUITE_P(Texts, BuiltInFunctions,
                         ::testing::Values(FunctionCase{"toupper(\"aBc1\xe9z\")", Value::String, "ABC1\xe9Z"},
                                           FunctionCase{"tolower(\"AbC\xc9\")", Value::String, "abc\xc9"},
                                           FunctionCase{"length(hello_var)", Value::Integer, "5"},
                                           FunctionCase{"length(\"\")", Value::Integer, "0"},
                                           FunctionCase{"length(1.5)", Value::Integer, "3"},
                                           FunctionCase{"contains(\"Hello\", \"ell\")", Value::Bool, "True"},
                                           FunctionCase{"contains(\"Hello\", \"ELL\")", Value::Bool, "False"},
                                           FunctionCase{"contains(\"x\", \"\")", Value::Bool, "True"},
                                           FunctionCase{"LEFT(hello_var, 1)", Value::String, "h"},
                                           FunctionCase{"ToUpper(hello_var)", Value::String, "HELLO"}));

// Words count from 1, and -1 asks for the number of words; 0, other negative positions and
// positions past the last word give an empty text. The optional third argument is a set of
// separator characters: in a,b;;c both , and ; split, leaving three words. An empty set splits
// nothing, so "a b" is one word, and a text made up of separators has none.
INSTANTIATE_TEST_SUITE_P(Words, BuiltInFunctions,
                         ::testing::Values(FunctionCase{"word(words, 3)", Value::String, "three"},
                                           FunctionCase{"word(words, 1)", Value::String, "one"},
                                           FunctionCase{"word(words, -1)", Value::Integer, "3"},
                                           FunctionCase{"word(words, 4)", Value::String, ""},
                                           FunctionCase{"word(words, 0)", Value::String, ""},
                                           FunctionCase{"word(words, -2)", Value::String, ""},
                                           FunctionCase{"word(\"  lead  \", 1)", Value::String, "lead"},
                                           FunctionCase{"word(\"a,b;;c\", 3, \",;\")", Value::String, "c"},
                                           FunctionCase{"word(\"a,b;;c\", -1, \",;\")", Value::Integer, "3"},
                                           FunctionCase{"word(\"a b\", -1, \"\")", Value::Integer, "1"},
                                           FunctionCase{"word(\"\", -1)", Value::Integer, "0"},
                                           FunctionCase{"word(\",,,\", -1, \",\")", Value::Integer, "0"}));

// An unknown name or a wrong number of arguments gives the boolean False, whatever type the
// function normally answers. Here mid is given one argument more than it takes, and word one
// fewer.
INSTANTIATE_TEST_SUITE_P(Mismatches, BuiltInFunctions,
                         ::testing::Values(FunctionCase{"nosuch(1)", Value::Bool, "False"},
                                           FunctionCase{"left(\"a\")", Value::Bool, "False"},
                                           FunctionCase{"mid(\"a\", 1, 2, 3)", Value::Bool, "False"},
                                           FunctionCase{"length(\"a\", \"b\")", Value::Bool, "False"},
                                           FunctionCase{"word(\"a\")", Value::Bool, "False"}));

} // namespace
