/*
 * Gives a compiled-file folder its base stream and a scan stream cloned from it, with reading,
 * writing and key defaults that transfer nothing.
 */
#include "qrvfile/KXFileFolder.h"

#include "qrvfile/QRVFileException.h"

// The clone needs m_BaseStream set, so that member must stay declared before m_ScanStream.
KXFileFolder::KXFileFolder(std::unique_ptr<KXFileStream> baseStream)
    : m_BaseStream(std::move(baseStream)), m_ScanStream(CloneBase()) {}

std::unique_ptr<KXFileStream> KXFileFolder::CloneBase() const {
    std::unique_ptr<KXFileStream> clone;
    if (!m_BaseStream->Clone(clone) || !clone) {
        throw QRVFileErrorException();
    }
    return clone;
}

void KXFileFolder::Write(const void*, uint32_t) {}

void KXFileFolder::Read(void*, uint32_t, uint32_t& got) {
    got = 0;
}

bool KXFileFolder::GetFirstEntryKey(void*, uint32_t) {
    return false;
}

bool KXFileFolder::GetNextEntryKey(void*, uint32_t) {
    return false;
}
