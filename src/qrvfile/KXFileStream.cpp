/*
 * Keeps a read and write position of its own over a KXFile that its clones share. Seek only
 * changes that position; each Read or Write first seeks the file to it, so clones can be used in
 * turn without disturbing one another.
 */
#include "qrvfile/KXFileStream.h"

#include "qrvfile/KXFile.h"
#include "qrvfile/QRVFieldReader.h"

namespace {

// The file's own seek takes a signed 32-bit offset; positions above that are reached in two steps.
bool SeekFileTo(KXFile& file, uint32_t position) {
    constexpr uint32_t kLargestStep = 0x7FFFFFFF;
    if (position <= kLargestStep) {
        return file.Seek(static_cast<int32_t>(position), KXFile::kFromStart);
    }
    // Position 0x90000000 is reached as 0x7FFFFFFF from the start and 0x10000001 onward.
    return file.Seek(static_cast<int32_t>(kLargestStep), KXFile::kFromStart) &&
           file.Seek(static_cast<int32_t>(position - kLargestStep), KXFile::kFromCurrent);
}

} // namespace

bool KXFileStream::Read(void* buffer, uint32_t n, uint32_t& got) {
    got = 0;
    if (!SeekFileTo(*m_File, m_Position)) {
        return false;
    }
    // Never let the position wrap past 2^32.
    const uint32_t room = 0xFFFFFFFF - m_Position;
    if (n > room) {
        n = room;
    }
    const bool ok = m_File->Read(buffer, n, got);
    // The position must not pass what was asked for, whatever count the file reports.
    if (got > n) {
        got = n;
    }
    m_Position += got;
    return ok;
}

bool KXFileStream::Write(const void* buffer, uint32_t n, uint32_t& written) {
    written = 0;
    if (!SeekFileTo(*m_File, m_Position)) {
        return false;
    }
    const bool ok = m_File->Write(buffer, n, written);
    m_Position += written;
    return ok;
}

bool KXFileStream::Seek(int64_t offset, int32_t origin) {
    int64_t target = 0;
    if (origin == KXFile::kFromStart) {
        target = offset;
    } else if (origin == KXFile::kFromCurrent) {
        target = static_cast<int64_t>(m_Position) + offset;
    } else {
        return false;
    }
    // The target is not compared with the file's size; a refused seek leaves m_Position unchanged.
    if (target < 0 || target > 0xFFFFFFFFLL) {
        return false;
    }
    m_Position = static_cast<uint32_t>(target);
    return true;
}

bool KXFileStream::Clone(std::unique_ptr<KXFileStream>& out) {
    out = std::make_unique<KXFileStream>(m_File, m_Position);
    return true;
}

bool KXFileStream::ReadWord(uint32_t& value) {
    uint8_t bytes[4];
    uint32_t got = 0;
    // Fewer than 4 bytes count as failure, though the position has already moved past those read.
    if (!Read(bytes, sizeof bytes, got) || got != sizeof bytes) {
        return false;
    }
    value = LittleEndianValue<uint32_t>(bytes);
    return true;
}
