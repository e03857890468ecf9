// Pixel: the new picture revealed in a dissolve of single pixels, along a widening grid of lines, or in a
// sweep of single lines.
#pragma once

#include "fx/QRVFXPropertiesOf.h"
#include "fx/QRVTimedFX.h"

#include <memory>
#include <tuple>
#include <vector>

// Prepare must come before DrawStep and, except for the sweep, before GetTotalSteps, because
// m_Limit is 0 until then.
class QRVPixelFX : public QRVTimedFX {
public:
    // The mode is read as a raw byte, so m_Mode can hold values beyond these three.
    enum Mode : uint8_t { kDissolve = 0, kGrid = 1, kSweep = 2 };
    static constexpr int32_t kTile = 16;
    static constexpr int32_t kSweepSteps = 256;

    class PixelFXProperties : public QRVFXPropertiesOf<PixelFXProperties, 11> {
    public:
        using QRVFXPropertiesOf::QRVFXPropertiesOf;
        void ReadFields(QRVCompiledFile& file);
        auto Fields() const { return std::tie(m_Duration, m_Mode); }

        uint32_t m_Duration = 500;
        uint8_t m_Mode = kDissolve;
    };

    QRVPixelFX(const QRVFXManager::FXParams& reference, QRVBitmapObjectSurface* target,
               QRVObjectSurface* under, QRVDrawingSurface* owner);
    ~QRVPixelFX() override;

    // The dissolve works only on the mask, which Prepare does not make for a modal run.
    bool CanRunModal(bool) override { return m_Mode != kDissolve; }
    void Prepare() override;
    // The sweep reports 256 steps whatever the picture's size, while m_Limit still bounds the
    // lines drawn.
    int32_t GetTotalSteps() override { return m_Mode == kSweep ? kSweepSteps : m_Limit; }
    void DrawStep(int32_t step) override;
    void Paint(const QRVRect& source, const QRVRect& dest) override;
    void Cleanup() override { m_Tiles.clear(); }

private:
    void DissolvePasses(int32_t passes);
    void GridPass(int32_t pass);
    void SweepLine();
    void RevealColumn(int32_t x);
    void RevealRow(int32_t y);
    void RevealLine(const QRVRect& line);

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint8_t m_Mode;
    // Passes or lines done so far; it does not go down until the next Prepare.
    int32_t m_Drawn = 0;
    int32_t m_Limit = 0;
    // For each tile, row by row, the number from 0 to 255 of the pixel it reveals next.
    std::vector<int32_t> m_Tiles;
    int32_t m_ColumnOffset = 0;
    int32_t m_RowOffset = 0;
    bool m_Vertical = true;
    std::unique_ptr<QRVMaskBitmap> m_Mask;
};
