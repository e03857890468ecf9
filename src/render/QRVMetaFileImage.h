// A Windows or enhanced metafile picture, made once from its resource and played into the destination.
#pragma once

#include "platform/WinGdi.h"
#include "render/QRVGfxImage.h"

class QRVMetaFileImage : public QRVGfxImage {
public:
    static constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
    static constexpr uint32_t kPlaceableHeaderSize = 22;

    // Reads the resource once; the size is the default rectangle's unless the metafile gives one.
    QRVMetaFileImage(uint32_t resource, const QRVImageLoadParams& params, bool enhanced,
                     const QRVRect& defaultRect);
    ~QRVMetaFileImage() override;

    // Without a metafile nothing is drawn and the answer is false. Placement modes and transparency do not
    // apply; keep aspect fits the metafile's proportions.
    bool Draw(QRVGraphicsContext& context, const QRVRect& dest, const QRVRect& clip) override;
    void GetSize(int32_t& width, int32_t& height, int32_t& bitCount) override;
    bool MatchesPalette() override { return true; }

    bool HasMetaFile() const { return m_Enhanced ? bool(m_EnhancedFile) : bool(m_File); }

private:
    void MakeFrom(const uint8_t* data, uint32_t size);

    HMETAFILE m_File{};
    HENHMETAFILE m_EnhancedFile{};
    bool m_Enhanced;
    int32_t m_Width, m_Height;
};
