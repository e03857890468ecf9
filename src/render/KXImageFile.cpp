/*
 * Presents a picture file as a stream of bytes: the first Open converts the whole picture through
 * KXImageLoader, and Read and Seek then move over the converted block in memory. Nested opens
 * share that block and one position. The last Close frees the block, while the size and time
 * already learned stay cached for later queries. A static initialiser registers the class with
 * QRVFileManager.
 */
#include "render/KXImageFile.h"

#include "platform/WinBase.h"
#include "qrvfile/QRVFileException.h"
#include "render/KXImageLoader.h"
#include "resources/QRVFileManager.h"

#include <algorithm>
#include <cstring>

namespace {

// 40 + the colour table + the rows, as the picture's header gives them.
uint32_t PackedSize(const BITMAPINFOHEADER& h) {
    const uint64_t bits = h.biBitCount;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and are stored as 16.
    const uint64_t stride = ((bits * uint64_t(h.biWidth > 0 ? h.biWidth : 0) + 7) / 8 + 3) & ~uint64_t(3);
    uint64_t colours = 0;
    if (bits <= 8)
        colours = h.biClrUsed ? h.biClrUsed : uint64_t(1) << bits;
    // A negative height marks a top-down picture; widening before the negation keeps the smallest
    // 32-bit value from overflowing.
    const uint64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    return uint32_t(std::min<uint64_t>(40 + 4 * colours + stride * height, 0xFFFFFFFEu));
}

// Every picture that the file manager opens is read through a picture file.
const bool g_Registered = [] {
    QRVFileManager::SetImageFileMaker([](const KXString& path) -> KXFile* { return new KXImageFile(path); });
    return true;
}();

} // namespace

KXImageFile::KXImageFile(const KXString& path) : KXFile(path) {}

KXImageFile::~KXImageFile() = default;

bool KXImageFile::StatTime(uint32_t& time) const {
    CrtStat status;
    if (crt_stat(m_Path.GetBuffer(), &status) != 0)
        return false;
    time = uint32_t(status.mtime);
    return true;
}

bool KXImageFile::Open(uint32_t) {
    if (m_OpenCount > 0) {
        // A nested open does not rewind: the position stays where the earlier user left it.
        ++m_OpenCount;
        return true;
    }
    uint32_t time = 0;
    if (!StatTime(time))
        return false;
    m_Time = time;
    m_Loader = std::make_unique<KXImageLoader>();
    if (!m_Loader->LoadFile(m_Path)) {
        m_Status = m_Loader->GetStatus();
        m_Loader.reset();
        return false;
    }
    m_Status = 0;
    m_Position = 0;
    m_Size = PackedSize(*m_Loader->GetPicture());
    m_OpenCount = 1;
    return true;
}

void KXImageFile::Close() {
    if (m_OpenCount == 0)
        return;
    if (--m_OpenCount == 0)
        m_Loader.reset();
}

bool KXImageFile::Read(void* buffer, uint32_t n, uint32_t& got) {
    if (m_OpenCount == 0 || !m_Loader)
        throw QRVFileAssertException(__FILE__, __LINE__);
    got = 0;
    if (m_Position >= m_Size)
        return false;
    // A request for more than remains gets the remaining bytes and still returns true; only a read
    // that starts at the end returns false.
    got = std::min(n, m_Size - m_Position);
    std::memcpy(buffer, reinterpret_cast<const uint8_t*>(m_Loader->GetPicture()) + m_Position, got);
    m_Position += got;
    return true;
}

bool KXImageFile::Write(const void*, uint32_t, uint32_t&) {
    throw QRVFileAssertException(__FILE__, __LINE__);
}

bool KXImageFile::Seek(int32_t offset, int32_t origin) {
    int64_t target = 0;
    switch (origin) {
    case kFromStart:
        target = offset;
        break;
    case kFromCurrent:
        target = int64_t(m_Position) + offset;
        break;
    case kFromEnd:
        throw QRVFileAssertException(__FILE__, __LINE__);
    default:
        return false;
    }
    // The end itself is refused as a target: in a file of 100 bytes the last position accepted is
    // 99.
    if (target < 0 || target >= int64_t(m_Size) || m_Size == kUnknown)
        return false;
    m_Position = uint32_t(target);
    return true;
}

bool KXImageFile::GetSizeAndTime(uint32_t& size, uint32_t& time) {
    if (m_Time == kUnknown) {
        uint32_t t = 0;
        if (!StatTime(t))
            return false;
        m_Time = t;
    }
    if (m_Size == kUnknown) {
        // The size is known only after a conversion. Closing at once frees the picture but keeps
        // m_Size.
        if (!Open(kRead))
            return false;
        Close();
    }
    size = m_Size;
    time = m_Time;
    return true;
}

bool KXImageFile::Exists() {
    uint32_t time = 0;
    return StatTime(time);
}

bool KXImageFile::IsSameFile(KXFile& other) {
    auto* picture = dynamic_cast<KXImageFile*>(&other);
    if (!picture || !(m_Path == picture->m_Path))
        return false;
    // Times not known yet are fetched and cached first, so files that were never opened can still
    // be compared.
    for (KXImageFile* file : {this, picture}) {
        uint32_t t = 0;
        if (file->m_Time == kUnknown) {
            if (!file->StatTime(t))
                return false;
            file->m_Time = t;
        }
    }
    return m_Time == picture->m_Time;
}
