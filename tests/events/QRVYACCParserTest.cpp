/*
 * Feeds short texts to the parser through a subclass that turns what happens into a
 * space-separated trace, then compares that trace with the expected one. Parse pulls tokens
 * through GetToken and hands finished rules to the On... hooks, which both add entries and return
 * values. Those values are texts built from their operands, so the last assign entry shows how an
 * expression was grouped. Run has to come before Status, which only answers what Run stored. The
 * depth tests reuse the same parser for very deep and very long texts.
 */
#include "events/QRVYACCParser.h"

#include "events/QRVExpressionScanner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes down every token read and every rule action run, in order, so the moments of the actions
// relative to the reading can be checked.
class TracingParser : public QRVYACCParser {
public:
    // Without tracing the values stay short, for texts too long to write down.
    explicit TracingParser(bool tracing = true) : m_tracing(tracing) {}

    // The scanner is set on the member copy, which lives as long as the parser, and not on the
    // argument, which is often a temporary. The trace is not cleared here, so a second Run would
    // append to the first one's entries; the tests take a new parser for each text.
    std::string Run(const std::string& text) {
        m_text = text;
        m_scanner.Reset(m_text);
        m_status = Parse();
        return m_trace;
    }
    // Zero means the whole text was accepted. An error leaves it nonzero even when earlier
    // statements were already carried out.
    int Status() const { return m_status; }

protected:
    void OnError(const char* message) override { Note(std::string("error:") + message); }
    // GetText is asked after Next, so the entry names the token just read. At the end of the text
    // it is empty, which is why complete traces hold a bare "read:".
    int GetToken(QRVExpressionValue& value) override {
        const int token = m_scanner.Next(value);
        Note("read:" + std::string(m_scanner.GetText()));
        return token;
    }
    void OnAssign(const std::string& name, const QRVExpressionValue& value) override {
        Note("assign:" + name + "=" + value.ToText());
    }
    // The operands arrive already grouped, so nesting builds itself: for 1 + 2 * 3 the first call
    // returns "(2 42 3)" and the second "(1 43 (2 42 3))".
    QRVExpressionValue OnOperator(int token, const QRVExpressionValue& left,
                                  const QRVExpressionValue& right) override {
        Note("op:" + std::to_string(token));
        // With the text built, a sum of 100000 terms would copy an ever longer string at each
        // step. An empty value keeps the work per operator constant.
        if (!m_tracing)
            return QRVExpressionValue();
        return QRVExpressionValue::FromString("(" + left.ToText() + " " + std::to_string(token) + " " +
                                              right.ToText() + ")");
    }
    // Leaves no entry of its own in the trace; a prefix operator can be seen only inside the value
    // that is assigned in the end.
    QRVExpressionValue OnPrefix(int token, const QRVExpressionValue& operand) override {
        if (!m_tracing)
            return QRVExpressionValue();
        return QRVExpressionValue::FromString("(" + std::to_string(token) + " " + operand.ToText() + ")");
    }
    // Only the number of arguments is recorded, and the result "f()" drops their values. What an
    // argument did shows through its own entries, such as var:b before call:f/2.
    QRVExpressionValue OnCall(const std::string& name,
                              const std::vector<QRVExpressionValue>& arguments) override {
        Note("call:" + name + "/" + std::to_string(arguments.size()));
        return QRVExpressionValue::FromString(name + "()");
    }
    // The name serves as the value, so a grouping can be read with the same letters as the
    // expression.
    QRVExpressionValue OnVariable(const std::string& name) override {
        Note("var:" + name);
        return QRVExpressionValue::FromString(name);
    }

private:
    // The separator goes before each entry except the first, so the expected texts need no space
    // at either end.
    void Note(const std::string& entry) {
        if (m_tracing)
            m_trace += (m_trace.empty() ? "" : " ") + entry;
    }

    bool m_tracing;
    QRVExpressionScanner m_scanner;
    std::string m_text;
    std::string m_trace;
    // Differs from 0, so a parser that was never run does not pass for a successful one.
    int m_status = -1;
};

// The trace is compared as a whole, so an action that comes one token too early or too late fails
// the case even if the values are right.
struct TraceCase {
    const char* text;
    const char* trace;
    bool parses;
};

// Cases print as what they test, so that their test names stay the same from run to run.
void PrintTo(const TraceCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(std::string(c.text));
}

class ParserTrace : public ::testing::TestWithParam<TraceCase> {};

TEST_P(ParserTrace, RunsActionsWhenTheirRuleIsReduced) {
    // Each case gets its own parser because trace and status stay in the object.
    TracingParser parser;
    EXPECT_EQ(parser.Run(GetParam().text), GetParam().trace) << GetParam().text;
    EXPECT_EQ(parser.Status() == 0, GetParam().parses) << GetParam().text;
}

// In "x = 1 + 2 * 3 - 4" nothing is computed at the * because it binds tighter than +. The - then
// releases both waiting operators, op:42 before op:43, and op:45 has to wait for the end of the
// text. A semicolon completes its statement at once: assign:x=1 stands before the next read.
INSTANTIATE_TEST_SUITE_P(
    Timing, ParserTrace,
    ::testing::Values(
        // A variable is read once the token after it shows it is not called.
        TraceCase{"x = a", "read:x read:= read:a read: var:a assign:x=a", true},
        // The assignment is carried out on the wrong token before the error is found.
        TraceCase{"x = a 2", "read:x read:= read:a read:2 var:a assign:x=a error:syntax error", false},
        TraceCase{"x = 1 + 2 3",
                  "read:x read:= read:1 read:+ read:2 read:3 op:43 assign:x=(1 43 2) error:syntax error",
                  false},
        // A call is reduced as soon as its bracket closes, before the next token is read.
        TraceCase{"x = f(1, b)",
                  "read:x read:= read:f read:( read:1 read:, read:b read:) var:b call:f/2 read: assign:x=f()",
                  true},
        TraceCase{"x = a (", "read:x read:= read:a read:( read: error:syntax error", false},
        TraceCase{"x = 1 ;", "read:x read:= read:1 read:; assign:x=1 read: error:syntax error", false},
        TraceCase{"x = 1 ; y = 2",
                  "read:x read:= read:1 read:; assign:x=1 read:y read:= read:2 read: assign:y=2", true},
        TraceCase{"x = 1 + 2 * 3 - 4",
                  "read:x read:= read:1 read:+ read:2 read:* read:3 read:- op:42 op:43 read:4 read: op:45 "
                  "assign:x=((1 "
                  "43 (2 42 3)) 45 4)",
                  true},
        // The result of a call cannot be called again: the statement completes, then the error.
        TraceCase{"x = f(1)(2)",
                  "read:x read:= read:f read:( read:1 read:) call:f/1 read:( assign:x=f() error:syntax error",
                  false},
        TraceCase{"x = left()", "read:x read:= read:left read:( read:) error:syntax error", false},
        TraceCase{"x = a == b", "read:x read:= read:a read:= var:a read:= error:syntax error", false},
        TraceCase{"x", "read:x read: error:syntax error", false},
        TraceCase{"", "read: error:syntax error", false},
        TraceCase{"1 = x", "read:1 error:syntax error", false},
        TraceCase{"x = [1]", "read:x read:= read:[ error:syntax error", false}));

// The expression is placed after "x = ", and the grouping is the text of the value assigned to x.
struct GroupingCase {
    const char* expression;
    const char* grouping;
};

void PrintTo(const GroupingCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(std::string(c.expression));
}

class ParserGrouping : public ::testing::TestWithParam<GroupingCase> {};

// Operators show as their token codes: 61 =, 43 +, 45 -, 42 *, 47 /, 38 &, 262 OR, 263 AND, 264 NOT,
// 266 NE, 267 LT, 268 GT, 269 LE, 270 GE.
TEST_P(ParserGrouping, FollowsThePrecedenceTable) {
    TracingParser parser;
    const std::string trace = parser.Run(std::string("x = ") + GetParam().expression);
    // Stops the test before the search below. Without an assign entry, find would answer npos, and
    // adding 9 would wrap to position 8 and compare unrelated text.
    ASSERT_EQ(parser.Status(), 0) << trace;
    // "assign:x=" has 9 characters. The assignment is the last entry of a single statement that
    // parsed, so the rest of the trace is exactly its value.
    const std::string assigned = trace.substr(trace.find("assign:x=") + 9);
    EXPECT_EQ(assigned, GetParam().grouping) << GetParam().expression;
}

// The comparisons do not share one level: a < b > c groups to the right but a > b < c to the left,
// so > binds tighter than <. NOT takes in a following comparison or sum, yet stops at AND: "not a
// = b" gives (264 (a 61 b)), "not a and b" gives ((264 a) 263 b). Operators repeated at one level
// group from the left, as in a - b - c.
INSTANTIATE_TEST_SUITE_P(
    Precedence, ParserGrouping,
    ::testing::Values(
        GroupingCase{"a - b - c", "((a 45 b) 45 c)"}, GroupingCase{"a / b * c", "((a 47 b) 42 c)"},
        GroupingCase{"a & b + c - d", "(((a 38 b) 43 c) 45 d)"}, GroupingCase{"a + b * c", "(a 43 (b 42 c))"},
        GroupingCase{"- a * b", "((45 a) 42 b)"}, GroupingCase{"- a - b", "((45 a) 45 b)"},
        GroupingCase{"- - a", "(45 (45 a))"}, GroupingCase{"a = b < c", "(a 61 (b 267 c))"},
        GroupingCase{"a < b > c", "(a 267 (b 268 c))"}, GroupingCase{"a > b < c", "((a 268 b) 267 c)"},
        GroupingCase{"a <= b > c", "((a 269 b) 268 c)"}, GroupingCase{"a != b = c", "((a 266 b) 61 c)"},
        GroupingCase{"a = b != c", "(a 61 (b 266 c))"}, GroupingCase{"a >= b <= c", "((a 270 b) 269 c)"},
        GroupingCase{"a = b = c", "((a 61 b) 61 c)"}, GroupingCase{"not a = b", "(264 (a 61 b))"},
        GroupingCase{"a * not b + c", "(a 42 (264 (b 43 c)))"},
        GroupingCase{"not a and b", "((264 a) 263 b)"}, GroupingCase{"a or b and c", "(a 262 (b 263 c))"},
        GroupingCase{"a and b or c", "((a 263 b) 262 c)"}, GroupingCase{"not - a", "(264 (45 a))"},
        GroupingCase{"- not a + b", "(45 (264 (a 43 b)))"}, GroupingCase{"(a + b) * c", "((a 43 b) 42 c)"},
        GroupingCase{"a = not b = c", "(a 61 (264 (b 61 c)))"}));

// Zero times gives an empty text.
std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST(ParserDepth, DeepNestingFailsWithStackOverflowInsteadOfCrashing) {
    // Each prefix nests by a different route: brackets, the two prefix operators, calls, and an
    // operator waiting in front of a bracket. None of the brackets is closed, so the depth limit
    // has to strike before the end of the text is reached.
    for (const std::string prefix : {"(", "-", "not ", "f(", "a * (1 + "}) {
        TracingParser parser;
        const std::string trace = parser.Run("x = 1 ; y = " + Repeated(prefix, 200000) + "1");
        EXPECT_NE(parser.Status(), 0) << prefix;
        EXPECT_NE(trace.find("assign:x=1"), std::string::npos) << "the statement before stays done";
        // The message has 25 characters with its "error:". Finding it at the very end shows that
        // nothing was read or carried out after the overflow.
        EXPECT_EQ(trace.substr(trace.size() - 25), "error:yacc stack overflow") << prefix;
        EXPECT_EQ(trace.find("assign:y"), std::string::npos);
    }
}

TEST(ParserDepth, NestingWithinTheCapParses) {
    // Derived from the parser's own constant, so the test follows when the cap is changed. It
    // stays ten levels under half of it.
    const int depth = QRVYACCParser::kMaxDepth / 2 - 10;
    TracingParser parser;
    parser.Run("x = " + Repeated("(", depth) + "1" + Repeated(")", depth));
    EXPECT_EQ(parser.Status(), 0);
}

// A repeated + lets the sum before it be reduced first, so the depth stays level however many
// terms follow. The same must hold for arguments and for statements. Tracing is off because only
// the status matters here.
TEST(ParserDepth, LongFlatTextsAndArgumentListsDoNotCountAsNesting) {
    TracingParser sum(false);
    sum.Run("x = 1" + Repeated(" + 1", 100000));
    EXPECT_EQ(sum.Status(), 0);
    TracingParser call(false);
    call.Run("x = f(1" + Repeated(", 1", 100000) + ")");
    EXPECT_EQ(call.Status(), 0);
    TracingParser statements(false);
    statements.Run("x = 1" + Repeated("; x = 1", 100000));
    EXPECT_EQ(statements.Status(), 0);
}

} // namespace
