// One named text variable of the publication, which announces every change of its value.
#pragma once

#include "foundation/KXString.h"

#include <cstdint>

// Told the name of every variable whose value was set; the application installs it once it exists.
using QRVVariableChangeListener = void (*)(const KXString& name);

class QRVVariable {
public:
    explicit QRVVariable(const KXString& name);

    // Installs the process-wide listener; null silences the announcements.
    static void SetChangeListener(QRVVariableChangeListener listener);

    const KXString& GetName() const { return m_name; }
    // "" when the value was never set.
    const char* GetValue() const;
    int32_t GetNumber() const;

    // Every setter announces the change, also when the value stays the same.
    void SetNumber(int32_t number);
    void SetText(const KXString& text);
    void Append(const KXString& text);
    void NotifyChanged() const;

private:
    KXString m_name;
    KXString m_value;
};
