// A video of the system's own chunked picture format: its frames through the internal picture decoder,
// with the decoder's mask when a key colour is given.
#pragma once

#include "media/KXVideoStream.h"
#include "render/QRVInternalImageDecoder.h"

#include <cstdint>
#include <memory>

class QRVInternalVideoStream : public KXVideoStream {
public:
    // The resource's number at the application's resource manager; key -1 (kNoKey) for no mask.
    QRVInternalVideoStream(uint32_t resource, COLORREF key);
    // Over a decoder made elsewhere (one that reads other storage).
    explicit QRVInternalVideoStream(std::unique_ptr<QRVInternalImageDecoder> decoder);
    ~QRVInternalVideoStream() override;

    // Reads the start of the item and decodes frame 0; false (and closed) when either fails or the item has
    // no frames.
    bool Open();
    void Close() override;
    bool HasVideo() const override { return true; }
    bool HasAudio() const override { return false; }
    void GetTiming(uint32_t& frameCount, uint32_t& frameTime) override;
    const BITMAPINFOHEADER* GetFormat() override;
    // Writes the frame's own time in milliseconds, or -1 when it has none.
    bool DecodeFrame(uint32_t index, int32_t& frameTime) override;
    QRVDIB* GetFrameImage() override;
    QRVDIB* GetFrameMask() override;

private:
    std::unique_ptr<QRVInternalImageDecoder> m_decoder;
};
