// The reference-counted opening of the publication file, shared by everything that reads it.
#pragma once

#include "foundation/KXString.h"

#include <cstdint>

class QRVCompiledFile;

class QRVCompiledFileOpener {
public:
    // Until the file manager can make the file for a resource identifier, the opener takes its path.
    explicit QRVCompiledFileOpener(const KXString& path) : m_Path(path) {}
    QRVCompiledFileOpener(const QRVCompiledFileOpener&) = delete;
    QRVCompiledFileOpener& operator=(const QRVCompiledFileOpener&) = delete;
    ~QRVCompiledFileOpener();

    // Counts one use; null when the file cannot be opened.
    QRVCompiledFile* Open();
    // The last use closes the file.
    void Close();
    uint32_t GetUseCount() const { return m_UseCount; }

private:
    KXString m_Path;
    uint32_t m_UseCount = 0;
    QRVCompiledFile* m_File = nullptr;
};
