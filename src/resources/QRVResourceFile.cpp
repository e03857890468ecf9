/*
 * Gives outside files and records inside the compiled file the same file-like interface. The
 * outside class forwards to a KXFile made at construction and answers false or size 0 when none
 * could be made. The inside class, while open, holds a guard on the compiled file and an open
 * folder; they are taken in that order and given back in reverse. Its reads and seeks fail unless
 * that folder is open.
 */
#include "resources/QRVResourceFile.h"

#include "interfaces/QRVApp.h"
#include "qrvfile/KXFile.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVCompiledFileGuard.h"
#include "qrvfile/QRVFileException.h"
#include "resources/QRVFileManager.h"

namespace {

// Gives null when there is no application, no file manager or no path for the identifier, so each
// method below tests m_file first.
KXFile* MakeFile(const QRVExternalResourceIdentifier& identifier) {
    QRVPlayerFileManager* manager = g_pQRVApp ? g_pQRVApp->GetFileManager() : nullptr;
    return manager ? manager->OpenFile(identifier) : nullptr;
}

} // namespace

// ---- Outside files ----

QRVExternalResourceFile::QRVExternalResourceFile(const QRVExternalResourceIdentifier& identifier)
    : m_file(MakeFile(identifier)), m_identifier(identifier) {}

QRVExternalResourceFile::~QRVExternalResourceFile() = default;

bool QRVExternalResourceFile::Open() {
    return m_file && m_file->Open(KXFile::kRead);
}

void QRVExternalResourceFile::Close() {
    if (m_file)
        m_file->Close();
}

bool QRVExternalResourceFile::Read(void* buffer, uint32_t n, uint32_t& got) {
    got = 0;
    return m_file && m_file->Read(buffer, n, got);
}

bool QRVExternalResourceFile::Seek(int32_t offset, int32_t origin) {
    return m_file && m_file->Seek(offset, origin);
}

void QRVExternalResourceFile::GetSize(uint32_t& size) {
    uint32_t time = 0;
    size = 0;
    // A failed query may have written to size already, so it is set back to 0.
    if (m_file && !m_file->GetSizeAndTime(size, time))
        size = 0;
}

bool QRVExternalResourceFile::Exists() {
    return m_file && m_file->Exists();
}

// Compares the files rather than the identifiers; a missing file on either side, or a record on
// the other, means not the same.
bool QRVExternalResourceFile::IsSameIdentifier(QRVResourceFile& other) {
    auto* external = dynamic_cast<QRVExternalResourceFile*>(&other);
    return external && m_file && external->m_file && m_file->IsSameFile(*external->m_file);
}

bool QRVExternalResourceFile::HasChanged() {
    if (!m_file)
        return false;
    // The stored identifier is resolved again and compared with the file made at construction, so
    // a changed base directory can show up here. If no file can be made now, that counts as a
    // change.
    std::unique_ptr<KXFile> fresh(MakeFile(m_identifier));
    return !fresh || !m_file->IsSameFile(*fresh);
}

void QRVExternalResourceFile::GetName(KXString& name) const {
    if (m_file)
        name = m_file->GetPath();
    else
        name.Empty();
}

// ---- Records inside the compiled file ----

QRVInternalResourceFile::QRVInternalResourceFile(const QRVInternalResourceIdentifier& identifier)
    : m_identifier(identifier) {}

// Closes the folder while the guard still holds the compiled file; destroying the members alone
// would not close it.
QRVInternalResourceFile::~QRVInternalResourceFile() {
    Close();
}

bool QRVInternalResourceFile::Open() {
    // A second Open keeps the folder already held, so opens are not counted and one Close ends
    // them all.
    if (IsOpen())
        return true;
    QRVCompiledFileOpener* opener = g_pQRVApp ? g_pQRVApp->GetCompiledFileOpener() : nullptr;
    if (!opener)
        return false;
    m_use = std::make_unique<QRVCompiledFileGuard>(*opener);
    QRVCompiledFile* file = m_use->Open() ? m_use->GetFile() : nullptr;
    // A folder chain that some other read holds open would be searched instead of the top level.
    if (!file || file->IsFolderOpen()) {
        GiveBack();
        return false;
    }
    const auto number = static_cast<uint32_t>(m_identifier.GetFolderNumber());
    // The key is the folder number with its low byte first: 258 becomes 2, 1, 0, 0.
    const uint8_t key[4] = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                            static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)};
    try {
        file->OpenFolder(key, sizeof key, false, false, true);
    } catch (const QRVFileException&) {
        // m_folderFile is still null at this point, so the guard is all there is to give back.
        GiveBack();
        return false;
    }
    // Set last, so a non-null pointer means that this object opened the folder and must close it.
    m_folderFile = file;
    return true;
}

// The folder goes first because closing it needs the file that the guard holds. A repeated call
// finds nothing left to do.
void QRVInternalResourceFile::Close() {
    if (m_folderFile) {
        m_folderFile->CloseFolder();
        m_folderFile = nullptr;
    }
    GiveBack();
}

void QRVInternalResourceFile::GiveBack() {
    m_use.reset();
}

bool QRVInternalResourceFile::Read(void* buffer, uint32_t n, uint32_t& got) {
    got = 0;
    if (!m_folderFile)
        return false;
    try {
        // Non-fatal file exceptions become a false answer; others pass through to the caller.
        m_folderFile->ReadSome(buffer, n, got);
    } catch (const QRVFileNonFatalException&) {
        return false;
    }
    return true;
}

bool QRVInternalResourceFile::Seek(int32_t offset, int32_t origin) {
    return m_folderFile && m_folderFile->SeekData(offset, origin);
}

void QRVInternalResourceFile::GetSize(uint32_t& size) {
    size = 0;
    // A closed record is opened just for the query and closed again, while one already open stays
    // open.
    const bool opened = !IsOpen();
    if (opened && !Open())
        return;
    m_folderFile->GetDataSize(size);
    if (opened)
        Close();
}

// Equal folder number and kind are enough, so neither record has to be open.
bool QRVInternalResourceFile::IsSameIdentifier(QRVResourceFile& other) {
    auto* internal = dynamic_cast<QRVInternalResourceFile*>(&other);
    return internal && internal->m_identifier == m_identifier;
}
