/*
 * Reads a container made of a version word, a folder count, a table of 32-bit offsets and the
 * folders themselves. Open loads the table; OpenFolder then uses it for the first folder and hands
 * deeper ones to the folder already open. Reads, key walks and seeks all go to m_OuterFolder,
 * which passes for the whole open chain. CloseFolder must be called once for each folder opened.
 */
#include "qrvfile/QRVCompiledFile.h"

#include "qrvfile/KXFile.h"
#include "qrvfile/KXMemoryFileStream.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFileException.h"

#include <cstring>

namespace {

// Two 32-bit words, the version and the folder count, come before the table.
constexpr uint64_t kHeaderSize = 8;
// A table entry with this value has no folder behind it.
constexpr uint32_t kNoFolder = 0xFFFFFFFF;

// A file that cannot tell its size counts as empty, so nothing in it is trusted.
uint64_t LearnFileSize(KXFile& file) {
    uint32_t size = 0, time = 0;
    if (file.GetSizeAndTime(size, time) && size != KXFile::kUnknown) {
        return size;
    }
    return 0;
}

} // namespace

QRVCompiledFile::QRVCompiledFile(KXFile* file) : m_File(file) {}

QRVCompiledFile::~QRVCompiledFile() {
    if (m_Open) {
        Close();
    }
}

bool QRVCompiledFile::Open(bool create, bool write) {
    if (create || write || !m_File) {
        return false;
    }
    if (m_Open) {
        return true;
    }
    if (!m_File->Open(KXFile::kRead)) {
        return false;
    }
    m_Open = true;
    m_Writing = false;
    m_FileSize = LearnFileSize(*m_File);
    m_HeaderStream = std::make_unique<KXFileStream>(m_File.get(), 0);
    // A damaged table does not make Open fail; opening a top-level folder later throws instead.
    ReadFolderTable();
    return true;
}

// A header or table cut short, or a table larger than the file, leaves no top-level folders.
void QRVCompiledFile::ReadFolderTable() {
    m_FolderTable.clear();
    uint32_t count = 0;
    if (!m_HeaderStream->ReadWord(m_Version) || !m_HeaderStream->ReadWord(count) || count == 0) {
        return;
    }
    // Computed in 64 bits, since a count of 0x40000000 would wrap to 0 in 32. The check against
    // the file size comes before the allocation, so a wild count cannot ask for gigabytes that the
    // file does not hold.
    const uint64_t tableBytes = 4ULL * count;
    if (kHeaderSize + tableBytes > m_FileSize) {
        return;
    }
    std::vector<uint8_t> bytes(tableBytes);
    uint32_t got = 0;
    if (!m_HeaderStream->Read(bytes.data(), static_cast<uint32_t>(tableBytes), got) || got != tableBytes) {
        return;
    }
    m_FolderTable.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        m_FolderTable[i] = LittleEndianValue<uint32_t>(&bytes[4ULL * i]);
    }
}

void QRVCompiledFile::Close() {
    // Each pass closes an inner folder or drops the outer one, so the loop ends with no folder
    // left reading from the file.
    while (m_OuterFolder) {
        CloseFolder();
    }
    // The header stream holds a plain pointer to the file, so it goes first.
    m_HeaderStream.reset();
    if (m_File) {
        m_File->Close();
        // The file is given up for good: a later Open finds no m_File and answers false.
        m_File.reset();
    }
    m_Open = false;
    m_FolderTable.clear();
}

void QRVCompiledFile::Write(const void*, uint32_t) {}

void QRVCompiledFile::ReadSome(void* buffer, uint32_t n, uint32_t& got) {
    got = 0;
    if (m_OuterFolder) {
        m_OuterFolder->Read(buffer, n, got);
    }
}

void QRVCompiledFile::ReadExact(void* buffer, uint32_t n) {
    uint32_t got = 0;
    ReadSome(buffer, n, got);
    // With no folder open got stays 0, so a request for even one byte throws. Bytes that did
    // arrive are already in the buffer by then.
    if (got < n) {
        throw QRVFileIncompleteReadException();
    }
}

void QRVCompiledFile::OpenFolder(const void* key, uint32_t keyLength, bool create, bool readAhead,
                                 bool openData) {
    if (m_OuterFolder) {
        m_OuterFolder->OpenSubFolder(key, keyLength, create, readAhead, openData);
        return;
    }
    OpenTopLevelFolder(static_cast<const uint8_t*>(key), keyLength, readAhead, openData);
}

uint64_t QRVCompiledFile::FolderPosition(uint32_t number) const {
    // Offsets count from the end of the table: with 3 entries and an offset of 100 the folder
    // starts at 8 + 12 + 100 = 120. The caller must have checked number against the table size.
    return kHeaderSize + 4ULL * m_FolderTable.size() + m_FolderTable[number];
}

void QRVCompiledFile::OpenTopLevelFolder(const uint8_t* key, uint32_t keyLength, bool readAhead,
                                         bool openData) {
    if (!m_Open || key == nullptr) {
        throw QRVFileFolderNotFoundException();
    }
    // Unsigned, so that an identifier's default of -1 never indexes the table.
    const uint32_t number = LittleEndianValue<uint32_t>(key);
    if (number >= m_FolderTable.size() || m_FolderTable[number] == kNoFolder) {
        throw QRVFileFolderNotFoundException();
    }
    const uint64_t position = FolderPosition(number);
    if (position + 4 > m_FileSize) {
        throw QRVFileFolderNotFoundException();
    }
    std::unique_ptr<KXFileStream> stream;
    // Works on a clone, so the header stream keeps its own position.
    if (!m_HeaderStream->Clone(stream) || !stream || !stream->Seek(static_cast<int64_t>(position), 0)) {
        throw QRVFileErrorException();
    }
    uint32_t length = 0;
    if (!stream->ReadWord(length)) {
        throw QRVFileFolderNotFoundException();
    }
    // The sum is 64-bit, so a huge length cannot wrap past the check; a folder reaching beyond the
    // file is reported as corrupt, not as missing.
    if (position + 4 + length > m_FileSize) {
        throw QRVFileCorruptFileException();
    }
    // The stored length covers the key as well, so a length of 50 with an 8-byte key leaves 42
    // bytes of content. A key length of 0 skips the comparison.
    if (keyLength > 0) {
        std::vector<uint8_t> stored(keyLength);
        uint32_t got = 0;
        if (length < keyLength || !stream->Read(stored.data(), keyLength, got) || got != keyLength ||
            std::memcmp(stored.data(), key, keyLength) != 0) {
            throw QRVFileFolderNotFoundException();
        }
        length -= keyLength;
    }
    // Must follow the key comparison, because the window stream starts at the current position,
    // which is now the first content byte.
    if (readAhead) {
        stream = std::make_unique<KXMemoryFileStream>(*stream, length);
    }
    auto folder = std::make_unique<KXFileFolderRead>(std::move(stream), length);
    if (openData) {
        folder->OpenDataRecord();
    }
    // Stored last, so that an exception while the data record is opened leaves no folder open.
    m_OuterFolder = std::move(folder);
}

void QRVCompiledFile::CloseFolder() {
    if (m_OuterFolder && !m_OuterFolder->CloseSubFolder()) {
        m_OuterFolder.reset();
    }
}

bool QRVCompiledFile::GetFirstEntryKey(void* buffer, uint32_t n) {
    return m_OuterFolder && m_OuterFolder->GetFirstEntryKey(buffer, n);
}

bool QRVCompiledFile::GetNextEntryKey(void* buffer, uint32_t n) {
    return m_OuterFolder && m_OuterFolder->GetNextEntryKey(buffer, n);
}

void QRVCompiledFile::GetDataSize(uint32_t& size) {
    if (m_OuterFolder) {
        m_OuterFolder->GetDataSize(size);
    }
}

uint32_t QRVCompiledFile::GetDataLeft() {
    return m_OuterFolder ? m_OuterFolder->GetDataLeft() : 0;
}

bool QRVCompiledFile::SeekData(int32_t offset, int32_t origin) {
    return m_OuterFolder && m_OuterFolder->SeekData(offset, origin);
}
