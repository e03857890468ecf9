/*
 * Reveals a picture in scattered pixels or in lines. Prepare sets the limit for the mode and,
 * unless the run is modal, makes the mask. DrawStep then catches up from m_Drawn to the given
 * step, so skipped steps are made good and a repeated one reveals nothing new. Outside a modal run
 * this changes only the mask and invalidates the area, and Paint later lays the picture over the
 * old one through it; in a modal run the lines are painted directly.
 */
#include "fx/QRVPixelFX.h"

#include "fx/QRVMaskBitmap.h"
#include "platform/WinCrt.h"
#include "render/QRVDIB.h"
#include "render/QRVGraphicsContext.h"

#include <algorithm>

QRV_REGISTER_FX_PROPERTIES(QRVPixelFX::PixelFXProperties)

namespace {

constexpr int32_t kGridPasses = 8;
constexpr int32_t kLineSpacing = 4;
// Odd, so it shares no factor with 256: adding it again and again passes through all 256 pixel
// numbers before one recurs.
constexpr int32_t kDissolveStride = 67;
constexpr int32_t kDissolvePasses = 256;

int32_t TilesAlong(int32_t length) {
    // Rounded up, so that a partial tile at the edge counts: 100 pixels give 7 tiles.
    return (length + QRVPixelFX::kTile - 1) / QRVPixelFX::kTile;
}

} // namespace

void QRVPixelFX::PixelFXProperties::ReadFields(QRVCompiledFile& file) {
    m_Duration = ReadUInt32(file);
    m_Mode = ReadUInt8(file);
}

QRVPixelFX::QRVPixelFX(const QRVFXManager::FXParams& reference, QRVBitmapObjectSurface* target,
                       QRVObjectSurface* under, QRVDrawingSurface* owner)
    : QRVTimedFX(target, under, owner) {
    const PixelFXProperties properties = PropertiesOf<PixelFXProperties>(reference);
    m_Duration = properties.m_Duration;
    m_Mode = properties.m_Mode;
}

QRVPixelFX::~QRVPixelFX() = default;

void QRVPixelFX::Prepare() {
    const QRVRect rect = GetRect();
    m_Width = rect.GetWidth();
    m_Height = rect.GetHeight();
    m_Drawn = 0;
    m_Limit = m_Width * m_Height;
    if (!m_Modal)
        m_Mask = MakeMask();
    // Modes above the sweep draw nothing: the picture appears when the effect ends.
    switch (m_Mode) {
    case kDissolve:
        // A random start for each tile keeps the tiles from showing the same pixel in the same
        // pass. DissolvePasses indexes this list unchecked, so the rectangle must keep its size
        // until the effect ends.
        m_Tiles.resize(size_t(TilesAlong(m_Width)) * size_t(TilesAlong(m_Height)));
        for (int32_t& tile : m_Tiles)
            tile = crt_rand() % kDissolvePasses;
        m_Limit = kDissolvePasses;
        break;
    case kGrid:
        m_Limit = kGridPasses;
        break;
    case kSweep:
        m_ColumnOffset = 0;
        m_RowOffset = 0;
        m_Vertical = true;
        // One draw for each column and each row.
        m_Limit = m_Width + m_Height;
        break;
    default:
        break;
    }
}

void QRVPixelFX::DrawStep(int32_t step) {
    if (m_Mode > kSweep)
        return;
    if (m_Mode == kDissolve) {
        // With 100 passes drawn, step 130 runs 30 more; step 300 is capped at 256, and an earlier
        // step gives 0.
        const int32_t passes = std::max(0, std::min(m_Limit, step) - m_Drawn);
        DissolvePasses(passes);
        m_Drawn += passes;
    } else {
        QRVGraphicsContext* mask = m_Mask ? m_Mask->GetContext() : nullptr;
        // With direction 0 the lines set mask pixels and so reveal; otherwise the same lines clear
        // them.
        if (mask)
            mask->SetMaskPen(m_Direction == 0, 1, PS_SOLID);
        for (; m_Drawn < m_Limit && m_Drawn < step; ++m_Drawn) {
            if (m_Mode == kGrid)
                GridPass(m_Drawn);
            else
                SweepLine();
        }
    }
    if (!m_Modal)
        InvalidateOnParent(GetRect());
}

// Each pass reveals one pixel of every 16 x 16 tile, each tile walking its own order through all 256 of
// its pixels. A step's passes set thousands of single pixels, so they are written into the mask's bits in
// one lock; without a lock they go through the context one by one.
void QRVPixelFX::DissolvePasses(int32_t passes) {
    if (!m_Mask || passes <= 0)
        return;
    QRVGraphicsContext* mask = m_Mask->GetContext();
    const QRVRect rect = GetRect();
    QRVRect locked = rect;
    uint8_t* bits = nullptr;
    BITMAPINFOHEADER* header = nullptr;
    mask->LockMaskBits(&bits, &header, locked);
    const bool direct = bits && header;
    const int32_t lockedWidth = direct ? header->biWidth : 0;
    const int32_t lockedHeight = direct ? QRVDIB::AbsHeight(*header) : 0;
    auto reveal = [&](int32_t x, int32_t y) {
        if (!direct) {
            if (m_Direction == 0)
                mask->SetMaskPixel(x, y);
            else
                mask->ClearMaskPixel(x, y);
            return;
        }
        // Pixels of the edge tiles beyond the mask are clipped, as a fill there would be.
        const int32_t column = x - locked.left, row = y - locked.top;
        if (column < 0 || row < 0 || column >= lockedWidth || row >= lockedHeight)
            return;
        // The leftmost pixel is the top bit of its byte: column 10 is bit 0x20 of byte 1.
        uint8_t& byte = QRVDIB::RowAddress(*header, bits, row)[column >> 3];
        const uint8_t bit = uint8_t(0x80u >> (column & 7));
        byte = m_Direction == 0 ? uint8_t(byte | bit) : uint8_t(byte & ~bit);
    };
    for (int32_t pass = 0; pass < passes; ++pass) {
        size_t index = 0;
        for (int32_t top = rect.top; top < rect.bottom; top += kTile) {
            for (int32_t left = rect.left; left < rect.right; left += kTile, ++index) {
                int32_t& r = m_Tiles[index];
                // r = 200 is column 8, row 12 of the tile; the next pass takes (200 + 67) % 256 =
                // 11, which is column 11 of row 0.
                reveal(left + r % kTile, top + r / kTile);
                r = (r + kDissolveStride) % kDissolvePasses;
            }
        }
    }
    mask->UnlockBits(direct);
}

// Even passes draw every fourth column, odd passes every fourth row, each one further on.
void QRVPixelFX::GridPass(int32_t pass) {
    const QRVRect rect = GetRect();
    if (pass % 2 == 0) {
        // Pass 0 takes columns 0, 4, 8 and so on, pass 2 takes 1, 5, 9; by pass 6 the four offsets
        // have covered every column.
        for (int32_t x = rect.left + pass / 2; x < rect.right; x += kLineSpacing)
            RevealColumn(x);
    } else {
        for (int32_t y = rect.top + pass / 2; y < rect.bottom; y += kLineSpacing)
            RevealRow(y);
    }
}

// Every fourth column, then every fourth row, then the columns one further on, and so on.
void QRVPixelFX::SweepLine() {
    const QRVRect rect = GetRect();
    if (m_Vertical) {
        RevealColumn(rect.left + m_ColumnOffset);
        m_ColumnOffset += kLineSpacing;
        if (m_ColumnOffset >= m_Width) {
            m_Vertical = false;
            // The remainder tells which group has just ended: at a width of 10 the offsets run 0,
            // 4, 8, then 12 gives 1, where the next group of columns starts.
            m_ColumnOffset = m_ColumnOffset % kLineSpacing + 1;
        }
    } else {
        RevealRow(rect.top + m_RowOffset);
        m_RowOffset += kLineSpacing;
        if (m_RowOffset >= m_Height) {
            m_Vertical = true;
            m_RowOffset = m_RowOffset % kLineSpacing + 1;
        }
    }
}

void QRVPixelFX::RevealColumn(int32_t x) {
    const QRVRect rect = GetRect();
    RevealLine(QRVRect(x, rect.top, x + 1, rect.bottom));
}

void QRVPixelFX::RevealRow(int32_t y) {
    const QRVRect rect = GetRect();
    RevealLine(QRVRect(rect.left, y, rect.right, y + 1));
}

void QRVPixelFX::RevealLine(const QRVRect& line) {
    if (m_Modal) {
        PaintDirectly(line);
        return;
    }
    if (!m_Mask)
        return;
    QRVGraphicsContext* mask = m_Mask->GetContext();
    // A row of a picture one pixel wide also takes this branch, which covers the same single
    // pixel.
    if (line.GetWidth() == 1)
        mask->DrawLine(line.left, line.top, line.left, line.bottom);
    else
        mask->DrawLine(line.left, line.top, line.right, line.top);
}

// The old picture goes down first and whole, so that it shows wherever the mask is still clear.
void QRVPixelFX::Paint(const QRVRect& source, const QRVRect& dest) {
    DrawUnder(source, dest);
    DrawPicture(source, dest, m_Mask ? m_Mask->GetContext() : nullptr);
}
