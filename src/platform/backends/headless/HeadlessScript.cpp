/*
 * Turns script text into a list of timed commands and stops at the first malformed line.
 * ParseScript reads the time and the verb of each line, then ParseArguments fills in the fields
 * that verb uses. Both take words off the front of the same view with NextWord, so the order of
 * those calls is the grammar of a line. The texts a command keeps are copies, so the script text
 * need not outlive the call.
 */
#include "platform/backends/headless/HeadlessScript.h"

#include "platform/WinUser.h"

#include <charconv>
#include <limits>

namespace {

struct KNamedKey {
    const char* name;
    UINT vk;
};

// Names must be in upper case here, because the search compares them with an upper-cased word.
// Several names may share one code. Letters, digits, F1 to F24 and the keypad digits are worked
// out in VirtualKeyFromName instead.
constexpr KNamedKey kKeyNames[] = {
    {"ESCAPE", VK_ESCAPE},
    {"ESC", VK_ESCAPE},
    {"RETURN", VK_RETURN},
    {"ENTER", VK_RETURN},
    {"SPACE", VK_SPACE},
    {"TAB", VK_TAB},
    {"BACK", VK_BACK},
    {"BACKSPACE", VK_BACK},
    {"DELETE", VK_DELETE},
    {"INSERT", VK_INSERT},
    {"HOME", VK_HOME},
    {"END", VK_END},
    {"PRIOR", VK_PRIOR},
    {"PAGEUP", VK_PRIOR},
    {"NEXT", VK_NEXT},
    {"PAGEDOWN", VK_NEXT},
    {"LEFT", VK_LEFT},
    {"RIGHT", VK_RIGHT},
    {"UP", VK_UP},
    {"DOWN", VK_DOWN},
    {"SHIFT", VK_SHIFT},
    {"CONTROL", VK_CONTROL},
    {"CTRL", VK_CONTROL},
    {"MENU", VK_MENU},
    {"ALT", VK_MENU},
    {"LSHIFT", VK_LSHIFT},
    {"RSHIFT", VK_RSHIFT},
    {"LCONTROL", VK_LCONTROL},
    {"RCONTROL", VK_RCONTROL},
    {"LMENU", VK_LMENU},
    {"RMENU", VK_RMENU},
    {"CAPITAL", VK_CAPITAL},
    {"PAUSE", VK_PAUSE},
    {"SNAPSHOT", VK_SNAPSHOT},
    {"APPS", VK_APPS},
    {"NUMLOCK", VK_NUMLOCK},
    {"SCROLL", VK_SCROLL},
    {"MULTIPLY", VK_MULTIPLY},
    {"ADD", VK_ADD},
    {"SUBTRACT", VK_SUBTRACT},
    {"DECIMAL", VK_DECIMAL},
    {"DIVIDE", VK_DIVIDE},
    {"OEM_1", VK_OEM_1},
    {"OEM_PLUS", VK_OEM_PLUS},
    {"OEM_COMMA", VK_OEM_COMMA},
    {"OEM_MINUS", VK_OEM_MINUS},
    {"OEM_PERIOD", VK_OEM_PERIOD},
    {"OEM_2", VK_OEM_2},
    {"OEM_3", VK_OEM_3},
    {"OEM_4", VK_OEM_4},
    {"OEM_5", VK_OEM_5},
    {"OEM_6", VK_OEM_6},
    {"OEM_7", VK_OEM_7},
};

// Changes ASCII letters only, whatever the locale; other bytes stay as they are.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// Splits off the next word; `rest` keeps what follows after one separating space.
std::string_view NextWord(std::string_view& rest) {
    size_t start = rest.find_first_not_of(" \t");
    // An empty word tells the caller that the argument is missing.
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    size_t end = rest.find_first_of(" \t");
    std::string_view word = rest.substr(0, end);
    // Only one blank is dropped, so further ones belong to the text: "type  hi" with two spaces
    // leaves " hi".
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return word;
}

// The whole word must be the number: for "12x" from_chars stops at the x, so ptr is not at the end
// and the answer is false. A leading plus sign or a value too large for T is refused as well.
template <class T> bool ParseNumber(std::string_view word, T& value) {
    if (word.empty()) {
        return false;
    }
    auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && ptr == word.data() + word.size();
}

bool ParseCoordinate(std::string_view word, LONG& value) {
    int64_t v;
    // Reading into 64 bits first lets a value such as 70000 be parsed and then refused by the
    // range, before it is narrowed. On failure value is left alone.
    if (!ParseNumber(word, v) || v < -32768 || v > 32767) {
        return false;
    }
    value = static_cast<LONG>(v);
    return true;
}

struct KVerbName {
    const char* name;
    KScriptVerb verb;
};
// Verbs are matched exactly, in lower case, unlike key and button names. A new verb needs an entry
// here, a case in ParseArguments and one in the backend's Run.
constexpr KVerbName kVerbs[] = {
    {"move", KScriptVerb::Move},         {"click", KScriptVerb::Click}, {"rclick", KScriptVerb::RClick},
    {"dblclick", KScriptVerb::DblClick}, {"down", KScriptVerb::Down},   {"up", KScriptVerb::Up},
    {"wheel", KScriptVerb::Wheel},       {"key", KScriptVerb::Key},     {"keydown", KScriptVerb::KeyDown},
    {"keyup", KScriptVerb::KeyUp},       {"type", KScriptVerb::Type},   {"close", KScriptVerb::Close},
    {"answer", KScriptVerb::Answer},     {"shot", KScriptVerb::Shot},   {"size", KScriptVerb::Size},
    {"end", KScriptVerb::End},
};

// Parses the arguments of one command; answers the reason when they are wrong.
const char* ParseArguments(KScriptCommand& c, std::string_view rest) {
    std::string_view original = rest;
    // Cases that break go on to the check for leftover words. Type and Answer return early,
    // because their text may hold spaces.
    switch (c.verb) {
    case KScriptVerb::Move:
    case KScriptVerb::Click:
    case KScriptVerb::RClick:
    case KScriptVerb::DblClick:
    case KScriptVerb::Down:
    case KScriptVerb::Up:
    case KScriptVerb::Wheel: {
        // The || runs from left to right, so X is always taken off before Y.
        if (!ParseCoordinate(NextWord(rest), c.pt.x) || !ParseCoordinate(NextWord(rest), c.pt.y)) {
            return "expected X Y in screen pixels";
        }
        if (c.verb == KScriptVerb::Wheel &&
            (!ParseNumber(NextWord(rest), c.delta) || c.delta < -32768 || c.delta > 32767)) {
            return "expected wheel DELTA";
        }
        break;
    }
    case KScriptVerb::Key:
    case KScriptVerb::KeyDown:
    case KScriptVerb::KeyUp:
        // A missing word gives an empty name, which also answers 0.
        c.vk = VirtualKeyFromName(NextWord(rest));
        if (!c.vk) {
            return "unknown key name";
        }
        break;
    case KScriptVerb::Type:
        if (rest.empty()) {
            return "expected TEXT";
        }
        // The text is kept as it stands, trailing spaces included.
        c.text = std::string(rest);
        return nullptr;
    case KScriptVerb::Close:
        if (!ParseNumber(NextWord(rest), c.window) || c.window < 0) {
            return "expected a window number";
        }
        break;
    case KScriptVerb::Answer: {
        // A missing or unknown word becomes 0, which none of the four buttons uses. The text after
        // the button may be empty.
        std::string button = Upper(NextWord(rest));
        c.button = button == "OK"       ? IDOK
                   : button == "CANCEL" ? IDCANCEL
                   : button == "YES"    ? IDYES
                   : button == "NO"     ? IDNO
                                        : 0;
        if (!c.button) {
            return "expected OK, CANCEL, YES or NO";
        }
        c.text = std::string(rest);
        return nullptr;
    }
    case KScriptVerb::Shot: {
        // The file name is one word, so it cannot contain spaces.
        c.text = std::string(NextWord(rest));
        if (c.text.empty()) {
            return "expected FILE";
        }
        // Without a third word c.window keeps its 0 and the shot is of window 0.
        std::string_view which = NextWord(rest);
        if (which == "screen") {
            c.screen = true;
        } else if (!which.empty() && (!ParseNumber(which, c.window) || c.window < 0)) {
            return "expected a window number or screen";
        }
        break;
    }
    case KScriptVerb::Size:
        if (!ParseNumber(NextWord(rest), c.window) || c.window < 0) {
            return "expected a window number";
        }
        if (!ParseNumber(NextWord(rest), c.width) || !ParseNumber(NextWord(rest), c.height) || c.width < 0 ||
            c.height < 0 || c.width > 65535 || c.height > 65535) {
            return "expected W H from 0 to 65535";
        }
        break;
    case KScriptVerb::End:
        break;
    }
    (void)original;
    // Anything still left is an error: "click 10 20 30" fails on the 30.
    if (!NextWord(rest).empty()) {
        return "too many arguments";
    }
    return nullptr;
}

} // namespace

UINT VirtualKeyFromName(std::string_view name) {
    std::string upper = Upper(name);
    // The virtual-key codes of letters and digits equal their ASCII codes, so "a" becomes 'A',
    // 0x41.
    if (upper.size() == 1 && ((upper[0] >= 'A' && upper[0] <= 'Z') || (upper[0] >= '0' && upper[0] <= '9'))) {
        return static_cast<UINT>(upper[0]);
    }
    // A lone F was taken as a letter above. F12 gives VK_F1 + 11; F25 or a word such as "FOO" goes
    // on to the table and ends as 0.
    if (upper.size() >= 2 && upper[0] == 'F') {
        int n = 0;
        if (ParseNumber(std::string_view(upper).substr(1), n) && n >= 1 && n <= 24) {
            return VK_F1 + static_cast<UINT>(n - 1);
        }
    }
    if (upper.rfind("NUMPAD", 0) == 0 && upper.size() == 7 && upper[6] >= '0' && upper[6] <= '9') {
        return VK_NUMPAD0 + static_cast<UINT>(upper[6] - '0');
    }
    for (const KNamedKey& k : kKeyNames) {
        if (upper == k.name) {
            return k.vk;
        }
    }
    return 0;
}

bool ParseScript(std::string_view text, std::vector<KScriptCommand>& commands, std::string& error) {
    // After a failure the list holds the commands before the bad line, so callers must go by the
    // result.
    commands.clear();
    uint64_t lastTime = 0;
    int lineNumber = 0;
    // The second condition lets an empty text through once; it counts as a blank line and the
    // parse succeeds with no commands.
    while (!text.empty() || lineNumber == 0) {
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Files with CR LF line ends would otherwise carry the CR into the last argument.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        auto fail = [&](const char* reason) {
            error =
                "QRV_SCRIPT line " + std::to_string(lineNumber) + ": " + reason + ": " + std::string(line);
            return false;
        };
        // Words are taken from this copy, so that line stays whole for the error message.
        std::string_view rest = line;
        size_t first = rest.find_first_not_of(" \t");
        // Blank lines and comments are skipped but still counted, which keeps the reported numbers
        // true to the file.
        if (first == std::string_view::npos || rest[first] == '#') {
            if (text.empty()) {
                break;
            }
            continue;
        }
        KScriptCommand c;
        c.line = lineNumber;
        if (!ParseNumber(NextWord(rest), c.time) || c.time > std::numeric_limits<uint32_t>::max()) {
            return fail("expected TIME in milliseconds");
        }
        // Equal times are allowed and keep their order. PumpInput relies on the rising order,
        // since it looks only at the next command.
        if (c.time < lastTime) {
            return fail("TIME goes backwards");
        }
        lastTime = c.time;
        std::string_view verb = NextWord(rest);
        bool known = false;
        for (const KVerbName& v : kVerbs) {
            if (verb == v.name) {
                c.verb = v.verb;
                known = true;
            }
        }
        if (!known) {
            return fail("unknown verb");
        }
        if (const char* reason = ParseArguments(c, rest)) {
            return fail(reason);
        }
        commands.push_back(std::move(c));
    }
    return true;
}
