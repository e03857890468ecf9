// A picture of pixels (a bitmap resource or a frame of an internal picture): drawn in the four placement
// modes, through its mask when keyed, and hit-tested against that mask.
#pragma once

#include "platform/WinGdi.h"
#include "render/QRVGfxImage.h"

class QRVDIB;

class QRVDIBImage : public QRVGfxImage {
public:
    using QRVGfxImage::QRVGfxImage;

    bool Draw(QRVGraphicsContext& context, const QRVRect& dest, const QRVRect& clip) override;
    void GetSize(int32_t& width, int32_t& height, int32_t& bitCount) override;
    bool HitTest(int32_t x, int32_t y, const QRVRect& dest) override;
    bool MatchesPalette() override;
    // Null while the picture is not loaded; the mask also when the picture is not keyed.
    virtual const QRVDIB* GetDIB() = 0;
    virtual const QRVDIB* GetMaskDIB() = 0;

    // The key that the placement makes transparent: its key colour, its palette index with bit 24 set, or
    // kNoKeyColour when it is opaque.
    static COLORREF KeyOf(const QRVImageLoadParams& params);
    // The source rows of a picture, counted from its top, as GDI counts them for this DIB.
    static QRVRect ToGdiSource(const QRVRect& source, const BITMAPINFOHEADER& header);

protected:
    // One piece of the picture (in picture pixels from its top) onto the destination.
    void DrawDIB(QRVGraphicsContext& context, const QRVRect& source, const QRVRect& dest);
    // Picture coordinates: outside the source rectangle no hit, else the mask bit (a hit without a mask).
    bool HitTestPixel(int32_t x, int32_t y);
    bool IsKeyed() const { return KeyOf(m_Params) != kNoKeyColour; }
};

// Whether an 8-bit DIB's colour table starts with the application palette's colours; true for other depths
// and without a palette.
bool dibMatchesApplicationPalette(const QRVDIB* dib);
