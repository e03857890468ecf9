// Fade: the new picture blended over the old one in a number of steps, or the old one turning into a
// colour from which the new one emerges.
#pragma once

#include "fx/QRVFXPropertiesOf.h"
#include "fx/QRVTimedFX.h"

#include <tuple>

class QRVFadeFX : public QRVTimedFX {
public:
    static constexpr COLORREF kCrossFade = 0xFFFFFFFFu;

    class FadeFXProperties : public QRVFXPropertiesOf<FadeFXProperties, 10> {
    public:
        using QRVFXPropertiesOf::QRVFXPropertiesOf;
        // Duration and steps are required; a record without the colour cross-fades.
        void ReadFields(QRVCompiledFile& file);
        auto Fields() const { return std::tie(m_Duration, m_Steps, m_Colour); }

        int16_t m_Duration = 500;
        int16_t m_Steps = 8;
        COLORREF m_Colour = kCrossFade;
    };

    QRVFadeFX(const QRVFXManager::FXParams& reference, QRVBitmapObjectSurface* target,
              QRVObjectSurface* under, QRVDrawingSurface* owner);

    bool CanRunModal(bool) override { return false; }
    void Prepare() override { m_Step = 0; }
    int32_t GetTotalSteps() override { return m_Steps; }
    int32_t GetStepIncrement() override { return m_Steps / 100 + 1; }
    void DrawStep(int32_t step) override;
    void Paint(const QRVRect& source, const QRVRect& dest) override;

private:
    void PaintCrossFade(const QRVRect& source, const QRVRect& dest, int32_t b);
    void PaintThroughColour(const QRVRect& source, const QRVRect& dest, int32_t b);

    int32_t m_Steps;
    COLORREF m_Colour;
    int32_t m_Step = 0;
};
