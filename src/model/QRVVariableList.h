// The publication's variables, created on first use and found by name regardless of case.
#pragma once

#include "model/QRVVariable.h"

#include <cstdint>
#include <memory>
#include <vector>

class QRVVariableList {
public:
    QRVVariableList() = default;
    QRVVariableList(const QRVVariableList&) = delete;
    QRVVariableList& operator=(const QRVVariableList&) = delete;
    // Deletes the variables without announcing anything.
    ~QRVVariableList() = default;

    // Null when no variable has that name ignoring case; a null name counts as "".
    QRVVariable* Find(const char* name) const;
    QRVVariable* Find(const KXString& name) const { return Find(name.GetBuffer()); }
    // A new variable is appended with an empty value and is not announced.
    QRVVariable* FindOrCreate(const char* name);
    QRVVariable* FindOrCreate(const KXString& name) { return FindOrCreate(name.GetBuffer()); }
    // Empties each variable in creation order (announcing it) before deleting it.
    void RemoveAll();

    int32_t GetCount() const { return static_cast<int32_t>(m_variables.size()); }
    // In creation order; null outside 0 .. GetCount() - 1.
    QRVVariable* GetAt(int32_t index) const;

private:
    std::vector<std::unique_ptr<QRVVariable>> m_variables;
};
