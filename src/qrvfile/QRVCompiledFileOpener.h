// The reference-counted opening of the publication file, shared by everything that reads it.
#pragma once

#include "foundation/KXString.h"

#include <cstdint>
#include <functional>
#include <utility>

class KXFile;
class QRVCompiledFile;

class QRVCompiledFileOpener {
public:
    // Makes the unopened file whenever a first use opens it; null when there is no file to be had.
    using FileSource = std::function<KXFile*()>;

    // The application's source asks the file manager for the file of the publication's identifier.
    explicit QRVCompiledFileOpener(FileSource source) : m_Source(std::move(source)) {}
    // A plain file at the path.
    explicit QRVCompiledFileOpener(const KXString& path);
    QRVCompiledFileOpener(const QRVCompiledFileOpener&) = delete;
    QRVCompiledFileOpener& operator=(const QRVCompiledFileOpener&) = delete;
    ~QRVCompiledFileOpener();

    // Counts one use; null when the file cannot be opened.
    QRVCompiledFile* Open();
    // The last use closes the file.
    void Close();
    uint32_t GetUseCount() const { return m_UseCount; }

private:
    FileSource m_Source;
    uint32_t m_UseCount = 0;
    QRVCompiledFile* m_File = nullptr;
};
