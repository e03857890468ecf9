/*
 * Supplies an AVI's decoded sound track block by block from a small pool of buffers. Open sizes
 * the pool and takes the track's length, GetBlock decodes into a free buffer and answers its index
 * as the cookie, and ReleaseBlock frees it by that cookie. A buffer's used count doubles as its
 * busy mark.
 */
#include "media/QRVVideoWaveSource.h"

#include "interfaces/QRVApp.h"
#include "media/KXAVI.h"
#include "media/KXVideoStream.h"
#include "media/QRVSoundManager.h"

#include <algorithm>

QRVVideoWaveSource::~QRVVideoWaveSource() {
    if (m_isOpen)
        Close();
    if (g_pQRVApp)
        if (QRVSoundManager* sound = g_pQRVApp->GetSoundManager())
            sound->ReleaseWaveSource(this);
}

void QRVVideoWaveSource::GetBufferLayout(uint32_t& count, uint32_t& bytes) {
    uint32_t frames = 0, frameTime = 0;
    m_stream.GetTiming(frames, frameTime);
    // At least one frame a second, whatever the frame time.
    const uint32_t perSecond = std::max<uint32_t>(1, 1000000 / KXVideoStream::UsableFrameTime(frameTime));
    const uint32_t initial = m_stream.GetAudioInitialFrames();
    count = std::min(initial ? initial : perSecond, kMaxBuffers);
    const WAVEFORMATEX* format = GetFormat();
    // The extra block makes up for the division rounding down: 176400 bytes a second at 25 frames
    // with 4-byte blocks gives 7056 + 4 = 7060.
    bytes = format ? format->nAvgBytesPerSec / perSecond + format->nBlockAlign : 0;
}

bool QRVVideoWaveSource::Open() {
    m_isOpen = 1;
    GetBufferLayout(m_bufferCount, m_bufferSize);
    m_buffers.clear();
    m_buffers.resize(m_bufferCount);
    for (Buffer& buffer : m_buffers)
        buffer.bytes = std::make_unique<uint8_t[]>(m_bufferSize);
    m_dataLength = m_stream.GetPcmLength();
    return true;
}

void QRVVideoWaveSource::Close() {
    // Pointers handed out by GetBlock die here.
    m_buffers.clear();
    m_isOpen = 0;
}

const WAVEFORMATEX* QRVVideoWaveSource::GetFormat() {
    return m_stream.GetPcmFormat();
}

int32_t QRVVideoWaveSource::GetBlock(uint32_t position, const uint8_t*& pointer, uint32_t& size) {
    for (size_t index = 0; index < m_buffers.size(); ++index) {
        Buffer& buffer = m_buffers[index];
        if (buffer.used)
            continue;
        uint32_t bytes = m_bufferSize;
        // A failed or empty read leaves used at 0, so the buffer stays free.
        if (!m_stream.ReadAudio(position, buffer.bytes.get(), bytes) || bytes == 0)
            return kNoBlock;
        buffer.used = bytes;
        pointer = buffer.bytes.get();
        size = bytes;
        return static_cast<int32_t>(index);
    }
    return kNoBlock;
}

void QRVVideoWaveSource::ReleaseBlock(int32_t cookie) {
    // The range check also ignores kNoBlock-style negatives and cookies that come back after
    // Close.
    if (cookie >= 0 && static_cast<size_t>(cookie) < m_buffers.size())
        m_buffers[static_cast<size_t>(cookie)].used = 0;
}
