// How a picture is placed in its object's rectangle and keyed: the part of the picture used, the draw
// mode, the transparent colour or palette index and whether stretching keeps the picture's proportions.
#pragma once

#include "foundation/QRVRect.h"
#include "platform/WinTypes.h"

#include <cstdint>

class QRVFile;

enum QRVImageDrawMode : int32_t {
    kImageClipped = 0,
    kImageStretched = 1,
    kImageTiled = 2,
    kImageCentred = 3,
};

enum QRVImageTransparency : int32_t {
    kImageOpaque = 0,
    kImageKeyColour = 1,
    kImagePaletteIndex = 2,
};

class QRVImageLoadParams {
public:
    static constexpr int32_t kNoPaletteIndex = -1;
    static constexpr COLORREF kDefaultKeyColour = 0xFF00FF;

    // The source rectangle, the draw mode and the transparency are mandatory; the rectangle's sides read
    // 0 when the record ends before them. A key colour follows only transparency 1, a palette index only
    // transparency 2; the keep-aspect byte ends the block.
    void Read(QRVFile& file);

    // After loading, right and bottom hold the picture's width and height.
    QRVRect m_Source{0, 0, -1, -1};
    int32_t m_DrawMode = kImageStretched;
    int32_t m_Transparency = kImageOpaque;
    int32_t m_PaletteIndex = kNoPaletteIndex;
    COLORREF m_KeyColour = kDefaultKeyColour;
    int32_t m_KeepAspect = 1;
};
