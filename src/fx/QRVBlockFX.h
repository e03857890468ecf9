// Block: the effect rect divided into a grid of cells revealed one by one, in rows, columns or diagonals
// in a zigzag from any corner, in a spiral inwards or outwards, or at random.
#pragma once

#include "fx/QRVFXPropertiesOf.h"
#include "fx/QRVTimedFX.h"

#include <memory>
#include <tuple>
#include <vector>

class QRVBlockFX : public QRVTimedFX {
public:
    static constexpr uint8_t kInwardSpiral = 8;
    static constexpr uint8_t kOutwardSpiral = 9;
    static constexpr uint8_t kRandom = 10;

    class BlockFXProperties : public QRVFXPropertiesOf<BlockFXProperties, 7> {
    public:
        using QRVFXPropertiesOf::QRVFXPropertiesOf;
        void ReadFields(QRVCompiledFile& file);
        auto Fields() const { return std::tie(m_Columns, m_Rows, m_Duration, m_Order); }

        uint32_t m_Columns = 10;
        uint32_t m_Rows = 10;
        uint32_t m_Duration = 500;
        uint8_t m_Order = kRandom;
    };

    struct Cell {
        int32_t column;
        int32_t row;
        bool operator==(const Cell&) const = default;
    };

    QRVBlockFX(const QRVFXManager::FXParams& reference, QRVBitmapObjectSurface* target,
               QRVObjectSurface* under, QRVDrawingSurface* owner);
    ~QRVBlockFX() override;

    void Prepare() override;
    int32_t GetTotalSteps() override { return m_TotalCells; }
    void DrawStep(int32_t step) override;
    virtual void DrawCell(int32_t column, int32_t row);
    void Paint(const QRVRect& source, const QRVRect& dest) override;

    int32_t GetColumns() const { return m_Columns; }
    int32_t GetRows() const { return m_Rows; }
    // The cells in the order they are revealed.
    const std::vector<Cell>& GetCellOrder() const { return m_CellOrder; }
    QRVRect GetCellRect(int32_t column, int32_t row) const;

protected:
    std::unique_ptr<QRVMaskBitmap> m_Mask;

private:
    void OrderCells();
    void OrderZigzag();
    void OrderSpiral();
    void OrderRandomly();
    bool Inside(int32_t column, int32_t row) const {
        return column >= 0 && column < m_Columns && row >= 0 && row < m_Rows;
    }

    uint32_t m_WantedColumns;
    uint32_t m_WantedRows;
    int32_t m_Columns = 1;
    int32_t m_Rows = 1;
    uint8_t m_Order;
    int32_t m_CellsDrawn = 0;
    int32_t m_TotalCells = 0;
    std::vector<Cell> m_CellOrder;
};

// Jigsaw: the Block effect's cells as interlocking pieces, each edge's knob pointing one way or the other
// as a table of random bits decides.
class QRVJigsawFX : public QRVBlockFX {
public:
    QRVJigsawFX(const QRVFXManager::FXParams& reference, QRVBitmapObjectSurface* target,
                QRVObjectSurface* under, QRVDrawingSurface* owner);
    ~QRVJigsawFX() override;

    void Prepare() override;
    void DrawCell(int32_t column, int32_t row) override;
    void Cleanup() override;

    // Where the piece of a cell lies: the cell and half a cell round it.
    QRVRect GetPieceRect(int32_t column, int32_t row) const;
    // The piece's shape, built in the scratch mask at (0, 0).
    void BuildPiece(int32_t column, int32_t row);
    QRVMaskBitmap* GetScratch() const { return m_Scratch.get(); }

private:
    void DrawKnobMask(QRVMaskBitmap& mask, bool horizontal);
    std::unique_ptr<QRVMaskBitmap> Mirrored(QRVMaskBitmap& mask, bool acrossColumns);
    bool EdgeBit(int32_t word, int32_t column) const;

    std::vector<uint32_t> m_Bits;
    QRVRect m_Rect;
    int32_t m_CellWidth = 0;
    int32_t m_CellHeight = 0;
    int32_t m_HalfWidth = 0;
    int32_t m_HalfHeight = 0;
    std::unique_ptr<QRVMaskBitmap> m_VerticalKnob;
    std::unique_ptr<QRVMaskBitmap> m_HorizontalKnob;
    // The knobs turned the other way: the same pixels in the mirrored columns or rows.
    std::unique_ptr<QRVMaskBitmap> m_VerticalHollow;
    std::unique_ptr<QRVMaskBitmap> m_HorizontalHollow;
    std::unique_ptr<QRVMaskBitmap> m_Scratch;
};
