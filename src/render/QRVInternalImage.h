// Frame 0 of an internal chunked picture, decoded while locked.
#pragma once

#include "render/QRVDIBImage.h"
#include "render/QRVInternalImageDecoder.h"

class QRVInternalImage : public QRVDIBImage {
public:
    QRVInternalImage(uint32_t resource, const QRVImageLoadParams& params);
    ~QRVInternalImage() override;

    // The first lock reads the item whole and decodes frame 0.
    bool Lock() override;
    // The last unlock closes the decoder.
    void Unlock() override;
    const QRVDIB* GetDIB() override { return m_LockCount > 0 ? m_Decoder.GetFrame() : nullptr; }
    const QRVDIB* GetMaskDIB() override { return m_LockCount > 0 ? m_Decoder.GetMask() : nullptr; }

    // The header of the current frame, or null.
    const BITMAPINFOHEADER* GetBitmapInfo() const { return m_Decoder.GetBitmapInfo(); }

private:
    QRVInternalImageDecoder m_Decoder;
};
