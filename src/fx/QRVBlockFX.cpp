/*
 * Reveals a picture over a grid, one cell after another. Prepare fixes the grid, makes a mask
 * unless the effect is modal, and fills m_CellOrder by a zigzag, spiral or random walk. DrawStep
 * works through that list up to the step number and hands each cell to DrawCell, which paints it
 * directly or changes the mask and invalidates the cell. Paint then draws the picture through the
 * mask, so Prepare has to come before any step.
 */
#include "fx/QRVBlockFX.h"

#include "fx/QRVMaskBitmap.h"
#include "platform/WinCrt.h"
#include "render/QRVGraphicsContext.h"

#include <algorithm>

QRV_REGISTER_FX_PROPERTIES(QRVBlockFX::BlockFXProperties)

namespace {

// The (A, B) pair of the zigzag orders 0 to 7: the way the walk moves on at an edge of the grid.
constexpr int32_t kEdgeStep[8][2] = {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}};

// Counts of the cells not yet taken, so that the r-th of them is found without walking them all.
class UntakenCells {
public:
    // Builds a Fenwick tree, in which entry i counts the untaken cells of a block that ends at i
    // and is as long as the lowest set bit of i. Passing each entry on to its parent needs just
    // one pass: six cells give 1, 2, 1, 4, 1, 2.
    explicit UntakenCells(int32_t count) : m_Tree(size_t(count) + 1, 0) {
        for (int32_t i = 1; i <= count; ++i) {
            m_Tree[size_t(i)] += 1;
            const size_t parent = size_t(i) + size_t(i & -i);
            if (parent < m_Tree.size())
                m_Tree[parent] += m_Tree[size_t(i)];
        }
        // Finds the largest power of two within the count, the first stride of Take: 4 for six
        // cells.
        for (m_Top = 1; m_Top * 2 <= count; m_Top *= 2) {
        }
    }
    // The index of the r-th untaken cell (from 0), taken from now on.
    int32_t Take(int32_t r) {
        // Skips whole blocks as long as they hold no more than r untaken cells. With six fresh
        // cells and r = 4, the block of 4 is skipped and r drops to 0; entries 6 and 5 hold too
        // many, so the index is 4. The caller must keep r below the number of cells left.
        int32_t position = 0;
        for (int32_t step = m_Top; step > 0; step /= 2) {
            const int32_t next = position + step;
            if (size_t(next) < m_Tree.size() && m_Tree[size_t(next)] <= r) {
                position = next;
                r -= m_Tree[size_t(next)];
            }
        }
        // Adding the lowest set bit visits just the blocks that contain this cell, so later
        // searches pass over it.
        for (size_t i = size_t(position) + 1; i < m_Tree.size(); i += i & (~i + 1))
            m_Tree[i] -= 1;
        return position;
    }

private:
    std::vector<int32_t> m_Tree;
    int32_t m_Top = 1;
};

} // namespace

void QRVBlockFX::BlockFXProperties::ReadFields(QRVCompiledFile& file) {
    m_Columns = ReadUInt32(file);
    m_Rows = ReadUInt32(file);
    m_Duration = ReadUInt32(file);
    m_Order = ReadUInt8(file);
}

QRVBlockFX::QRVBlockFX(const QRVFXManager::FXParams& reference, QRVBitmapObjectSurface* target,
                       QRVObjectSurface* under, QRVDrawingSurface* owner)
    : QRVTimedFX(target, under, owner) {
    const BlockFXProperties properties = PropertiesOf<BlockFXProperties>(reference);
    m_Duration = properties.m_Duration;
    m_WantedColumns = properties.m_Columns;
    m_WantedRows = properties.m_Rows;
    // A stored order above 10 counts as random.
    m_Order = std::min(properties.m_Order, kRandom);
}

QRVBlockFX::~QRVBlockFX() = default;

void QRVBlockFX::Prepare() {
    const QRVRect rect = GetRect();
    // At least one cell, and no cell narrower than a pixel.
    m_Columns = int32_t(std::clamp<uint32_t>(m_WantedColumns, 1, uint32_t(rect.GetWidth())));
    m_Rows = int32_t(std::clamp<uint32_t>(m_WantedRows, 1, uint32_t(rect.GetHeight())));
    // A modal effect paints its cells directly in DrawCell and needs no new mask.
    if (!m_Modal)
        m_Mask = MakeMask();
    m_CellsDrawn = 0;
    m_TotalCells = m_Columns * m_Rows;
    OrderCells();
}

void QRVBlockFX::OrderCells() {
    m_CellOrder.clear();
    m_CellOrder.reserve(size_t(m_TotalCells));
    if (m_Order < kInwardSpiral)
        OrderZigzag();
    else if (m_Order < kRandom)
        OrderSpiral();
    else
        OrderRandomly();
}

// Rows, columns or diagonals from a corner, each walked the other way from the last.
void QRVBlockFX::OrderZigzag() {
    // The walk moves at right angles to the edge step. Order 0 has the edge step (0, 1) and so
    // begins at the top right going left; with three columns it takes (2,0), (1,0), (0,0), then
    // (0,1), (1,1), (2,1).
    const int32_t a = kEdgeStep[m_Order][0], b = kEdgeStep[m_Order][1];
    int32_t dx = -b, dy = a;
    int32_t x = (a == 1 || (a == 0 && b == -1)) ? 0 : m_Columns - 1;
    int32_t y = (b == 1 || (b == 0 && a == 1)) ? 0 : m_Rows - 1;
    const bool diagonal = m_Order % 2 == 1;
    while (int32_t(m_CellOrder.size()) < m_TotalCells) {
        m_CellOrder.push_back(Cell{x, y});
        int32_t nx = x + dx, ny = y + dy;
        if (!diagonal) {
            if (!Inside(nx, ny)) {
                nx = x + a, ny = y + b;
                dx = -dx, dy = -dy;
            }
        } else {
            // A diagonal that leaves the grid is brought back and moved along the edge it crossed,
            // or along the other edge if it is in a corner. In a 3 by 3 grid order 1 goes (2,0),
            // (1,0), (2,1), (2,2), (1,1), (0,0), (0,1), (1,2), (0,2).
            if (nx < 0 || nx >= m_Columns) {
                nx -= dx;
                ny += b - dy;
                if (ny < 0 || ny >= m_Rows)
                    nx += a, ny -= b;
                dx = -dx, dy = -dy;
            }
            if (ny < 0 || ny >= m_Rows) {
                nx += a - dx;
                ny -= dy;
                if (nx < 0 || nx >= m_Columns)
                    nx -= a, ny += b;
                dx = -dx, dy = -dy;
            }
        }
        // Keeps the position inside the grid when no neighbour is left, as after the last cell.
        if (!Inside(nx, ny))
            nx = 0, ny = 0;
        x = nx, y = ny;
    }
}

// Down the left column, along the bottom, up the right, back along the top, and on inwards; order 9
// walks the same cells backwards.
void QRVBlockFX::OrderSpiral() {
    // The left limit starts at 1 because the first run down already takes column 0. Each limit
    // moves inwards once its side is done, so the next round stops one cell earlier.
    int32_t left = 1, right = m_Columns - 1, top = 0, bottom = m_Rows - 1;
    int32_t x = 0, y = 0, dx = 0, dy = 1;
    while (int32_t(m_CellOrder.size()) < m_TotalCells) {
        m_CellOrder.push_back(Cell{x, y});
        bool turn = false;
        if (dx < 0 && x == left)
            ++left, turn = true;
        else if (dx > 0 && x == right)
            --right, turn = true;
        else if (dy < 0 && y == top)
            ++top, turn = true;
        else if (dy > 0 && y == bottom)
            --bottom, turn = true;
        if (turn) {
            // A quarter turn: down (0, 1) becomes right (1, 0), then up (0, -1), then left.
            const int32_t turned = dy;
            dy = -dx;
            dx = turned;
        }
        x += dx, y += dy;
    }
    if (m_Order == kOutwardSpiral)
        std::reverse(m_CellOrder.begin(), m_CellOrder.end());
}

// Each next cell is the r-th of those left, in row-major order.
void QRVBlockFX::OrderRandomly() {
    UntakenCells untaken(m_TotalCells);
    for (int32_t left = m_TotalCells; left > 0; --left) {
        // The remainder stays below the number of cells left, as Take requires. In a grid of 10
        // columns index 13 is column 3, row 1.
        const int32_t index = untaken.Take(crt_rand() % left);
        m_CellOrder.push_back(Cell{index % m_Columns, index / m_Columns});
    }
}

void QRVBlockFX::DrawStep(int32_t step) {
    // Catches up with all cells below the step, so steps that were jumped over leave no holes.
    while (m_CellsDrawn < m_TotalCells && m_CellsDrawn < step) {
        const Cell cell = m_CellOrder[size_t(m_CellsDrawn)];
        ++m_CellsDrawn;
        DrawCell(cell.column, cell.row);
    }
}

QRVRect QRVBlockFX::GetCellRect(int32_t column, int32_t row) const {
    const QRVRect rect = GetRect();
    const int64_t w = rect.GetWidth(), h = rect.GetHeight();
    // Neighbours compute their shared edge by the same formula, so uneven sizes leave no gaps: 103
    // pixels in 10 columns put column 0 at 0 to 10 and column 9 at 92 to 103. The products are 64
    // bits wide to avoid overflow.
    return QRVRect(rect.left + int32_t(column * w / m_Columns), rect.top + int32_t(row * h / m_Rows),
                   rect.left + int32_t((column + 1) * w / m_Columns),
                   rect.top + int32_t((row + 1) * h / m_Rows));
}

void QRVBlockFX::DrawCell(int32_t column, int32_t row) {
    const QRVRect cell = GetCellRect(column, row);
    if (m_Modal) {
        PaintDirectly(cell);
        return;
    }
    if (m_Mask) {
        // Direction 0 adds the cell to the visible part of the picture; otherwise the cell is
        // taken away again. The mask changes before the invalidation, so a repaint finds the new
        // state.
        if (m_Direction == 0)
            m_Mask->GetContext()->MarkMaskRect(cell);
        else
            m_Mask->GetContext()->ClearMaskRect(cell);
    }
    InvalidateOnParent(cell);
}

void QRVBlockFX::Paint(const QRVRect& source, const QRVRect& dest) {
    DrawUnder(source, dest);
    DrawPicture(source, dest, m_Mask ? m_Mask->GetContext() : nullptr);
}
