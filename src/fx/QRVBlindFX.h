// Blind: the new picture opened in parallel strips, each growing from one edge, from its middle or from
// both edges, with the picture standing still or moving in with the edge.
#pragma once

#include "fx/QRVFXPropertiesOf.h"
#include "fx/QRVTimedFX.h"

#include <tuple>

class QRVBlindFX : public QRVTimedFX {
public:
    enum Style : uint8_t { kFromStart = 0, kFromEnd = 1, kFromMiddle = 2, kFromBothEdges = 3 };

    class BlindFXProperties : public QRVFXPropertiesOf<BlindFXProperties, 8> {
    public:
        using QRVFXPropertiesOf::QRVFXPropertiesOf;
        void ReadFields(QRVCompiledFile& file);
        auto Fields() const { return std::tie(m_Count, m_Style, m_Duration, m_Stationary, m_Vertical); }

        int16_t m_Count = 4;
        uint8_t m_Style = kFromStart;
        int16_t m_Duration = 500;
        uint8_t m_Stationary = 1;
        uint8_t m_Vertical = 1;
    };

    // One strip at the current width: where it lies and how far the picture in it is moved.
    struct Strip {
        QRVRect rect;
        int32_t offset;
    };

    QRVBlindFX(const QRVFXManager::FXParams& reference, QRVBitmapObjectSurface* target,
               QRVObjectSurface* under, QRVDrawingSurface* owner);

    void Prepare() override;
    int32_t GetTotalSteps() override { return m_StripSize; }
    int32_t GetStepIncrement() override { return m_StripSize / 100 + 1; }
    void DrawStep(int32_t step) override;
    void Paint(const QRVRect& source, const QRVRect& dest) override;

    int32_t GetStripCount() const;
    Strip GetStrip(int32_t index) const;

private:
    int32_t m_Count;
    uint8_t m_Style;
    bool m_Stationary;
    bool m_Vertical;
    QRVRect m_Rect;
    int32_t m_Width = 0;
    int32_t m_StripSize = 0;
};
