/*
 * Checks how expression text is cut into tokens, independently of any parsing. Most cases are
 * table rows: a text is scanned to its end, each token is turned into a short word, and the joined
 * words are compared with the expected line. Two separate tests cover a zero byte inside the text
 * and the characters reported for the current token.
 */
#include "events/QRVExpressionScanner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each token as a word: literals and identifiers with their value, operators by name or character.
std::string Describe(int token, const QRVExpressionValue& value) {
    // Named tokens each need a case, because the default takes the token number to be the
    // character itself, which holds only for single-character operators.
    switch (token) {
    case kTokenIdent:
        return "id:" + value.ToText();
    case kTokenBool:
        return "bool:" + value.ToText();
    case kTokenInt:
        return "int:" + value.ToText();
    case kTokenReal:
        return "real:" + value.ToText();
    case kTokenString:
        return "str:" + value.ToText();
    case kTokenOr:
        return "OR";
    case kTokenAnd:
        return "AND";
    case kTokenNot:
        return "NOT";
    case kTokenNotEqual:
        return "NE";
    case kTokenLess:
        return "LT";
    case kTokenGreater:
        return "GT";
    case kTokenLessEqual:
        return "LE";
    case kTokenGreaterEqual:
        return "GE";
    default:
        return std::string(1, static_cast<char>(token));
    }
}

std::string Scan(const std::string& text) {
    QRVExpressionScanner scanner;
    scanner.Reset(text);
    std::string tokens;
    // The loop ends only at kTokenEnd, so a scanner that stopped advancing would hang the test and
    // not fail it. The value is created anew for each token, so nothing carries over from the one
    // before.
    for (;;) {
        QRVExpressionValue value;
        const int token = scanner.Next(value);
        if (token == kTokenEnd)
            return tokens;
        tokens += (tokens.empty() ? "" : " ") + Describe(token, value);
    }
}

struct ScanCase {
    const char* text;
    const char* tokens;
};

// Cases print as what they test, so that their test names stay the same from run to run.
void PrintTo(const ScanCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(std::string(c.text));
}

class ScannerTokens : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScannerTokens, SplitsAsTheLongestEarliestRule) {
    EXPECT_EQ(Scan(GetParam().text), GetParam().tokens) << GetParam().text;
}

// Keywords count only in lower case and as whole words; True and andy are plain identifiers.
INSTANTIATE_TEST_SUITE_P(
    Keywords, ScannerTokens,
    ::testing::Values(ScanCase{"true false not and or", "bool:True bool:False NOT AND OR"},
                      ScanCase{"True TRUE Not trueish andy not1 _or",
                               "id:True id:TRUE id:Not id:trueish id:andy id:not1 id:_or"}));

// A leading zero does not mean octal, and too many digits clamp to 2147483647. An exponent needs
// both a sign and digits, otherwise the number ends before the e. A point belongs to a number only
// between digits: .5 skips the point and gives the integer 5, and 1.2.3 gives 1.2 and then 3.
INSTANTIATE_TEST_SUITE_P(Numbers, ScannerTokens,
                         ::testing::Values(ScanCase{"0123 42", "int:123 int:42"},
                                           ScanCase{"99999999999", "int:2147483647"},
                                           ScanCase{"1.5e3", "real:1.5 id:e3"},
                                           ScanCase{"1.5e+3 2.5E-1", "real:1500.0 real:0.25"},
                                           ScanCase{"1.5e+", "real:1.5 id:e +"}, ScanCase{"12.", "int:12"},
                                           ScanCase{".5", "int:5"}, ScanCase{"1.2.3", "real:1.2 int:3"},
                                           ScanCase{"12abc", "int:12 id:abc"}));

// A name directly inside < and > is one identifier, so a<b>c yields three names and no comparison.
// A space, a leading digit or a missing > turns < back into an operator. A lone ! or ~ is skipped.
INSTANTIATE_TEST_SUITE_P(
    Operators, ScannerTokens,
    ::testing::Values(ScanCase{"!= ~= /= / !x ~", "NE NE NE / id:x"}, ScanCase{"==", "= ="},
                      ScanCase{"< <= > >= <>", "LT LE GT GE LT GT"},
                      ScanCase{"&()*+,-/;=[]{}", "& ( ) * + , - / ; = [ ] { }"},
                      ScanCase{"a<b>c", "id:a id:b id:c"}, ScanCase{"<my_var>+1", "id:my_var + int:1"},
                      ScanCase{"< my_var>", "LT id:my_var GT"}, ScanCase{"<a <=b", "LT id:a LE id:b"},
                      ScanCase{"<1a>", "LT int:1 id:a GT"}));

// A quote inside a string is written doubled or after a backslash, and a backslash before a letter
// without a special meaning is dropped. A line feed may not appear in a string, but a carriage
// return may. In the row "a"" + b, the doubled quote would leave the string open, so the scanner
// settles for "a" and skips the extra quote.
INSTANTIATE_TEST_SUITE_P(
    Strings, ScannerTokens,
    ::testing::Values(ScanCase{"\"plain text\"", "str:plain text"}, ScanCase{"\"\"", "str:"},
                      ScanCase{"\"a\"\"b\"", "str:a\"b"}, ScanCase{"\"a\\\"b\"", "str:a\"b"},
                      ScanCase{"\"a\\\\b\"", "str:a\\b"}, ScanCase{"\"\\n\\t\\q\"", "str:\n\tq"},
                      ScanCase{"\"a\" \"b\"", "str:a str:b"}, ScanCase{"\"x\r\"", "str:x\r"},
                      // Unterminated: the quote is passed over and what follows scans as code.
                      ScanCase{"\"abc + 1", "id:abc + int:1"}, ScanCase{"\"ab\ncd\"", "id:ab id:cd"},
                      ScanCase{"\"a\"\" + b", "str:a + id:b"}, ScanCase{"\"a\\\"", "id:a"}));

// Characters that start no token disappear without an error. Bytes above ASCII are not letters, so
// only the t between them remains.
INSTANTIATE_TEST_SUITE_P(Skipped, ScannerTokens,
                         ::testing::Values(ScanCase{" \t\r\n", ""},
                                           ScanCase{"\xe9t\xe9 # $ @ ? . : ' ` | ^ %", "id:t"},
                                           ScanCase{"", ""}));

TEST(Scanner, AZeroByteEndsTheText) {
    // The length is passed explicitly, since a std::string built from the literal alone would
    // already stop at the zero byte and test nothing.
    EXPECT_EQ(Scan(std::string("a\0b", 3)), "id:a");
}

// The reported text is not the value: a bracketed name comes without its brackets, a string keeps
// its quotes, and at the end the text is empty.
TEST(Scanner, TextIsTheCurrentTokensCharacters) {
    QRVExpressionScanner scanner;
    const std::string text = "<name> 12 \"q\"";
    scanner.Reset(text);
    QRVExpressionValue value;
    scanner.Next(value);
    EXPECT_EQ(scanner.GetText(), "name");
    scanner.Next(value);
    EXPECT_EQ(scanner.GetText(), "12");
    scanner.Next(value);
    EXPECT_EQ(scanner.GetText(), "\"q\"");
    EXPECT_EQ(scanner.Next(value), kTokenEnd);
    EXPECT_EQ(scanner.GetText(), "");
    EXPECT_EQ(scanner.Next(value), kTokenEnd) << "the end repeats";
}

} // namespace
