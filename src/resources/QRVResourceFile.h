// The byte source of one media item of the resource manager: an outside file, or a record stored inside
// the compiled publication file. Every block load opens it, reads and closes it again.
#pragma once

#include "foundation/KXString.h"
#include "resources/QRVExternalResourceIdentifier.h"
#include "resources/QRVInternalResourceIdentifier.h"

#include <cstdint>
#include <memory>

class KXFile;
class QRVCompiledFile;
class QRVCompiledFileGuard;

class QRVResourceFile {
public:
    QRVResourceFile() = default;
    QRVResourceFile(const QRVResourceFile&) = delete;
    QRVResourceFile& operator=(const QRVResourceFile&) = delete;

    virtual ~QRVResourceFile() = default;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool Read(void* buffer, uint32_t n, uint32_t& got) = 0;
    // Origins as KXFile's.
    virtual bool Seek(int32_t offset, int32_t origin) = 0;
    virtual void GetSize(uint32_t& size) = 0;
    virtual bool Exists() = 0;
    virtual bool IsSameIdentifier(QRVResourceFile& other) = 0;
    virtual int32_t GetKind() const = 0;
    virtual bool HasChanged() { return false; }

    // The path of an outside file; empty for a stored record.
    virtual void GetName(KXString& name) const { name.Empty(); }
};

class QRVExternalResourceFile : public QRVResourceFile {
public:
    // The file comes unopened from the application's file manager; without one, or for a path that cannot
    // be resolved, there is no file and the resource does not exist.
    explicit QRVExternalResourceFile(const QRVExternalResourceIdentifier& identifier);
    ~QRVExternalResourceFile() override;

    // Read mode; the file's size and modification time are learnt here.
    bool Open() override;
    void Close() override;
    bool Read(void* buffer, uint32_t n, uint32_t& got) override;
    bool Seek(int32_t offset, int32_t origin) override;
    void GetSize(uint32_t& size) override;
    bool Exists() override;
    bool IsSameIdentifier(QRVResourceFile& other) override;
    int32_t GetKind() const override { return m_identifier.GetKind(); }
    // True unless a fresh look at the path finds the same file: same path, size and modification time.
    bool HasChanged() override;
    void GetName(KXString& name) const override;

    const QRVExternalResourceIdentifier& GetIdentifier() const { return m_identifier; }

private:
    std::unique_ptr<KXFile> m_file;
    QRVExternalResourceIdentifier m_identifier;
};

class QRVInternalResourceFile : public QRVResourceFile {
public:
    explicit QRVInternalResourceFile(const QRVInternalResourceIdentifier& identifier);
    ~QRVInternalResourceFile() override;

    // Takes a use of the publication file and opens the identifier's top-level folder with its data
    // record. False, with nothing kept, when the file is not available, when the folder is missing, or
    // while another read of the file has folders open (the folder chain is one per file).
    bool Open() override;
    void Close() override;
    // A read that the record cannot satisfy gives fewer bytes; a failing file answers false.
    bool Read(void* buffer, uint32_t n, uint32_t& got) override;
    bool Seek(int32_t offset, int32_t origin) override;
    // Opens for the question when closed and closes again; 0 when the folder cannot be opened.
    void GetSize(uint32_t& size) override;
    bool Exists() override { return true; }
    bool IsSameIdentifier(QRVResourceFile& other) override;
    int32_t GetKind() const override { return m_identifier.GetKind(); }

    const QRVInternalResourceIdentifier& GetIdentifier() const { return m_identifier; }
    bool IsOpen() const { return m_folderFile != nullptr; }

private:
    void GiveBack();

    QRVCompiledFile* m_folderFile = nullptr;
    std::unique_ptr<QRVCompiledFileGuard> m_use;
    QRVInternalResourceIdentifier m_identifier;
};
