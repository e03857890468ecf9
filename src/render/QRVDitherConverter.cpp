/*
 * Turns true-colour rows into palette indices by looking each pixel up in the palette's inverse
 * table and passing half of the remaining error to its right-hand neighbour. Convert checks the
 * formats and sizes, writes the colour table, cuts the area to both bitmaps and runs ConvertRow on
 * each row left. The colours are copied at construction but the inverse table is fetched at each
 * conversion, so the two agree only while the palette keeps its colours.
 */
#include "render/QRVDitherConverter.h"

#include "render/QRVDIB.h"
#include "render/QRVPalette.h"

#include <algorithm>
#include <cstdlib>

namespace {

RECT WholeBitmap(const BITMAPINFOHEADER& h) {
    return RECT{0, 0, h.biWidth, QRVDIB::AbsHeight(h)};
}

uint8_t ClampChannel(int value) {
    return uint8_t(std::clamp(value, 0, 255));
}

} // namespace

// A palette without entries leaves the count at 0, and WriteColourTable then writes nothing.
QRVDitherConverter::QRVDitherConverter(QRVPalette& palette) : m_Palette(palette) {
    if (const RGBQUAD* entries = palette.GetEntries()) {
        for (int i = 0; i < QRVPalette::kMaxColours; ++i)
            m_Colours[i] = RGBTRIPLE{entries[i].rgbBlue, entries[i].rgbGreen, entries[i].rgbRed};
        m_Count = palette.GetCount();
    }
}

bool QRVDitherConverter::CanConvert(const BITMAPINFOHEADER* source, const BITMAPINFOHEADER* destination,
                                    const RECT* sourceRect, const RECT* destinationRect) const {
    if (!source || !destination || source->biBitCount != 24 || destination->biBitCount != 8)
        return false;
    const RECT s = sourceRect ? *sourceRect : WholeBitmap(*source);
    const RECT d = destinationRect ? *destinationRect : WholeBitmap(*destination);
    // Sizes are compared, not positions, and heights without their sign, so a top-down bitmap can
    // be converted into a bottom-up one.
    return s.right - s.left == d.right - d.left && s.bottom - s.top == d.bottom - d.top;
}

// The table is taken to follow the header directly, so the caller's memory must reach that far. A
// depth of 4 has room for 16 colours; entries past the palette's count keep their old contents.
void QRVDitherConverter::WriteColourTable(BITMAPINFOHEADER* destination) const {
    if (!destination || destination->biBitCount > 8)
        return;
    auto* table = reinterpret_cast<RGBQUAD*>(destination + 1);
    const int room = 1 << destination->biBitCount;
    for (int i = 0; i < std::min(m_Count, room); ++i)
        table[i] = RGBQUAD{m_Colours[i].rgbtBlue, m_Colours[i].rgbtGreen, m_Colours[i].rgbtRed, 0};
}

void QRVDitherConverter::ConvertRow(const uint8_t* source, uint8_t* destination, int count,
                                    const uint8_t* inverse) const {
    // The error starts from zero in each row, so rows do not depend on one another or on their
    // order.
    int errorBlue = 0, errorGreen = 0, errorRed = 0;
    for (int x = 0; x < count; ++x) {
        const uint8_t* s = source + 3 * x;
        const uint8_t blue = ClampChannel(s[0] + errorBlue);
        const uint8_t green = ClampChannel(s[1] + errorGreen);
        const uint8_t red = ClampChannel(s[2] + errorRed);
        const uint8_t index = inverse[QRVPalette::InverseCell(red, green, blue)];
        destination[x] = index;
        const RGBTRIPLE& chosen = m_Colours[index];
        // Both values are halved before subtracting: a blue of 101 matched by 80 carries 50 - 40 =
        // 10 to the next pixel. The error is taken from the clamped value, which keeps it within
        // -127 to 127 however long the row is.
        errorBlue = (blue >> 1) - (chosen.rgbtBlue >> 1);
        errorGreen = (green >> 1) - (chosen.rgbtGreen >> 1);
        errorRed = (red >> 1) - (chosen.rgbtRed >> 1);
    }
}

bool QRVDitherConverter::Convert(const BITMAPINFOHEADER* source, BITMAPINFOHEADER* destination,
                                 const void* sourceBits, void* destinationBits, const RECT* sourceRect,
                                 const RECT* destinationRect) {
    if (!CanConvert(source, destination, sourceRect, destinationRect) || !sourceBits || !destinationBits)
        return false;
    // Fetched before anything is written, so a missing table leaves the destination untouched.
    const uint8_t* inverse = m_Palette.GetInverseTable();
    if (!inverse)
        return false;
    WriteColourTable(destination);
    const RECT s = sourceRect ? *sourceRect : WholeBitmap(*source);
    const RECT d = destinationRect ? *destinationRect : WholeBitmap(*destination);
    // The part of the area that lies inside both bitmaps, cut equally on both sides.
    const int32_t skipLeft = std::max({0, -s.left, -d.left});
    const int32_t skipTop = std::max({0, -s.top, -d.top});
    // Width and height are measured from the uncut left and top edges, so the columns converted
    // run from skipLeft to width. With a source rectangle from -5 to 15, a bitmap 10 wide and the
    // destination not limiting, skipLeft is 5 and width 15, which gives source columns 0 to 9.
    const int32_t width =
        std::min({s.right - s.left, source->biWidth - s.left, destination->biWidth - d.left});
    const int32_t height = std::min(
        {s.bottom - s.top, QRVDIB::AbsHeight(*source) - s.top, QRVDIB::AbsHeight(*destination) - d.top});
    for (int32_t row = height - 1; row >= skipTop; --row) {
        const uint8_t* from = QRVDIB::RowAddress(*source, sourceBits, s.top + row) + 3 * (s.left + skipLeft);
        uint8_t* to = QRVDIB::RowAddress(*destination, destinationBits, d.top + row) + d.left + skipLeft;
        if (width > skipLeft)
            ConvertRow(from, to, width - skipLeft, inverse);
    }
    // An area wholly outside either bitmap converts no pixel and still succeeds, with the colour
    // table written.
    return true;
}
