/*
 * Presents a chunked picture resource as a video by forwarding to the one picture decoder it owns.
 * Open reads the item and decodes frame 0, after which frames can be asked for by index; the image
 * and mask handed out are the decoder's own.
 */
#include "media/QRVInternalVideoStream.h"

namespace {

// A frame whose time field holds this has no time of its own.
constexpr uint32_t kNoFrameTime = 0xFFFFFFFFu;

} // namespace

QRVInternalVideoStream::QRVInternalVideoStream(uint32_t resource, COLORREF key)
    : m_decoder(std::make_unique<QRVInternalImageDecoder>(resource, key)) {}

QRVInternalVideoStream::QRVInternalVideoStream(std::unique_ptr<QRVInternalImageDecoder> decoder)
    : m_decoder(std::move(decoder)) {}

QRVInternalVideoStream::~QRVInternalVideoStream() { Close(); }

bool QRVInternalVideoStream::Open() {
    if (!m_decoder->Open(false)) {
        return false;
    }
    uint32_t count = 0, time = 0;
    m_decoder->GetFrameInfo(count, time);
    // The count is tested first, so an empty item never reaches ReadFrame.
    if (count == 0 || !m_decoder->ReadFrame(0)) {
        m_decoder->Close();
        return false;
    }
    return true;
}

void QRVInternalVideoStream::Close() { m_decoder->Close(); }

void QRVInternalVideoStream::GetTiming(uint32_t& frameCount, uint32_t& frameTime) {
    m_decoder->GetFrameInfo(frameCount, frameTime);
    frameTime = UsableFrameTime(frameTime);
}

const BITMAPINFOHEADER* QRVInternalVideoStream::GetFormat() { return m_decoder->GetBitmapInfo(); }

bool QRVInternalVideoStream::DecodeFrame(uint32_t index, int32_t& frameTime) {
    uint32_t count = 0, time = 0;
    m_decoder->GetFrameInfo(count, time);
    // ReadFrame takes a signed index, and one above 0x7FFFFFFF would turn negative in the cast.
    if (index >= count || index > 0x7FFFFFFFu || !m_decoder->ReadFrame(int32_t(index))) {
        return false;
    }
    const uint32_t own = m_decoder->GetLastFrameTime();
    // Microseconds become whole milliseconds, rounded down: 66666 gives 66. The marker is tested
    // before the division, which would make it 4294967.
    frameTime = own == kNoFrameTime ? -1 : int32_t(own / 1000);
    return true;
}

QRVDIB* QRVInternalVideoStream::GetFrameImage() { return const_cast<QRVDIB*>(m_decoder->GetFrame()); }

QRVDIB* QRVInternalVideoStream::GetFrameMask() { return const_cast<QRVDIB*>(m_decoder->GetMask()); }
