// The grammar of the expression language: reads tokens on demand and runs the rule actions in the order,
// and at the moments, in which an LALR(1) parser with default reductions reduces the rules.
#pragma once

#include "events/QRVExpressionValue.h"

#include <string>
#include <vector>

class QRVYACCParser {
public:
    // Frames of nesting (brackets, prefix operators, pending operands) before a text is refused; far above
    // what any publication writes and far below what could exhaust the stack.
    static constexpr int kMaxDepth = 2000;

    virtual ~QRVYACCParser() = default;

    // 0 when the whole text parsed; non-zero after the first error, which ends the parse. The actions
    // of everything reduced before the error have run.
    int Parse();

protected:
    virtual void OnError(const char* message) = 0;
    // The next token's code; literals and identifiers fill in their value.
    virtual int GetToken(QRVExpressionValue& value) = 0;

    // name = expression
    virtual void OnAssign(const std::string& name, const QRVExpressionValue& value) = 0;
    // Binary operators, by token code ('+', kTokenLess, kTokenAnd, ...).
    virtual QRVExpressionValue OnOperator(int token, const QRVExpressionValue& left,
                                          const QRVExpressionValue& right) = 0;
    // Prefix operators: '-' and kTokenNot.
    virtual QRVExpressionValue OnPrefix(int token, const QRVExpressionValue& operand) = 0;
    // name ( arguments ), the arguments in written order.
    virtual QRVExpressionValue OnCall(const std::string& name,
                                      const std::vector<QRVExpressionValue>& arguments) = 0;
    // A name that the next token showed is not called.
    virtual QRVExpressionValue OnVariable(const std::string& name) = 0;

private:
    // Unwinds the parse after an error has been reported.
    struct Abandoned {};

    class DepthGuard {
    public:
        explicit DepthGuard(QRVYACCParser& parser);
        ~DepthGuard() { --m_parser.m_depth; }

    private:
        QRVYACCParser& m_parser;
    };

    void ParseStatement();
    QRVExpressionValue ParseExpression(int minimumLevel);
    QRVExpressionValue ParseOperand();
    QRVExpressionValue ParseNamed();
    std::vector<QRVExpressionValue> ParseArguments();

    int Peek();
    void Consume();
    // Consumes a literal or an identifier, answering its value.
    QRVExpressionValue ConsumeValue();
    void Expect(int token);
    [[noreturn]] void Fail(const char* message);

    int m_lookahead = 0;
    bool m_haveLookahead = false;
    QRVExpressionValue m_lookaheadValue;
    int m_depth = 0;
};
