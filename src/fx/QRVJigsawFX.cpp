/*
 * Reveals a picture in interlocking jigsaw pieces, one grid cell at a time. Prepare draws a knob
 * mask for each axis, mirrors it to get the matching hollow, and fills random bits that settle
 * which way each inner edge bulges. DrawCell has BuildPiece shape the piece in the shared scratch
 * mask, then either merges it into m_Mask and invalidates the area or, when modal, paints the
 * picture straight through it. Prepare must run before the first DrawCell; after Cleanup, DrawCell
 * does nothing.
 */
#include "fx/QRVBlockFX.h"
#include "fx/QRVMaskBitmap.h"
#include "platform/WinCrt.h"
#include "render/QRVClipSaver.h"
#include "render/QRVGraphicsContext.h"

namespace {

// Raster operations for combining masks: the first keeps the target only where the source is set,
// the second clears it there, the third adds the source to it.
constexpr DWORD kMaskAnd = 0x8800C6;
constexpr DWORD kMaskAndNot = 0x220326;
constexpr DWORD kMaskOr = 0xEE0086;
constexpr COLORREF kWhite = 0xFFFFFF;
// Four Bezier segments joined end to end: 3 * 4 + 1 points.
constexpr int32_t kKnobPoints = 13;

} // namespace

QRVJigsawFX::QRVJigsawFX(const QRVFXManager::FXParams& reference, QRVBitmapObjectSurface* target,
                         QRVObjectSurface* under, QRVDrawingSurface* owner)
    : QRVBlockFX(reference, target, under, owner) {}

QRVJigsawFX::~QRVJigsawFX() = default;

void QRVJigsawFX::Prepare() {
    QRVBlockFX::Prepare();
    m_Rect = GetRect();
    const int32_t columns = GetColumns(), rows = GetRows();
    // Rounded up to the widest cell: 100 pixels in 3 columns make cells of 33, 33 and 34, so the
    // width is 34 and its half 17.
    m_CellWidth = (m_Rect.GetWidth() + columns - 1) / columns;
    m_CellHeight = (m_Rect.GetHeight() + rows - 1) / rows;
    m_HalfWidth = (m_CellWidth + 1) / 2;
    m_HalfHeight = (m_CellHeight + 1) / 2;
    m_VerticalKnob = std::make_unique<QRVMaskBitmap>(m_CellWidth, m_CellHeight);
    m_HorizontalKnob = std::make_unique<QRVMaskBitmap>(m_CellWidth, m_CellHeight);
    m_Scratch = std::make_unique<QRVMaskBitmap>(2 * m_CellWidth, 2 * m_CellHeight);
    DrawKnobMask(*m_HorizontalKnob, true);
    DrawKnobMask(*m_VerticalKnob, false);
    m_HorizontalHollow = Mirrored(*m_HorizontalKnob, true);
    m_VerticalHollow = Mirrored(*m_VerticalKnob, false);
    // Two words a row: word 2 * y holds the edges between neighbours in row y, word 2 * y + 1
    // those between row y and the next. The bit number is the column.
    m_Bits.resize(size_t(2) * size_t(rows));
    for (uint32_t& word : m_Bits)
        word = uint32_t(crt_rand());
}

void QRVJigsawFX::Cleanup() {
    m_VerticalKnob.reset();
    m_HorizontalKnob.reset();
    m_VerticalHollow.reset();
    m_HorizontalHollow.reset();
    m_Scratch.reset();
    m_Bits.clear();
}

// Half a cell with a knob bulging past its centre line: the left half with the knob to the right
// (horizontal), or the top half with the knob below (vertical).
void QRVJigsawFX::DrawKnobMask(QRVMaskBitmap& mask, bool horizontal) {
    const int32_t cw = m_CellWidth, ch = m_CellHeight, hw = m_HalfWidth, hh = m_HalfHeight;
    QRVGraphicsContext* context = mask.GetContext();
    context->ClearMaskRect(QRVRect(0, 0, cw, ch));
    context->SetMaskPen(true, 1, PS_SOLID);
    context->SetMaskBrush(true);
    // Along the knob's axis in 1/200, across it in 1/120 of the cell.
    static constexpr int32_t kAlong[kKnobPoints] = {0, 85, 93, 114, 113, 137, 133, 137, 113, 114, 93, 85, 0};
    static constexpr int32_t kAcross[kKnobPoints] = {0, 22, 69, 39, 37, 30, 60, 30, 37, 39, 69, 22, 0};
    POINT curve[kKnobPoints];
    for (int32_t i = 0; i < kKnobPoints; ++i) {
        // The far side is measured back from the opposite edge: in a horizontal mask of 100 x 60,
        // point 3 falls at (57, 19) and its partner, point 9, at (57, 41).
        const bool farSide = i > 6;
        if (horizontal) {
            const int32_t across = i == 6 ? ch / 2 : ch * kAcross[i] / 120;
            curve[i] = POINT{cw * kAlong[i] / 200, farSide ? ch - across : across};
        } else {
            const int32_t across = i == 6 ? cw / 2 : cw * kAcross[i] / 120;
            curve[i] = POINT{farSide ? cw - across : across, ch * kAlong[i] / 200};
        }
    }
    if (horizontal) {
        // The end points are set exactly, so that the curve meets the frame drawn below. The flood
        // fill needs a closed outline and would leak through a gap.
        curve[0] = POINT{hw, 0};
        curve[kKnobPoints - 1] = POINT{hw, ch - 1};
    } else {
        curve[0] = POINT{0, hh};
        curve[kKnobPoints - 1] = POINT{cw - 1, hh};
    }
    context->DrawPolyBezier(curve, kKnobPoints);
    POINT frame[4];
    if (horizontal) {
        frame[0] = POINT{hw, ch - 1}, frame[1] = POINT{0, ch - 1}, frame[2] = POINT{0, 0},
        frame[3] = POINT{hw, 0};
    } else {
        frame[0] = POINT{cw - 1, hh}, frame[1] = POINT{cw - 1, 0}, frame[2] = POINT{0, 0},
        frame[3] = POINT{0, hh};
    }
    context->DrawPolyline(frame, 4);
    context->FloodFill(1, 1, kWhite);
}

// Column by column (or row by row), so that the mirror holds exactly the piece's pixels.
std::unique_ptr<QRVMaskBitmap> QRVJigsawFX::Mirrored(QRVMaskBitmap& mask, bool acrossColumns) {
    const int32_t cw = m_CellWidth, ch = m_CellHeight;
    auto mirrored = std::make_unique<QRVMaskBitmap>(cw, ch);
    QRVGraphicsContext* from = mask.GetContext();
    QRVGraphicsContext* to = mirrored->GetContext();
    const int32_t count = acrossColumns ? cw : ch;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t j = count - 1 - i;
        if (acrossColumns)
            from->BlitMask(*to, QRVRect(i, 0, i + 1, ch), QRVRect(j, 0, j + 1, ch), SRCCOPY);
        else
            from->BlitMask(*to, QRVRect(0, i, cw, i + 1), QRVRect(0, j, cw, j + 1), SRCCOPY);
    }
    return mirrored;
}

// The cell widened by half a cell on each side to make room for the knobs, so neighbouring pieces
// overlap and border pieces reach outside the picture. Multiplying before dividing spreads the
// remainder: with 100 pixels in 3 columns, column 1 runs from 33 to 66 and its piece from 16 to
// 83.
QRVRect QRVJigsawFX::GetPieceRect(int32_t column, int32_t row) const {
    const int64_t w = m_Rect.GetWidth(), h = m_Rect.GetHeight();
    const int32_t columns = GetColumns(), rows = GetRows();
    return QRVRect(int32_t(column * w / columns) + m_Rect.left - m_HalfWidth,
                   int32_t(row * h / rows) + m_Rect.top - m_HalfHeight,
                   int32_t((column + 1) * w / columns) + m_Rect.left + m_HalfWidth,
                   int32_t((row + 1) * h / rows) + m_Rect.top + m_HalfHeight);
}

// The generator gives 15 bits: a bit number of 15 or more is always clear.
bool QRVJigsawFX::EdgeBit(int32_t word, int32_t column) const {
    if (word < 0 || size_t(word) >= m_Bits.size())
        return false;
    return (m_Bits[size_t(word)] >> (column % 32)) & 1u;
}

// Starts from a full rectangle and from then on only takes pixels away, so the order in which the
// four edges are cut does not matter. Each knob or hollow is laid over a strip centred on its edge
// of the cell.
void QRVJigsawFX::BuildPiece(int32_t x, int32_t y) {
    const QRVRect piece = GetPieceRect(x, y);
    const int32_t pw = piece.GetWidth(), ph = piece.GetHeight();
    const int32_t cw = m_CellWidth, ch = m_CellHeight, hw = m_HalfWidth, hh = m_HalfHeight;
    const int32_t lastColumn = GetColumns() - 1, lastRow = GetRows() - 1;
    QRVGraphicsContext* scratch = m_Scratch->GetContext();
    scratch->SetOrigin(0, 0);
    scratch->MarkMaskRect(QRVRect(0, 0, pw, ph));
    scratch->SetMaskBrush(true);
    scratch->SetMaskPen(true, 1, PS_SOLID);
    // Corners that lie inside the grid belong to the neighbours.
    if (x != 0 && y != 0)
        scratch->ClearMaskRect(QRVRect(0, 0, hw, hh));
    if (x != lastColumn && y != 0)
        scratch->ClearMaskRect(QRVRect(pw - hw, 0, pw, hh));
    if (x != 0 && y != lastRow)
        scratch->ClearMaskRect(QRVRect(0, ph - hh, hw, ph));
    if (x != lastColumn && y != lastRow)
        scratch->ClearMaskRect(QRVRect(pw - hw, ph - hh, pw, ph));
    // Both cells of an edge read the same bit, so one's knob fills the other's hollow.
    const QRVRect whole(0, 0, cw, ch);
    QRVGraphicsContext* knob = m_HorizontalKnob->GetContext();
    QRVGraphicsContext* hollow = m_HorizontalHollow->GetContext();
    if (x != 0) {
        // Set means that the left neighbour's knob reaches in here and is cut out; clear means
        // that this piece bulges to the left.
        const bool set = EdgeBit(2 * y, x - 1);
        (set ? knob : hollow)
            ->BlitMask(*scratch, whole, QRVRect(0, hh, cw, ch + hh), set ? kMaskAndNot : kMaskAnd);
    }
    if (x != lastColumn) {
        // The bit the right neighbour reads for its left edge, with the opposite effect: set keeps
        // this piece's knob, clear cuts out the neighbour's bulge.
        const bool set = EdgeBit(2 * y, x);
        (set ? knob : hollow)
            ->BlitMask(*scratch, whole, QRVRect(pw - 2 * hw, hh, pw, ch + hh), set ? kMaskAnd : kMaskAndNot);
    }
    knob = m_VerticalKnob->GetContext();
    hollow = m_VerticalHollow->GetContext();
    if (y != 0) {
        // The lower edge of the row above: for y = 2 both rows read word 3.
        const bool set = EdgeBit(2 * y - 1, x);
        (set ? knob : hollow)
            ->BlitMask(*scratch, whole, QRVRect(hw, 0, cw + hw, ch), set ? kMaskAndNot : kMaskAnd);
    }
    if (y != lastRow) {
        const bool set = EdgeBit(2 * y + 1, x);
        (set ? knob : hollow)
            ->BlitMask(*scratch, whole, QRVRect(hw, ph - 2 * hh, cw + hw, ph), set ? kMaskAnd : kMaskAndNot);
    }
}

void QRVJigsawFX::DrawCell(int32_t x, int32_t y) {
    if (!m_Scratch)
        return;
    BuildPiece(x, y);
    const QRVRect piece = GetPieceRect(x, y);
    QRVGraphicsContext* scratch = m_Scratch->GetContext();
    if (!m_Modal) {
        // Both operations leave the mask alone where the piece is clear; a plain copy would wipe
        // out overlapping neighbours.
        if (m_Mask)
            scratch->BlitMask(*m_Mask->GetContext(), QRVRect(0, 0, piece.GetWidth(), piece.GetHeight()),
                              piece, m_Direction == 0 ? kMaskOr : kMaskAndNot);
        InvalidateOnParent(piece);
        return;
    }
    QRVGraphicsContext* owner = GetOwnerContext();
    if (!owner)
        return;
    QRVClipSaver keep(*owner);
    // Border pieces reach half a cell beyond the picture and must not paint there.
    owner->SetClipRect(m_Rect);
    // The scratch addressed in page coordinates for this copy.
    scratch->SetOrigin(piece.left, piece.top);
    DrawPicture(piece, piece, scratch);
    scratch->SetOrigin(0, 0);
}
