#include "events/QRVYACCParser.h"

#include "events/QRVExpressionScanner.h"

namespace {

// Binding levels of the binary operators, lowest first; 0 for tokens that are not binary operators.
// Every comparison has a level of its own, and all of them bind more tightly than NOT.
constexpr int kNotLevel = 3;

int BinaryLevel(int token) {
    switch (token) {
    case kTokenOr:
        return 1;
    case kTokenAnd:
        return 2;
    case '=':
        return 4;
    case kTokenNotEqual:
        return 5;
    case kTokenLess:
        return 6;
    case kTokenGreater:
        return 7;
    case kTokenLessEqual:
        return 8;
    case kTokenGreaterEqual:
        return 9;
    case '&':
    case '+':
    case '-':
        return 10;
    case '*':
    case '/':
        return 11;
    default:
        return 0;
    }
}

bool IsLiteral(int token) {
    return token == kTokenBool || token == kTokenInt || token == kTokenReal || token == kTokenString;
}

} // namespace

QRVYACCParser::DepthGuard::DepthGuard(QRVYACCParser& parser) : m_parser(parser) {
    if (m_parser.m_depth >= kMaxDepth)
        m_parser.Fail("yacc stack overflow");
    ++m_parser.m_depth;
}

int QRVYACCParser::Parse() {
    m_haveLookahead = false;
    m_depth = 0;
    try {
        for (;;) {
            ParseStatement();
            // A statement is complete once the token after it is known; whatever that token is, the
            // assignment has been carried out before it is judged.
            const int token = Peek();
            if (token == kTokenEnd)
                return 0;
            if (token != ';')
                Fail("syntax error");
            Consume();
        }
    } catch (const Abandoned&) {
        return 1;
    }
}

void QRVYACCParser::ParseStatement() {
    if (Peek() != kTokenIdent)
        Fail("syntax error");
    const std::string name = ConsumeValue().ToText();
    Expect('=');
    const QRVExpressionValue value = ParseExpression(1);
    OnAssign(name, value);
}

// Precedence climbing: operators bind while their level is at least the minimum; the right operand of
// a left-associative operator takes only operators of a higher level.
QRVExpressionValue QRVYACCParser::ParseExpression(int minimumLevel) {
    DepthGuard guard(*this);
    QRVExpressionValue left = ParseOperand();
    for (;;) {
        const int token = Peek();
        const int level = BinaryLevel(token);
        if (level == 0 || level < minimumLevel)
            return left;
        Consume();
        const QRVExpressionValue right = ParseExpression(level + 1);
        left = OnOperator(token, left, right);
    }
}

QRVExpressionValue QRVYACCParser::ParseOperand() {
    DepthGuard guard(*this);
    const int token = Peek();
    if (token == '-') {
        Consume();
        const QRVExpressionValue operand = ParseOperand();
        return OnPrefix('-', operand);
    }
    if (token == kTokenNot) {
        Consume();
        const QRVExpressionValue operand = ParseExpression(kNotLevel + 1);
        return OnPrefix(kTokenNot, operand);
    }
    if (token == '(') {
        Consume();
        QRVExpressionValue inner = ParseExpression(1);
        Expect(')');
        return inner;
    }
    if (token == kTokenIdent)
        return ParseNamed();
    if (IsLiteral(token))
        return ConsumeValue();
    Fail("syntax error");
}

// A name is read as a variable only when the token after it is not the opening of a call.
QRVExpressionValue QRVYACCParser::ParseNamed() {
    const std::string name = ConsumeValue().ToText();
    if (Peek() != '(')
        return OnVariable(name);
    Consume();
    const std::vector<QRVExpressionValue> arguments = ParseArguments();
    Expect(')');
    return OnCall(name, arguments);
}

std::vector<QRVExpressionValue> QRVYACCParser::ParseArguments() {
    std::vector<QRVExpressionValue> arguments;
    arguments.reserve(3);
    for (;;) {
        arguments.push_back(ParseExpression(1));
        if (Peek() != ',')
            return arguments;
        Consume();
    }
}

int QRVYACCParser::Peek() {
    if (!m_haveLookahead) {
        m_lookahead = GetToken(m_lookaheadValue);
        if (m_lookahead < 0)
            m_lookahead = kTokenEnd;
        m_haveLookahead = true;
    }
    return m_lookahead;
}

void QRVYACCParser::Consume() {
    Peek();
    m_haveLookahead = false;
}

QRVExpressionValue QRVYACCParser::ConsumeValue() {
    Consume();
    return std::move(m_lookaheadValue);
}

void QRVYACCParser::Expect(int token) {
    if (Peek() != token)
        Fail("syntax error");
    Consume();
}

void QRVYACCParser::Fail(const char* message) {
    OnError(message);
    throw Abandoned{};
}
