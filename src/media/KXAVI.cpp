/*
 * Gives the picture and sound of an AVI file through the system's AVI file library. Open takes
 * hold of the file and its streams and brings up sound before picture, ending with frame 0 in the
 * frame image. DecodeFrame then renews that same image, while ReadAudio turns byte positions into
 * sample frames for the audio decoder. The decoder points at the format bytes and stream held
 * here, so neither may change while it exists.
 */
#include "media/KXAVI.h"

#include "render/QRVDIB.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// The size of a packed DIB as the frame decompressor lays it out.
size_t PackedSize(const BITMAPINFOHEADER& header) {
    // A 320 by 240 frame of 8 bits with 256 colours takes 40 + 1024 + 76800 = 77864 bytes.
    return size_t(header.biSize) + size_t(header.biClrUsed) * sizeof(RGBQUAD) + header.biSizeImage;
}

} // namespace

KXAVI::KXAVI() = default;

KXAVI::~KXAVI() { Close(); }

bool KXAVI::Open(const char* path, int32_t) {
    Close();
    if (AVIFileOpenA(&m_file, path, OF_READ, nullptr) != AVIERR_OK) {
        m_file = nullptr;
        return false;
    }
    if (AVIFileInfoA(m_file, &m_fileInfo, sizeof(m_fileInfo)) != AVIERR_OK) {
        Close();
        return false;
    }
    // A stream whose info cannot be had is given back at once.
    m_hasVideo = AVIFileGetStream(m_file, &m_videoStream, streamtypeVIDEO, 0) == AVIERR_OK;
    if (m_hasVideo && AVIStreamInfoA(m_videoStream, &m_videoInfo, sizeof(m_videoInfo)) != AVIERR_OK) {
        AVIStreamRelease(m_videoStream);
        m_videoStream = nullptr;
        m_hasVideo = 0;
    }
    m_hasAudio = AVIFileGetStream(m_file, &m_audioStream, streamtypeAUDIO, 0) == AVIERR_OK;
    if (m_hasAudio && AVIStreamInfoA(m_audioStream, &m_audioInfo, sizeof(m_audioInfo)) != AVIERR_OK) {
        AVIStreamRelease(m_audioStream);
        m_audioStream = nullptr;
        m_hasAudio = 0;
    }
    // OpenAudio looks at m_hasVideo, so both flags are settled before this line. A stream that is
    // present but cannot be opened fails the whole file, even when the other one works.
    if ((m_hasAudio && !OpenAudio()) || (!m_hasVideo && !m_hasAudio) || (m_hasVideo && !OpenVideo())) {
        Close();
        return false;
    }
    if (m_hasAudio) {
        // Made last because it needs m_audioFormat and m_samplesPerFrame filled. Sound it cannot
        // convert does not fail Open; ReadAudio then answers false.
        m_audioDecoder = std::make_unique<KXAVIAudioDecoder>(
            reinterpret_cast<const WAVEFORMATEX*>(m_audioFormat.data()), m_audioStream, m_samplesPerFrame);
    }
    return true;
}

bool KXAVI::OpenAudio() {
    LONG size = 0;
    // The call with a null buffer only asks for the size. The bytes are later read as a
    // WAVEFORMATEX, so a shorter format is refused.
    if (AVIStreamReadFormat(m_audioStream, 0, nullptr, &size) != AVIERR_OK || size < LONG(sizeof(WAVEFORMATEX))) {
        return false;
    }
    m_audioFormat.assign(size_t(size), 0);
    if (AVIStreamReadFormat(m_audioStream, 0, m_audioFormat.data(), &size) != AVIERR_OK) {
        return false;
    }
    const auto* format = reinterpret_cast<const WAVEFORMATEX*>(m_audioFormat.data());
    m_audioBytes = uint32_t(std::min<uint64_t>(uint64_t(m_audioInfo.dwLength) * format->nBlockAlign, 0xFFFFFFFFu));
    // One video frame's worth of sound: 40000 microseconds at 44100 samples a second give 1764.
    // Without video a fifteenth of a second is taken, 2940 at that rate.
    if (m_hasVideo) {
        const uint32_t frameTime = UsableFrameTime(m_fileInfo.dwScale);
        m_samplesPerFrame = uint32_t(uint64_t(frameTime) * format->nSamplesPerSec / 1000000);
    } else {
        m_samplesPerFrame = format->nSamplesPerSec / 15;
    }
    return true;
}

bool KXAVI::OpenVideo() {
    LONG size = 0;
    if (AVIStreamReadFormat(m_videoStream, 0, nullptr, &size) != AVIERR_OK || size < LONG(sizeof(BITMAPINFOHEADER))) {
        return false;
    }
    // Room for the header and 256 colours, whatever the stored format holds.
    std::vector<uint8_t> stored(std::max<size_t>(size_t(size), sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)), 0);
    if (AVIStreamReadFormat(m_videoStream, 0, stored.data(), &size) != AVIERR_OK) {
        return false;
    }
    // The first request is for uncompressed frames: 8-bit video keeps its depth and colours, and
    // other depths become 24-bit.
    std::vector<uint8_t> request(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    BITMAPINFOHEADER header;
    std::memcpy(&header, stored.data(), sizeof(header));
    const bool eightBit = header.biBitCount == 8;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biCompression = BI_RGB;
    header.biSizeImage = 0;
    if (eightBit) {
        header.biClrUsed = 256;
        const size_t colours = std::min<size_t>(stored.size() - sizeof(BITMAPINFOHEADER), 256 * sizeof(RGBQUAD));
        std::memcpy(request.data() + sizeof(header), stored.data() + sizeof(BITMAPINFOHEADER), colours);
    } else {
        header.biBitCount = 24;
        header.biClrUsed = 0;
    }
    std::memcpy(request.data(), &header, sizeof(header));
    m_getFrame = AVIStreamGetFrameOpen(m_videoStream, reinterpret_cast<BITMAPINFOHEADER*>(request.data()));
    if (m_getFrame == nullptr) {
        // The stream's own format, as stored, is the second request.
        m_getFrame = AVIStreamGetFrameOpen(m_videoStream, reinterpret_cast<BITMAPINFOHEADER*>(stored.data()));
    }
    if (m_getFrame == nullptr) {
        return false;
    }
    // The trial decode below draws into this image, so it must exist first.
    m_frameImage = std::make_unique<QRVDIB>();
    int32_t unused = -1;
    return DecodeFrame(0, unused);
}

// Takes things down in reverse order of use: the decoder before the format and stream it points
// to, the frame decompressor before its stream, the streams before the file. Handles are nulled,
// so a second call releases nothing twice.
void KXAVI::Close() {
    m_audioDecoder.reset();
    m_audioFormat.clear();
    if (m_getFrame) {
        AVIStreamGetFrameClose(m_getFrame);
        m_getFrame = nullptr;
    }
    if (m_videoStream) {
        AVIStreamRelease(m_videoStream);
        m_videoStream = nullptr;
    }
    if (m_audioStream) {
        AVIStreamRelease(m_audioStream);
        m_audioStream = nullptr;
    }
    if (m_file) {
        AVIFileRelease(m_file);
        m_file = nullptr;
    }
    m_formatBuffer.clear();
    m_frameImage.reset();
    m_hasVideo = m_hasAudio = 0;
    m_audioBytes = 0;
    m_samplesPerFrame = 0;
}

void KXAVI::GetTiming(uint32_t& frameCount, uint32_t& frameTime) {
    frameCount = m_fileInfo.dwLength;
    // dwRate is 1000000 and dwScale the microseconds of a frame; a rate or scale of 0 takes the default.
    const uint64_t time = m_fileInfo.dwRate == 0 ? 0 : uint64_t(1000000 / m_fileInfo.dwRate) * m_fileInfo.dwScale;
    frameTime = UsableFrameTime(uint32_t(std::min<uint64_t>(time, 0xFFFFFFFFu)));
}

// Reads the format afresh into m_formatBuffer, so the pointer given out lasts only until the next
// call or Close.
const BITMAPINFOHEADER* KXAVI::GetFormat() {
    m_formatBuffer.clear();
    if (!m_hasVideo || m_videoStream == nullptr) {
        return nullptr;
    }
    LONG size = 0;
    if (AVIStreamReadFormat(m_videoStream, 0, nullptr, &size) != AVIERR_OK || size < LONG(sizeof(BITMAPINFOHEADER))) {
        return nullptr;
    }
    m_formatBuffer.assign(size_t(size), 0);
    if (AVIStreamReadFormat(m_videoStream, 0, m_formatBuffer.data(), &size) != AVIERR_OK) {
        m_formatBuffer.clear();
        return nullptr;
    }
    // Frames are given bottom-up whichever way the file stores them: the height is a row count.
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(m_formatBuffer.data());
    // The lowest 32-bit value has no positive counterpart and is left as it is.
    if (header->biHeight < 0 && header->biHeight != INT32_MIN) {
        header->biHeight = -header->biHeight;
    }
    return header;
}

bool KXAVI::DecodeFrame(uint32_t index, int32_t&) {
    // The library takes a signed position, hence the upper limit. After Close the null m_getFrame
    // refuses every index.
    if (m_getFrame == nullptr || index >= m_fileInfo.dwLength || index > 0x7FFFFFFFu) {
        return false;
    }
    const auto* packed = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(m_getFrame, LONG(index)));
    if (packed == nullptr) {
        return false;
    }
    m_frameImage->Attach(packed, PackedSize(*packed));
    return !m_frameImage->IsEmpty();
}

const WAVEFORMATEX* KXAVI::GetAudioFormat() const {
    return m_hasAudio && !m_audioFormat.empty() ? reinterpret_cast<const WAVEFORMATEX*>(m_audioFormat.data())
                                                : nullptr;
}

const WAVEFORMATEX* KXAVI::GetPcmFormat() const {
    return m_audioDecoder ? &m_audioDecoder->GetPcmFormat() : nullptr;
}

uint32_t KXAVI::GetPcmLength() const {
    if (!m_audioDecoder) {
        return 0;
    }
    const uint64_t bytes = m_audioDecoder->GetSampleCount() * m_audioDecoder->GetPcmFormat().nBlockAlign;
    return uint32_t(std::min<uint64_t>(bytes, 0xFFFFFFFFu));
}

bool KXAVI::ReadAudio(uint32_t position, void* buffer, uint32_t& bytes) {
    if (!m_hasAudio || !m_audioDecoder) {
        return false;
    }
    // Bytes become whole sample frames by rounding down. With 4-byte frames, position 10 and a
    // 4410-byte buffer ask for 1102 frames from frame 2.
    const uint32_t align = std::max<WORD>(m_audioDecoder->GetPcmFormat().nBlockAlign, 1);
    const uint32_t count = bytes / align;
    if (count == 0) {
        return false;
    }
    return m_audioDecoder->Read(position / align, count, buffer, bytes);
}
