/*
 * Stores a variable's value as text, converts it to and from numbers on demand, and reports
 * changes to one listener shared by all variables.
 */
#include "model/QRVVariable.h"

#include "platform/WinCrt.h"

#include <string>

namespace {

QRVVariableChangeListener g_changeListener = nullptr;

} // namespace

QRVVariable::QRVVariable(const KXString& name) : m_name(name) {}

void QRVVariable::SetChangeListener(QRVVariableChangeListener listener) {
    g_changeListener = listener;
}

const char* QRVVariable::GetValue() const {
    return m_value.GetBuffer() ? m_value.GetBuffer() : "";
}

int32_t QRVVariable::GetNumber() const {
    // Text with no leading number reads as 0, and "12px" as 12.
    return crt_atoi(GetValue());
}

void QRVVariable::SetNumber(int32_t number) {
    SetText(KXString(std::to_string(number).c_str()));
}

void QRVVariable::SetText(const KXString& text) {
    // Stored before the announcement, so a listener that looks the variable up reads the new
    // value.
    m_value = text;
    NotifyChanged();
}

void QRVVariable::Append(const KXString& text) {
    m_value += text;
    NotifyChanged();
}

void QRVVariable::NotifyChanged() const {
    if (g_changeListener)
        g_changeListener(m_name);
}
