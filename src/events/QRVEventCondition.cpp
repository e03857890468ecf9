/*
 * Decides whether an event's actions may go ahead, by comparing a variable with a literal or by
 * evaluating an expression. Read loads the operator, flags and two texts in that fixed order.
 * Evaluate then picks the path from the flags: expressions go to QRVExpressionEvaluator, while
 * comparisons pass through Compare and may be negated afterwards.
 */
#include "events/QRVEventCondition.h"

#include "events/QRVExpressionEvaluator.h"
#include "events/QRVObjectAction.h"
#include "interfaces/QRVApp.h"
#include "model/QRVVariableList.h"
#include "platform/WinCrt.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFileFolderGuard.h"
#include "resources/QRVClassRegistry.h"

#include <cstring>
#include <string>

namespace {

const QRVClassRegistration registration(QRVEventCondition::kCategory, QRVEventCondition::kKind,
                                        QRVCreateObject<QRVEventCondition>);

QRVVariableList* Variables() {
    return g_pQRVApp ? g_pQRVApp->GetVariableList() : nullptr;
}

// The first kCompareLimit characters, for the digit test and for "contains".
std::string LimitedCopy(const char* text) {
    return std::string(text, strnlen(text, QRVEventCondition::kCompareLimit));
}

bool StartsWithDigit(const std::string& text) {
    return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

std::string Lowered(std::string text) {
    for (char& c : text) {
        // The cast keeps characters above 127 from reaching the conversion as negative numbers.
        c = static_cast<char>(crt_tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Negative, zero or positive as value orders before, with or after literal.
int CompareValues(const char* value, const char* literal) {
    // Numbers are compared only when both texts start with a digit: "10" is greater than "9" here,
    // though it would order before it as text. A sign is no digit, so "-5" against "3" is compared
    // as text, ignoring case.
    if (StartsWithDigit(LimitedCopy(value)) && StartsWithDigit(LimitedCopy(literal))) {
        // Compared rather than subtracted, so that two far-apart numbers cannot overflow into the
        // wrong sign.
        const int a = crt_atoi(value);
        const int b = crt_atoi(literal);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    return _stricmp(value, literal);
}

} // namespace

QRVEventCondition::QRVEventCondition() : QRVFileDataObject(QRVClassWord(kCategory, kKind), 0) {}

QRVEventCondition::QRVEventCondition(uint32_t classWord, int32_t number)
    : QRVFileDataObject(classWord, number) {}

void QRVEventCondition::Read(QRVCompiledFile& file) {
    QRVFileFolderGuard folder(file);
    folder.Open(GetCode(), QRVObjectCode::kClassKeyLength, false, false, true);
    ReadOptional(m_operator, uint8_t{kAlways}, [&] { return ReadUInt8(file); });
    // Older files have no flags byte, so reading one there would consume the first byte of the
    // name.
    if (file.GetVersion() > kLastVersionWithoutFlags) {
        ReadOptional(m_flags, uint8_t{0}, [&] { return ReadUInt8(file); });
    } else {
        m_flags = 0;
    }
    m_name.Read(file);
    m_value.Read(file);
    folder.Close();
}

bool QRVEventCondition::Evaluate() const {
    // An expression's answer is returned as it stands; kNegate affects only the comparison below.
    if (m_flags & kExpression) {
        return EvaluateExpression();
    }
    QRVVariableList* variables = Variables();
    QRVVariable* variable = variables ? variables->FindOrCreate(m_name) : nullptr;
    // Without an application, a variable list or a variable, the comparison still runs, on an
    // empty value.
    const bool result = Compare(variable ? variable->GetValue() : "");
    return (m_flags & kNegate) ? !result : result;
}

bool QRVEventCondition::Compare(const char* value) const {
    const char* literal = m_value.GetLength() > 0 ? m_value.GetBuffer() : "";
    switch (m_operator) {
    case kAlways:
        return true;
    case kNever:
        return false;
    case kEqual:
        return CompareValues(value, literal) == 0;
    case kNotEqual:
        return CompareValues(value, literal) != 0;
    case kLess:
        return CompareValues(value, literal) < 0;
    case kLessOrEqual:
        return CompareValues(value, literal) <= 0;
    case kGreater:
        return CompareValues(value, literal) > 0;
    case kGreaterOrEqual:
        return CompareValues(value, literal) >= 0;
    case kContains:
        // Both texts are cut to the limit and lowered first, so a match starting beyond it is not
        // found. An empty literal is found in every value.
        return Lowered(LimitedCopy(value)).find(Lowered(LimitedCopy(literal))) != std::string::npos;
    default:
        // An operator byte outside the enumeration lets the actions through, as kAlways does.
        return true;
    }
}

bool QRVEventCondition::EvaluateExpression() const {
    return QRVExpressionEvaluator::TestCondition(Variables(), m_name);
}
