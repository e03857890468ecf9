/*
 * Connects the expression parser to the publication's variables. Each run stores its text, resets
 * the scanner on it and calls Parse, which works through the overrides below for tokens,
 * variables, operators, calls and assignments. The result mode decides what an assignment does:
 * Execute turns it off so values reach the variable list, while ParseForResult turns it on so only
 * the answer is kept.
 */
#include "events/QRVExpressionEvaluator.h"

#include "events/QRVExpressionFunctions.h"
#include "events/QRVExpressionOperators.h"
#include "model/QRVVariableList.h"
#include "platform/WinCrt.h"

namespace {

// The name that evaluation assigns its answer to; no variable of this name is ever stored.
constexpr const char* kResultName = "__BOOL_RESULT__";

std::string TextOf(const KXString& text) {
    // A null buffer must be caught here, since building a std::string from a null pointer is
    // undefined.
    return text.GetBuffer() ? std::string(text.GetBuffer(), static_cast<size_t>(text.GetLength()))
                            : std::string();
}

// A variable's text reads as an integer or a float only when the conversion takes all of it.
QRVExpressionValue ValueOfVariableText(const char* text) {
    // The integer is tried before the float, so "12" becomes an integer, "1.5" a float and "12abc"
    // stays a string. Empty text skips both conversions, which would otherwise take all of it and
    // yield 0.
    if (*text != '\0') {
        char* end = nullptr;
        const LONG integer = crt_strtol(text, &end, 10);
        if (*end == '\0')
            return QRVExpressionValue::FromInteger(integer);
        const double number = crt_strtod(text, &end);
        if (*end == '\0')
            return QRVExpressionValue::FromFloat(number);
    }
    return QRVExpressionValue::FromString(text);
}

} // namespace

QRVExpressionEvaluator::QRVExpressionEvaluator(QRVVariableList* variables) : m_variables(variables) {}

int QRVExpressionEvaluator::Execute(const KXString& text) {
    m_resultMode = false;
    return ParseText(TextOf(text));
}

QRVExpressionValue QRVExpressionEvaluator::Evaluate(const KXString& text) {
    ParseForResult(text);
    return m_result;
}

bool QRVExpressionEvaluator::EvaluateToBool(const KXString& text) {
    return Evaluate(text).ToBool();
}

KXString QRVExpressionEvaluator::EvaluateToString(const KXString& text) {
    const std::string value = Evaluate(text).ToText();
    return KXString(value.c_str(), static_cast<int32_t>(value.size()));
}

bool QRVExpressionEvaluator::TestCondition(QRVVariableList* variables, const KXString& text) {
    if (text.GetLength() == 0)
        return false;
    QRVExpressionEvaluator evaluator(variables);
    // The status is checked here, unlike in Evaluate, so a value assigned before a syntax error
    // does not make the condition hold.
    if (evaluator.ParseForResult(text) != 0)
        return false;
    return evaluator.m_result.ToBool();
}

int QRVExpressionEvaluator::ParseForResult(const KXString& text) {
    m_resultMode = true;
    // Cleared first so that a text that fails to parse cannot answer with the previous
    // evaluation's value.
    m_result = QRVExpressionValue();
    // Turning the expression into an assignment lets the same parser deliver its value through
    // OnAssign: "a > 3" is parsed as "__BOOL_RESULT__ = a > 3".
    return ParseText(std::string(kResultName) + " = " + TextOf(text));
}

int QRVExpressionEvaluator::ParseText(std::string text) {
    m_source = std::move(text);
    m_scanner.Reset(m_source);
    return Parse();
}

void QRVExpressionEvaluator::OnError(const char* message) {
    // Messages are appended, so the errors of successive runs on one evaluator add up.
    m_errorText += message;
    m_errorText += " at ";
    m_errorText += std::string(m_scanner.GetText()).c_str();
    m_errorText += "\r\n";
}

int QRVExpressionEvaluator::GetToken(QRVExpressionValue& value) {
    return m_scanner.Next(value);
}

void QRVExpressionEvaluator::OnAssign(const std::string& name, const QRVExpressionValue& value) {
    if (m_resultMode) {
        // Assignments to other names are dropped in this mode, even when a variable list is
        // present.
        if (name == kResultName)
            m_result = value;
        return;
    }
    if (!m_variables)
        return;
    const std::string text = value.ToText();
    m_variables->FindOrCreate(name.c_str())
        ->SetText(KXString(text.c_str(), static_cast<int32_t>(text.size())));
}

QRVExpressionValue QRVExpressionEvaluator::OnOperator(int token, const QRVExpressionValue& left,
                                                      const QRVExpressionValue& right) {
    return QRVApplyOperator(token, left, right);
}

QRVExpressionValue QRVExpressionEvaluator::OnPrefix(int token, const QRVExpressionValue& operand) {
    return QRVApplyPrefix(token, operand);
}

QRVExpressionValue QRVExpressionEvaluator::OnCall(const std::string& name,
                                                  const std::vector<QRVExpressionValue>& arguments) {
    return QRVCallFunction(name, arguments);
}

QRVExpressionValue QRVExpressionEvaluator::OnVariable(const std::string& name) {
    if (!m_variables)
        return QRVExpressionValue::FromString("test");
    return ValueOfVariableText(m_variables->FindOrCreate(name.c_str())->GetValue());
}
