// Runs expression texts over the publication's variables: executing carries out their assignments,
// evaluating computes one value without storing anything.
#pragma once

#include "events/QRVExpressionScanner.h"
#include "events/QRVExpressionValue.h"
#include "events/QRVYACCParser.h"
#include "foundation/KXString.h"

#include <string>
#include <vector>

class QRVVariableList;

class QRVExpressionEvaluator : public QRVYACCParser {
public:
    // Without a variable list every variable reads as "test" and assignments store nothing.
    explicit QRVExpressionEvaluator(QRVVariableList* variables);

    // 0 when the text parsed, non-zero after a syntax error (the statements before it stay done).
    int Execute(const KXString& text);
    // The value of the expression text. After a syntax error: what had been assigned before the error
    // was found, which is bool false when the expression itself is broken.
    QRVExpressionValue Evaluate(const KXString& text);
    bool EvaluateToBool(const KXString& text);
    KXString EvaluateToString(const KXString& text);

    // Whether an expression condition holds: false for an empty text and for one that does not parse.
    static bool TestCondition(QRVVariableList* variables, const KXString& text);

    // Each error as "<message> at <token>\r\n", in order.
    const KXString& GetErrorText() const { return m_errorText; }

protected:
    void OnError(const char* message) override;
    int GetToken(QRVExpressionValue& value) override;

    void OnAssign(const std::string& name, const QRVExpressionValue& value) override;
    QRVExpressionValue OnOperator(int token, const QRVExpressionValue& left,
                                  const QRVExpressionValue& right) override;
    QRVExpressionValue OnPrefix(int token, const QRVExpressionValue& operand) override;
    QRVExpressionValue OnCall(const std::string& name,
                              const std::vector<QRVExpressionValue>& arguments) override;
    QRVExpressionValue OnVariable(const std::string& name) override;

private:
    // Parses text in result mode; answers the parser's status.
    int ParseForResult(const KXString& text);
    int ParseText(std::string text);

    QRVExpressionScanner m_scanner;
    QRVVariableList* m_variables;
    QRVExpressionValue m_result;
    KXString m_errorText;
    bool m_resultMode = false;
    std::string m_source;
};
