/*
 * Reads a folder as a run of entries, each a 4-byte header followed by as many bytes as its length
 * says. Sub-folder search, data record and key enumeration each walk their own clone of the base
 * stream, which itself is not moved, and count the bytes passed against m_BodyLength. Open
 * sub-folders form a chain through m_SubFolder: calls are handed down to the innermost one, except
 * OpenDataRecord, which acts on the folder it is called on. A data record must be opened before
 * Read or SeekData, or they throw.
 */
#include "qrvfile/KXFileFolderRead.h"

#include "qrvfile/KXFile.h"
#include "qrvfile/KXMemoryFileStream.h"
#include "qrvfile/QRVFileException.h"

#include <algorithm>
#include <cstring>
#include <vector>

KXFileFolderRead::KXFileFolderRead(std::unique_ptr<KXFileStream> baseStream, uint32_t bodyLength)
    : KXFileFolder(std::move(baseStream)), m_BodyLength(bodyLength) {}

// The sub-folder goes first: its streams may be views into this folder's window.
KXFileFolderRead::~KXFileFolderRead() {
    m_SubFolder.reset();
}

// The top bit marks a data record, the next an anonymous sub-folder, and the low 30 bits give the
// length without the header: 0x40000010 is an anonymous sub-folder of 16 bytes. Callers add the 4
// header bytes to their own count.
bool KXFileFolderRead::ReadEntryHeader(KXFileStream& stream, uint32_t consumed, EntryHeader& entry) const {
    constexpr uint32_t kHeaderSize = 4;
    uint32_t header = 0;
    if (!EntryFits(consumed, kHeaderSize) || !stream.ReadWord(header)) {
        return false;
    }
    entry.isData = (header & kDataRecordBit) != 0;
    entry.isAnonymous = !entry.isData && (header & kAnonymousBit) != 0;
    entry.length = header & kLengthMask;
    return true;
}

// Moves only the stream; the caller must add the same length to its count, or the bounds checks
// drift from the real position.
void KXFileFolderRead::Skip(KXFileStream& stream, uint32_t length) {
    if (!stream.Seek(length, KXFile::kFromCurrent)) {
        throw QRVFileErrorException();
    }
}

void KXFileFolderRead::CloseDataRecord() {
    if (m_SubFolder) {
        m_SubFolder->CloseDataRecord();
        return;
    }
    m_DataStream.reset();
    m_DataPosition = 0;
    m_DataLength = 0;
}

void KXFileFolderRead::Write(const void* buffer, uint32_t n) {
    if (m_SubFolder) {
        m_SubFolder->Write(buffer, n);
    }
}

void KXFileFolderRead::OpenDataRecord() {
    // Reset first, so a folder without a data record ends with no stream and size 0.
    m_DataStream.reset();
    m_DataLength = 0;
    m_DataPosition = 0;
    auto stream = CloneBase();
    uint32_t consumed = 0;
    EntryHeader entry{};
    while (consumed < m_BodyLength && ReadEntryHeader(*stream, consumed, entry)) {
        consumed += 4;
        // The record, like any entry, must lie inside the folder, so every data position stays in the file.
        if (!EntryFits(consumed, entry.length)) {
            throw QRVFileCorruptFileException();
        }
        if (entry.isData) {
            m_DataLength = entry.length;
            m_DataStream = std::move(stream);
            return;
        }
        Skip(*stream, entry.length);
        consumed += entry.length;
    }
}

void KXFileFolderRead::Read(void* buffer, uint32_t n, uint32_t& got) {
    if (m_SubFolder) {
        m_SubFolder->Read(buffer, n, got);
        return;
    }
    got = 0;
    if (!m_DataStream || m_DataLength == 0) {
        throw QRVFileIncompleteReadException();
    }
    // Cut to what is left: at position 8 of a 10-byte record a request for 16 gives 2. At the end
    // this yields 0 bytes without an error, unlike an empty record, which throws above.
    const uint32_t wanted = std::min(n, m_DataLength - m_DataPosition);
    if (wanted == 0) {
        return;
    }
    if (!m_DataStream->Read(buffer, wanted, got)) {
        throw QRVFileErrorException();
    }
    got = std::min(got, wanted);
    m_DataPosition += got;
}

bool KXFileFolderRead::SeekData(int32_t offset, int32_t origin) {
    if (m_SubFolder) {
        return m_SubFolder->SeekData(offset, origin);
    }
    if (!m_DataStream) {
        throw QRVFileCorruptFileException();
    }
    // 64 bits hold any sum of position and offset. In a 100-byte record at position 30, offset -10
    // from the end gives target 90, and the stream moves by 60.
    int64_t target = 0;
    switch (origin) {
    case KXFile::kFromStart:
        target = offset;
        break;
    case KXFile::kFromCurrent:
        target = static_cast<int64_t>(m_DataPosition) + offset;
        break;
    case KXFile::kFromEnd:
        target = static_cast<int64_t>(m_DataLength) + offset;
        break;
    default:
        return false;
    }
    // The end itself is a valid position; a refused seek leaves the old one in place.
    if (target < 0 || target > m_DataLength) {
        return false;
    }
    if (!m_DataStream->Seek(target - static_cast<int64_t>(m_DataPosition), KXFile::kFromCurrent)) {
        throw QRVFileErrorException();
    }
    m_DataPosition = static_cast<uint32_t>(target);
    return true;
}

void KXFileFolderRead::GetDataSize(uint32_t& size) {
    if (m_SubFolder) {
        m_SubFolder->GetDataSize(size);
        return;
    }
    size = m_DataLength;
}

uint32_t KXFileFolderRead::GetDataLeft() const {
    if (m_SubFolder) {
        return m_SubFolder->GetDataLeft();
    }
    return m_DataLength - m_DataPosition;
}

// Searches forward from the last stop and does not return to passed entries, so sub-folders must
// be asked for in stored order, and a key that is missing uses up the rest of the folder. On
// success the scan stream stands at the first byte of the body, after any key.
bool KXFileFolderRead::FindSubFolder(const uint8_t* key, uint32_t keyLength, uint32_t& bodyLength) {
    EntryHeader entry{};
    std::vector<uint8_t> stored(keyLength);
    while (m_ScanPosition < m_BodyLength && ReadEntryHeader(*m_ScanStream, m_ScanPosition, entry)) {
        m_ScanPosition += 4;
        if (!EntryFits(m_ScanPosition, entry.length)) {
            return false;
        }
        uint32_t remaining = entry.length;
        bool matched = false;
        if (!entry.isData && keyLength == 0) {
            if (!entry.isAnonymous) {
                // Leave the named entry for a search by its key.
                m_ScanPosition -= 4;
                if (!m_ScanStream->Seek(-4, KXFile::kFromCurrent)) {
                    throw QRVFileErrorException();
                }
                return false;
            }
            matched = true;
        } else if (!entry.isData && !entry.isAnonymous) {
            uint32_t got = 0;
            if (remaining < keyLength || !m_ScanStream->Read(stored.data(), keyLength, got) ||
                got != keyLength) {
                return false;
            }
            // The key is part of the entry's length: with a 4-byte key, an entry of 20 leaves a
            // body of 16.
            m_ScanPosition += keyLength;
            remaining -= keyLength;
            matched = std::memcmp(stored.data(), key, keyLength) == 0;
        }
        if (matched) {
            bodyLength = remaining;
            return true;
        }
        Skip(*m_ScanStream, remaining);
        m_ScanPosition += remaining;
    }
    return false;
}

// Inside a read-ahead folder a sub-folder is a view of the same window, never a window of its own.
std::unique_ptr<KXFileStream> KXFileFolderRead::MakeSubFolderStream(uint32_t bodyLength, bool readAhead) {
    if (readAhead && dynamic_cast<KXMemoryFileStream*>(m_ScanStream.get()) == nullptr) {
        return std::make_unique<KXMemoryFileStream>(*m_ScanStream, bodyLength);
    }
    std::unique_ptr<KXFileStream> clone;
    if (!m_ScanStream->Clone(clone) || !clone) {
        throw QRVFileErrorException();
    }
    return clone;
}

void KXFileFolderRead::OpenSubFolder(const void* key, uint32_t keyLength, bool create, bool readAhead,
                                     bool openData) {
    if (m_SubFolder) {
        m_SubFolder->OpenSubFolder(key, keyLength, create, readAhead, openData);
        return;
    }
    uint32_t bodyLength = 0;
    if (!FindSubFolder(static_cast<const uint8_t*>(key), keyLength, bodyLength)) {
        throw QRVFileFolderNotFoundException();
    }
    // Made before the scan moves on, because the new folder's body starts where the scan stream
    // stands now.
    auto folder = std::make_unique<KXFileFolderRead>(MakeSubFolderStream(bodyLength, readAhead), bodyLength);
    // The next search starts after the opened entry.
    Skip(*m_ScanStream, bodyLength);
    m_ScanPosition += bodyLength;
    if (openData) {
        folder->OpenDataRecord();
    }
    // Stored last, so a throw while opening the data record leaves no sub-folder open.
    m_SubFolder = std::move(folder);
}

// Closes one level, the innermost: a folder without a sub-folder answers false, which tells its
// parent to drop it. With folders nested three deep, the third answers false, the second drops it
// and answers true, and the first keeps the second.
bool KXFileFolderRead::CloseSubFolder() {
    if (!m_SubFolder) {
        return false;
    }
    if (!m_SubFolder->CloseSubFolder()) {
        m_SubFolder.reset();
    }
    return true;
}

bool KXFileFolderRead::GetFirstEntryKey(void* buffer, uint32_t n) {
    if (m_SubFolder) {
        return m_SubFolder->GetFirstEntryKey(buffer, n);
    }
    m_EnumStream.reset();
    m_EnumStream = CloneBase();
    m_EnumPosition = 0;
    return NextEntryKey(buffer, n);
}

bool KXFileFolderRead::GetNextEntryKey(void* buffer, uint32_t n) {
    if (m_SubFolder) {
        return m_SubFolder->GetNextEntryKey(buffer, n);
    }
    return m_EnumStream && NextEntryKey(buffer, n);
}

// The caller's buffer is written only when a whole key was found.
bool KXFileFolderRead::NextEntryKey(void* buffer, uint32_t n) {
    EntryHeader entry{};
    std::vector<uint8_t> keyBytes(n);
    while (m_EnumPosition < m_BodyLength && ReadEntryHeader(*m_EnumStream, m_EnumPosition, entry)) {
        m_EnumPosition += 4;
        if (!EntryFits(m_EnumPosition, entry.length)) {
            return false;
        }
        uint32_t remaining = entry.length;
        const bool named = !entry.isData && !entry.isAnonymous;
        if (named) {
            uint32_t got = 0;
            // Exactly n bytes are taken as the key, so n must be the folder's key length; a
            // shorter named entry ends the enumeration.
            if (entry.length < n || !m_EnumStream->Read(keyBytes.data(), n, got) || got != n) {
                return false;
            }
            remaining -= n;
        }
        Skip(*m_EnumStream, remaining);
        m_EnumPosition += entry.length;
        if (named) {
            std::memcpy(buffer, keyBytes.data(), n);
            return true;
        }
    }
    return false;
}
