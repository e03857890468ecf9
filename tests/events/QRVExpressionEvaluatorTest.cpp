/*
 * Pins down what expression texts evaluate to and what executing them does to a variable list.
 * Most cases are table rows that share one test body, which seeds a few variables, evaluates the
 * row's text and compares both the type and the printed text of the answer. The other tests drive
 * an evaluator directly, to check stored variables, announcements, error texts and conditions.
 * Announced names collect in a file-level record that the fixture empties before each test, while
 * its listener is installed only for the length of that test.
 */
#include "events/QRVExpressionEvaluator.h"

#include "events/QRVExpressionOperators.h"
#include "model/QRVVariableList.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

namespace {

using Value = QRVExpressionValue;

// Names handed to the change listener, in the order of the assignments. The listener receives only
// a name and no fixture, so the record has to live outside the fixture.
std::vector<std::string> g_announced;

// A null buffer is recorded as an empty text, because building a std::string from a null pointer
// is undefined.
void RecordAnnouncement(const KXString& name) {
    g_announced.emplace_back(name.GetBuffer() ? name.GetBuffer() : "");
}

class EvaluatorTest : public ::testing::Test {
protected:
    // The listener is set on the class and not on this test's list, so it would outlive the test
    // if TearDown did not reset it. The record is emptied first, so names from an earlier test
    // cannot satisfy or spoil a check here.
    void SetUp() override {
        g_announced.clear();
        QRVVariable::SetChangeListener(RecordAnnouncement);
    }
    void TearDown() override { QRVVariable::SetChangeListener(nullptr); }

    // Works for new and existing names alike, so a test can give the same variable one value after
    // another.
    void Set(const char* name, const char* value) { variables.FindOrCreate(name)->SetText(value); }
    // Looks up with Find, which lets a test tell a variable that was never created, "<absent>",
    // from one that exists with an empty text.
    std::string Get(const char* name) const {
        const QRVVariable* variable = variables.Find(name);
        return variable ? variable->GetValue() : "<absent>";
    }
    // Each call builds its own evaluator. Error texts add up within one evaluator, so tests that
    // look at them keep a named evaluator instead of using this helper.
    Value Evaluate(const std::string& text) {
        return QRVExpressionEvaluator(&variables).Evaluate(text.c_str());
    }
    int Execute(const std::string& text) { return QRVExpressionEvaluator(&variables).Execute(text.c_str()); }

    QRVVariableList variables;
};

// One table row. The type is compared as well as the text, since the text alone would not tell the
// integer 15 from the string "15".
struct EvaluationCase {
    const char* expression;
    Value::Type type;
    const char* text;
};

// Cases print as what they test, so that their test names stay the same from run to run.
void PrintTo(const EvaluationCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(std::string(c.expression));
}

class EvaluatorResults : public EvaluatorTest, public ::testing::WithParamInterface<EvaluationCase> {};

// The seeded values matter for how they are read: v010 holds 010 and reads as the number 10, so
// v010 = 10 is True, while the quoted literal "010" stays a string and is not equal to 10.
TEST_P(EvaluatorResults, GivesTypeAndText) {
    Set("five", "5");
    Set("v010", "010");
    Set("apples", "10 apples");
    Set("s_abc", "abc");
    Set("s_abd", "abd");
    Set("hello_var", "hello");
    const Value value = Evaluate(GetParam().expression);
    EXPECT_EQ(value.GetType(), GetParam().type) << GetParam().expression;
    EXPECT_EQ(value.ToText(), GetParam().text) << GetParam().expression;
}

// Integers wrap at 32 bits, so 65536 * 65536 gives 0, and division cuts toward zero. The lowest
// integer is written as -2147483647 - 1 because a literal beyond 2147483647 is clamped while
// scanning. & and + share one level and group from the left: 1 & 2 + 3 joins to "12" and then adds
// 3, giving the integer 15, where the other grouping would give the string "15".
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, EvaluatorResults,
    ::testing::Values(
        EvaluationCase{"1 + 2", Value::Integer, "3"}, EvaluationCase{"7 / 2", Value::Integer, "3"},
        EvaluationCase{"-7 / 2", Value::Integer, "-3"}, EvaluationCase{"7 / 2.0", Value::Float, "3.5"},
        EvaluationCase{"1 / 0", Value::Integer, "2147483647"},
        EvaluationCase{"-1 / 0", Value::Integer, "2147483647"},
        EvaluationCase{"2147483647 + 1", Value::Integer, "-2147483648"},
        EvaluationCase{"65536 * 65536", Value::Integer, "0"},
        EvaluationCase{"(-2147483647 - 1) / -1", Value::Integer, "-2147483648"},
        EvaluationCase{"- (-2147483647 - 1)", Value::Integer, "-2147483648"},
        EvaluationCase{"2.0 * 3", Value::Float, "6.0"}, EvaluationCase{"1 / 3.0", Value::Float, "0.333333"},
        EvaluationCase{"0.5 - 1", Value::Float, "-0.5"}, EvaluationCase{"- 2.5", Value::Float, "-2.5"},
        EvaluationCase{"10 - 4 - 3", Value::Integer, "3"}, EvaluationCase{"- true", Value::Integer, "-1"},
        EvaluationCase{"\"12\" + \"3x\"", Value::Integer, "15"},
        EvaluationCase{"true + true", Value::Integer, "2"},
        EvaluationCase{"\"2.5\" * 2.0", Value::Float, "5.0"},
        EvaluationCase{"five & five", Value::String, "55"},
        EvaluationCase{"five + five", Value::Integer, "10"},
        EvaluationCase{"1 & 2 + 3", Value::Integer, "15"}, EvaluationCase{"2 + 3 & 4", Value::String, "54"},
        EvaluationCase{"1.5 & true", Value::String, "1.5True"}));

// Equality is strict about booleans, so 1 = true is False, but the ordering operators count True
// as 1. That makes the grouping visible: 1 <= 5 > 1 becomes 1 > 1, False, while grouping from the
// right would give 1 <= 1, True. The word not takes in sums and comparisons but stops before and:
// 2 * not 1 + -1 is 2 * not 0, which is 2.
INSTANTIATE_TEST_SUITE_P(
    Comparison, EvaluatorResults,
    ::testing::Values(
        EvaluationCase{"10 = 10.0", Value::Bool, "True"}, EvaluationCase{"v010 = 10", Value::Bool, "True"},
        EvaluationCase{"apples = 10", Value::Bool, "False"},
        EvaluationCase{"\"010\" = 10", Value::Bool, "False"},
        EvaluationCase{"1 = true", Value::Bool, "False"},
        EvaluationCase{"\"abc\" = \"ABC\"", Value::Bool, "False"},
        EvaluationCase{"s_abc < s_abd", Value::Bool, "True"},
        EvaluationCase{"\"B\" < \"a\"", Value::Bool, "True"},
        EvaluationCase{"\"abc\" < 5", Value::Bool, "True"},
        EvaluationCase{"false < true", Value::Bool, "True"},
        EvaluationCase{"\"b\" > \"a\"", Value::Bool, "True"}, EvaluationCase{"2 <= 2", Value::Bool, "True"},
        EvaluationCase{"2 >= 3", Value::Bool, "False"}, EvaluationCase{"2.5 > 2", Value::Bool, "True"},
        EvaluationCase{"1 != 1.0", Value::Bool, "False"},
        EvaluationCase{"\"a\" ~= \"b\"", Value::Bool, "True"},
        // The level of each comparison decides the grouping.
        EvaluationCase{"1 = 2 < 3", Value::Bool, "False"}, EvaluationCase{"0 < 2 > 1", Value::Bool, "True"},
        EvaluationCase{"2 > 1 < 1", Value::Bool, "False"}, EvaluationCase{"1 <= 5 > 1", Value::Bool, "False"},
        EvaluationCase{"not 1 = 2", Value::Bool, "True"},
        EvaluationCase{"2 * not 1 + -1", Value::Integer, "2"},
        EvaluationCase{"not 0 and 0", Value::Bool, "False"},
        EvaluationCase{"1 or 0 and 0", Value::Bool, "True"},
        EvaluationCase{"0 = 0 or 1", Value::Bool, "True"}, EvaluationCase{"1 = 1 and 1", Value::Bool, "True"},
        EvaluationCase{"- not 0", Value::Integer, "-1"}, EvaluationCase{"10 / 2 / 5", Value::Integer, "1"},
        EvaluationCase{"\"x\" or 0", Value::Bool, "True"},
        EvaluationCase{"0.0 or \"\"", Value::Bool, "False"}));

// Floats are cut toward zero, and one that does not fit 32 bits gives -2147483648 whatever its
// sign. Digits in a text wrap instead: 4294967297 is 2^32 + 1 and gives 1. For a text, bool asks
// only whether it is empty, so "False" is True. Whole floats print with a trailing .0, and small
// ones use a three-digit exponent.
INSTANTIATE_TEST_SUITE_P(
    Conversion, EvaluatorResults,
    ::testing::Values(EvaluationCase{"integer(3.9)", Value::Integer, "3"},
                      EvaluationCase{"integer(-3.9)", Value::Integer, "-3"},
                      EvaluationCase{"integer(2147483647.9)", Value::Integer, "2147483647"},
                      EvaluationCase{"integer(2147483648.0)", Value::Integer, "-2147483648"},
                      EvaluationCase{"integer(1.0e+300)", Value::Integer, "-2147483648"},
                      EvaluationCase{"integer(-1.0e+10)", Value::Integer, "-2147483648"},
                      EvaluationCase{"integer(\"12abc\")", Value::Integer, "12"},
                      EvaluationCase{"integer(\" -7\")", Value::Integer, "-7"},
                      EvaluationCase{"integer(\"abc\")", Value::Integer, "0"},
                      EvaluationCase{"integer(\"4294967297\")", Value::Integer, "1"},
                      EvaluationCase{"integer(true)", Value::Integer, "1"},
                      EvaluationCase{"float(\"2.5x\")", Value::Float, "2.5"},
                      EvaluationCase{"float(2)", Value::Float, "2.0"},
                      EvaluationCase{"float(\"\")", Value::Float, "0.0"},
                      EvaluationCase{"bool(\"\")", Value::Bool, "False"},
                      EvaluationCase{"bool(\"False\")", Value::Bool, "True"},
                      EvaluationCase{"bool(0.0)", Value::Bool, "False"},
                      EvaluationCase{"bool(0.1)", Value::Bool, "True"},
                      EvaluationCase{"bool(-1)", Value::Bool, "True"},
                      EvaluationCase{"string(1 < 2)", Value::String, "True"},
                      EvaluationCase{"string(1.0e-5)", Value::String, "1e-005"},
                      EvaluationCase{"string(1.0e+20)", Value::String, "100000000000000000000.0"},
                      EvaluationCase{"string(1.25e+2)", Value::String, "125.0"},
                      EvaluationCase{"string(0.1 + 0.2)", Value::String, "0.3"},
                      EvaluationCase{"\"\\\"quoted\\\"\"", Value::String, "\"quoted\""}));

// One float operand is enough to leave the integer rule, under which division by zero gives
// 2147483647. The sign of either side is ignored, and zero by zero gives the same answer.
TEST_F(EvaluatorTest, DivisionByAFloatZeroGivesTheLargestDouble) {
    for (const char* text : {"5.0 / 0", "-5 / 0.0", "0 / 0.0", "1.0 / -0.0"}) {
        const Value value = Evaluate(text);
        // Stops at a wrong type, because ToFloat on another type would compare a converted value.
        ASSERT_EQ(value.GetType(), Value::Float) << text;
        EXPECT_EQ(value.ToFloat(), DBL_MAX) << text;
    }
}

TEST_F(EvaluatorTest, AHugeWholeFloatPrintsInFull) {
    const std::string text = Evaluate("string(1.0e+300)").ToText();
    // 1.0e+300 has 301 digits before the point, and ".0" makes 303 characters. Only the first
    // digits are compared, since the nearest double is not exactly a power of ten.
    EXPECT_EQ(text.size(), 303u);
    EXPECT_EQ(text.substr(0, 4), "1000");
    EXPECT_EQ(text.substr(text.size() - 2), ".0");
    // The product exceeds the range of a double and becomes infinity, which has its own spelling.
    EXPECT_EQ(Evaluate("string(1.0e+300 * 1.0e+300)").ToText(), "1.#INF");
}

// Variables hold text, and the type is chosen anew at each read. The whole text must form a
// number: a leading space is accepted, a trailing one makes it a string. Too many digits clamp to
// 2147483647 here, unlike integer() on a text, which wraps. 1e5 is a float when read from a
// variable, although the same spelling inside an expression needs a signed exponent.
TEST_F(EvaluatorTest, VariablesReadAsIntegerFloatOrText) {
    struct Case {
        const char* value;
        Value::Type type;
        const char* text;
    };
    const Case cases[] = {{"12", Value::Integer, "12"},
                          {"010", Value::Integer, "10"},
                          {" 12", Value::Integer, "12"},
                          {"-3", Value::Integer, "-3"},
                          {"99999999999", Value::Integer, "2147483647"},
                          {"2.5", Value::Float, "2.5"},
                          {"1e5", Value::Float, "100000.0"},
                          {"12 ", Value::String, "12 "},
                          {"True", Value::String, "True"},
                          {"", Value::String, ""},
                          {"0x10", Value::String, "0x10"},
                          {"-", Value::String, "-"}};
    for (const Case& c : cases) {
        Set("v", c.value);
        const Value value = Evaluate("v");
        EXPECT_EQ(value.GetType(), c.type) << '"' << c.value << '"';
        EXPECT_EQ(value.ToText(), c.text) << '"' << c.value << '"';
    }
}

// Reading has a side effect: the name is added to the list with an empty text. No assignment took
// place, so the listener stays silent.
TEST_F(EvaluatorTest, ReadingAnUnknownVariableCreatesItEmpty) {
    EXPECT_EQ(Evaluate("fresh").GetType(), Value::String);
    EXPECT_EQ(Get("fresh"), "");
    EXPECT_TRUE(g_announced.empty());
}

TEST_F(EvaluatorTest, ExecuteStoresTextsAndAnnouncesEachAssignment) {
    // Later statements see what earlier ones stored, so z is 5 * 2. The last statement stores the
    // value y already has and is still announced, because announcements follow assignments and not
    // changes.
    EXPECT_EQ(Execute("y = 5 ; z = y * 2 ; h = 7 / 2.0 ; w = 2.0 * 3 ; y = 5"), 0);
    EXPECT_EQ(Get("y"), "5");
    EXPECT_EQ(Get("z"), "10");
    EXPECT_EQ(Get("h"), "3.5");
    EXPECT_EQ(Get("w"), "6.0");
    EXPECT_EQ(g_announced, (std::vector<std::string>{"y", "z", "h", "w", "y"}));
    EXPECT_EQ(Evaluate("w").GetType(), Value::Float) << "6.0 reads back as a float";
}

// Storing turns a boolean into the text True or False, and both are non-empty. A stored False
// therefore counts as true when used alone as a condition, and has to be compared with the quoted
// text "False".
TEST_F(EvaluatorTest, AStoredBooleanReadsBackAsATrueText) {
    EXPECT_EQ(Execute("x = 1 < 2"), 0);
    EXPECT_EQ(Get("x"), "True");
    EXPECT_EQ(Evaluate("x").GetType(), Value::String);
    EXPECT_TRUE(QRVExpressionEvaluator(&variables).EvaluateToBool("x"));
    EXPECT_EQ(Execute("x = 1 > 2"), 0);
    EXPECT_EQ(Get("x"), "False");
    EXPECT_TRUE(QRVExpressionEvaluator(&variables).EvaluateToBool("x")) << "a non-empty text is true";
    EXPECT_TRUE(QRVExpressionEvaluator(&variables).EvaluateToBool("x = \"False\""));
    // Only the lower-case spelling is a keyword, so the bare False below is read as this variable,
    // and x, holding "False", is compared with an empty text.
    Set("False", "");
    EXPECT_FALSE(QRVExpressionEvaluator(&variables).EvaluateToBool("x = False"))
        << "a bare False is a variable";
}

TEST_F(EvaluatorTest, AFailedStatementLeavesTheEarlierOnesDone) {
    QRVExpressionEvaluator evaluator(&variables);
    // The 3 cannot continue the second statement, but y has already received 2 by the time the
    // error is reported. The third statement is not reached.
    EXPECT_NE(evaluator.Execute("x = 1 ; y = 2 3 ; z = 4"), 0);
    EXPECT_EQ(Get("x"), "1");
    EXPECT_EQ(Get("y"), "2") << "the statement is reduced on the wrong token";
    EXPECT_EQ(Get("z"), "<absent>");
    EXPECT_STREQ(evaluator.GetErrorText().GetBuffer(), "syntax error at 3\r\n");

    QRVExpressionEvaluator exponent(&variables);
    // An exponent without a sign is not part of the number: 1.5 is assigned first, and e3 is then
    // the token that does not fit.
    EXPECT_NE(exponent.Execute("r = 1.5e3"), 0);
    EXPECT_EQ(Get("r"), "1.5");
    EXPECT_STREQ(exponent.GetErrorText().GetBuffer(), "syntax error at e3\r\n");

    QRVExpressionEvaluator trailing(&variables);
    // A semicolon must be followed by another statement. The token that fails here is the end of
    // the text, so the message names nothing.
    EXPECT_NE(trailing.Execute("t = 1 ;"), 0);
    EXPECT_EQ(Get("t"), "1");
    EXPECT_STREQ(trailing.GetErrorText().GetBuffer(), "syntax error at \r\n");
}

TEST_F(EvaluatorTest, AnUnterminatedStringLetsTheRestRunAsCode) {
    // Without a closing quote, the opening one is skipped and the text scans as x = abc ; y = 2.
    EXPECT_EQ(Execute("x = \"abc ; y = 2"), 0);
    EXPECT_EQ(Get("x"), "") << "abc is read as a variable";
    EXPECT_EQ(Get("abc"), "");
    EXPECT_EQ(Get("y"), "2");
}

TEST_F(EvaluatorTest, ExpressionSyntaxFromTheLanguage) {
    Set("my_var", "4");
    EXPECT_EQ(Execute("x = <my_var> + 1"), 0);
    EXPECT_EQ(Get("x"), "5");
    // The space after < breaks up the bracketed name, so < is taken as an operator with nothing on
    // its left.
    EXPECT_NE(Execute("x = < my_var> + 1"), 0);
    EXPECT_EQ(Execute("x = 1.5e+3"), 0);
    EXPECT_EQ(Get("x"), "1500.0");
    // The first = assigns and the second compares. Neither a nor b exists, so both read as empty
    // texts and are equal.
    EXPECT_EQ(Execute("x = a = b"), 0);
    EXPECT_EQ(Get("x"), "True");
}

TEST_F(EvaluatorTest, EvaluateAnswersWhatWasAssignedBeforeAnError) {
    struct Case {
        const char* text;
        Value::Type type;
        const char* answer;
    };
    // The first statement's value is the answer once it has been taken, even if the next token is
    // an error, as in 1 2. When no value was reached, the answer is the boolean False. The last
    // row shows that the answer is kept under a reserved name during evaluation, so a later
    // statement that assigns to this name replaces it.
    const Case cases[] = {{"1 +", Value::Bool, "False"},
                          {"1 2", Value::Integer, "1"},
                          {"(1", Value::Bool, "False"},
                          {"", Value::Bool, "False"},
                          {"1 ; y = 7", Value::Integer, "1"},
                          {"f()", Value::Bool, "False"},
                          {"1 ; __BOOL_RESULT__ = 8", Value::Integer, "8"}};
    for (const Case& c : cases) {
        const Value value = Evaluate(c.text);
        EXPECT_EQ(value.GetType(), c.type) << c.text;
        EXPECT_EQ(value.ToText(), c.answer) << c.text;
    }
    EXPECT_EQ(Get("y"), "<absent>") << "evaluating stores nothing";
    EXPECT_EQ(Get("__BOOL_RESULT__"), "<absent>");
    EXPECT_TRUE(g_announced.empty());
}

TEST_F(EvaluatorTest, ConditionsAreFalseWhenTheExpressionDoesNotParse) {
    Set("n", "3");
    struct Case {
        const char* text;
        bool holds;
    };
    // The row with not parses: it negates n = 3 as a whole, and with n at 3 that gives False.
    const Case cases[] = {{"n > 2", true}, {"n > 5", false}, {"\"x\"", true}, {"0", false},
                          {"", false},     {"1 2", false},   {"n >", false},  {"not n = 3", false}};
    for (const Case& c : cases)
        EXPECT_EQ(QRVExpressionEvaluator::TestCondition(&variables, c.text), c.holds) << c.text;
    // The two calls differ on a broken text. The evaluator answers with the 1 taken before the
    // error, whereas TestCondition requires the whole text to parse.
    EXPECT_EQ(QRVExpressionEvaluator(&variables).EvaluateToBool("1 2"), true) << "the evaluator's own answer";
}

// A null list still allows a text to be checked for syntax: Execute returns 0 or not as usual,
// with nowhere to store. Each name reads as the text test, which counts as 0 in a sum, so v + 1
// gives 1.
TEST_F(EvaluatorTest, WithoutVariablesEveryNameReadsAsTest) {
    QRVExpressionEvaluator checker(nullptr);
    EXPECT_EQ(checker.Evaluate("v + 1").ToText(), "1");
    EXPECT_EQ(checker.Evaluate("v & v").ToText(), "testtest");
    EXPECT_EQ(checker.Execute("x = 1"), 0);
    EXPECT_NE(checker.Execute("x = 1 +"), 0);
    EXPECT_EQ(QRVExpressionEvaluator::TestCondition(nullptr, "v = \"test\""), true);
}

// One evaluator answers three texts in turn, so an earlier answer must not show up in a later one:
// after "True", the empty string has to come back with length 0.
TEST_F(EvaluatorTest, EvaluateToStringGivesTheText) {
    QRVExpressionEvaluator evaluator(&variables);
    EXPECT_STREQ(evaluator.EvaluateToString("1 / 3.0").GetBuffer(), "0.333333");
    EXPECT_STREQ(evaluator.EvaluateToString("1 < 2").GetBuffer(), "True");
    EXPECT_EQ(evaluator.EvaluateToString("\"\"").GetLength(), 0);
}

// A new Execute does not clear the earlier messages. A caller that wants the errors of one text
// alone needs a fresh evaluator. The second message names no token because the text ran out after
// the bracket.
TEST_F(EvaluatorTest, ErrorsAccumulateInOneEvaluator) {
    QRVExpressionEvaluator evaluator(&variables);
    evaluator.Execute("x = ]");
    evaluator.Execute("x = (");
    EXPECT_STREQ(evaluator.GetErrorText().GetBuffer(), "syntax error at ]\r\nsyntax error at \r\n");
}

TEST_F(EvaluatorTest, SelfDoublingTextsStopAtTheCap) {
    std::string text = "x = \"ab\"";
    // 24 doublings of two characters would give 33,554,432, so the cap must stay below that for
    // this test to reach it. Hitting the cap is not an error: Execute still returns 0 and the
    // start of the text is kept.
    for (int i = 0; i < 24; ++i)
        text += " ; x = x & x";
    EXPECT_EQ(Execute(text), 0);
    EXPECT_EQ(Get("x").size(), kQRVMaxConcatenatedLength);
    EXPECT_EQ(Get("x").substr(0, 4), "abab");
}

} // namespace
