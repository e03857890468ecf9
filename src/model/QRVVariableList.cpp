#include "model/QRVVariableList.h"

#include "platform/WinCrt.h"

#include <algorithm>

QRVVariable* QRVVariableList::Find(const char* name) const {
    const char* wanted = name ? name : "";
    const int first = crt_tolower(static_cast<unsigned char>(wanted[0]));
    for (const auto& variable : m_variables) {
        const char* own = variable->GetName().GetBuffer();
        own = own ? own : "";
        // The first letters settle most comparisons before the whole names are compared.
        if (crt_tolower(static_cast<unsigned char>(own[0])) == first && _stricmp(own, wanted) == 0)
            return variable.get();
    }
    return nullptr;
}

QRVVariable* QRVVariableList::FindOrCreate(const char* name) {
    if (QRVVariable* found = Find(name))
        return found;
    m_variables.push_back(std::make_unique<QRVVariable>(KXString(name)));
    return m_variables.back().get();
}

void QRVVariableList::RemoveAll() {
    // The announcement may reach code that creates variables, so the list is re-read after each one
    // rather than walked with an iterator that the change could invalidate.
    while (!m_variables.empty()) {
        QRVVariable* first = m_variables.front().get();
        first->SetText(KXString());
        auto position = std::find_if(m_variables.begin(), m_variables.end(),
                                     [first](const auto& variable) { return variable.get() == first; });
        if (position != m_variables.end())
            m_variables.erase(position);
    }
}

QRVVariable* QRVVariableList::GetAt(int32_t index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_variables[static_cast<size_t>(index)].get();
}
