// A scoped use of the publication file taken from its opener.
#pragma once

class QRVCompiledFile;
class QRVCompiledFileOpener;

class QRVCompiledFileGuard {
public:
    explicit QRVCompiledFileGuard(QRVCompiledFileOpener& opener) : m_Opener(opener) {}
    QRVCompiledFileGuard(const QRVCompiledFileGuard&) = delete;
    QRVCompiledFileGuard& operator=(const QRVCompiledFileGuard&) = delete;
    // A use still held when an exception passes is given back.
    ~QRVCompiledFileGuard() { Close(); }

    // Whether a file is available.
    bool Open();
    void Close();
    QRVCompiledFile* GetFile() const { return m_File; }

private:
    QRVCompiledFileOpener& m_Opener;
    QRVCompiledFile* m_File = nullptr;
};
