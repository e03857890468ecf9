/*
 * Serves wave data straight out of a resource's locked blocks. Open parses the header in the first
 * block and keeps the format bytes with the data chunk's offset and length. GetBlock then turns a
 * position in the data into a resource offset, locks a block that covers it and hands out a
 * pointer into that block. The block's handle serves as the cookie, and it has to come back
 * through ReleaseBlock to end the lock.
 */
#include "media/QRVResourceWaveSource.h"

#include "interfaces/QRVApp.h"
#include "media/QRVWaveChunks.h"
#include "resources/QRVResourceManager.h"

#include <algorithm>

namespace {

// A locked block's memory, size and file offset; false (and nothing left locked) when it cannot be had.
bool LockBlock(QRVResourceManager& manager, uint32_t resource, uint32_t offset, uint32_t size,
               uint32_t& handle, const uint8_t*& memory, uint32_t& blockSize, uint32_t& blockOffset) {
    QRVResource* item = manager.FindResource(resource);
    if (!item)
        return false;
    handle = manager.GetBlockHandle(resource, item->GetKey0(), item->GetKey1(), offset, size, false);
    if (!handle || !manager.LockBlock(handle))
        return false;
    void* raw = nullptr;
    if (!manager.GetBlockInfo(handle, raw, blockSize, blockOffset) || !raw) {
        manager.UnlockBlock(handle);
        return false;
    }
    memory = static_cast<const uint8_t*>(raw);
    return true;
}

} // namespace

QRVResourceManager* QRVResourceWaveSource::Manager() {
    return g_pQRVApp ? g_pQRVApp->GetResourceManager() : nullptr;
}

bool QRVResourceWaveSource::Open() {
    m_format.clear();
    QRVResourceManager* manager = Manager();
    uint32_t handle = 0, blockSize = 0, blockOffset = 0;
    const uint8_t* memory = nullptr;
    if (!manager ||
        !LockBlock(*manager, m_resource, 0, kHeaderBlockBytes, handle, memory, blockSize, blockOffset))
        return false;
    QRVWaveLayout layout;
    // The walk starts at the block's own offset in the resource, which is 0 for the first block.
    const bool found =
        blockOffset == 0 && ParseWaveLayout(memory, blockSize, manager->GetResourceSize(m_resource), layout);
    // The layout's format is a byte vector of its own, so the lock can end before the result is
    // judged.
    manager->UnlockBlock(handle);
    // Recorded before the result is tested, so the flag also tells about an Open that failed.
    m_formatWithoutData = layout.formatWithoutData;
    if (!found)
        return false;
    m_format = std::move(layout.format);
    m_dataLength = layout.dataLength;
    m_dataOffset = layout.dataOffset;
    return true;
}

void QRVResourceWaveSource::Close() {
    m_format.clear();
    m_formatWithoutData = false;
}

void QRVResourceWaveSource::GetBufferLayout(uint32_t& count, uint32_t& bytes) {
    count = kBufferCount;
    const WAVEFORMATEX* format = GetFormat();
    bytes = format ? format->nAvgBytesPerSec : 0;
}

const WAVEFORMATEX* QRVResourceWaveSource::GetFormat() {
    return m_format.empty() ? nullptr : reinterpret_cast<const WAVEFORMATEX*>(m_format.data());
}

int32_t QRVResourceWaveSource::GetBlock(uint32_t position, const uint8_t*& pointer, uint32_t& size) {
    QRVResourceManager* manager = Manager();
    // The sum is made in 64 bits so that an offset beyond the 32-bit range is refused and does not
    // wrap round to the start of the resource.
    const uint64_t start = uint64_t(m_dataOffset) + position;
    if (!manager || start > 0xFFFFFFFFu)
        return kNoBlock;
    uint32_t handle = 0, blockSize = 0, blockOffset = 0;
    const uint8_t* memory = nullptr;
    if (!LockBlock(*manager, m_resource, static_cast<uint32_t>(start), size, handle, memory, blockSize,
                   blockOffset))
        return kNoBlock;
    const uint64_t blockEnd = uint64_t(blockOffset) + blockSize;
    if (start < blockOffset || start >= blockEnd) {
        manager->UnlockBlock(handle);
        return kNoBlock;
    }
    // The block may end before the request does, so the caller has to read the size back. With a
    // block of 4096 bytes at offset 4096 and a start of 8000, a request for 1000 bytes is cut to
    // 192, and the pointer lies 3904 bytes into the block.
    size = static_cast<uint32_t>(std::min<uint64_t>(size, blockEnd - start));
    pointer = memory + (start - blockOffset);
    return static_cast<int32_t>(handle);
}

void QRVResourceWaveSource::ReleaseBlock(int32_t cookie) {
    if (QRVResourceManager* manager = Manager())
        manager->UnlockBlock(static_cast<uint32_t>(cookie));
}
