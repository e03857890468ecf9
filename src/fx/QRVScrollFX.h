// Scroll and Slide: the new picture moved into the effect rect along a direction vector, or uncovered in
// place behind a moving edge (the wipe); the Slide also moves the old picture out.
#pragma once

#include "fx/QRVFXPropertiesOf.h"
#include "fx/QRVTimedFX.h"

#include <tuple>

// The shift of the picture for the remaining distance r of a total, on each axis a whole edge length per
// unit of the direction vector, held to the int range.
POINT QRVDirectionShift(int32_t width, int32_t height, int32_t dx, int32_t dy, int32_t r, int32_t total);
// The bounding rect of two rects, an empty one left out.
QRVRect QRVBoundingRect(const QRVRect& a, const QRVRect& b);

class QRVScrollFX : public QRVTimedFX {
public:
    class ScrollFXProperties : public QRVFXPropertiesOf<ScrollFXProperties, 9> {
    public:
        using QRVFXPropertiesOf::QRVFXPropertiesOf;
        void ReadFields(QRVCompiledFile& file);
        auto Fields() const { return std::tie(m_Dx, m_Dy, m_Duration, m_Wipe); }

        int32_t m_Dx = 0;
        int32_t m_Dy = 0;
        uint32_t m_Duration = 500;
        int16_t m_Wipe = 1;
    };

    QRVScrollFX(const QRVFXManager::FXParams& reference, QRVBitmapObjectSurface* target,
                QRVObjectSurface* under, QRVDrawingSurface* owner);

    // Only a page transition over the whole view runs modally.
    bool CanRunModal(bool wholeView) override { return wholeView; }
    void Prepare() override;
    int32_t GetTotalSteps() override { return m_Total; }
    int32_t GetStepIncrement() override { return m_Total / 30 + 1; }
    void DrawStep(int32_t step) override;
    void Paint(const QRVRect& source, const QRVRect& dest) override;

    const QRVRect& GetRevealedRect() const { return m_Revealed; }
    POINT GetPictureOffset() const { return m_Offset; }

private:
    int32_t m_Dx;
    int32_t m_Dy;
    bool m_Wipe;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Total = 0;
    QRVRect m_Revealed;
    POINT m_Offset{0, 0};
};

class QRVSlideFX : public QRVTimedFX {
public:
    class SlideFXProperties : public QRVFXPropertiesOf<SlideFXProperties, 27> {
    public:
        using QRVFXPropertiesOf::QRVFXPropertiesOf;
        void ReadFields(QRVCompiledFile& file);
        auto Fields() const { return std::tie(m_Dx, m_Dy, m_Duration); }

        int32_t m_Dx = 0;
        int32_t m_Dy = 0;
        uint32_t m_Duration = 500;
    };

    QRVSlideFX(const QRVFXManager::FXParams& reference, QRVBitmapObjectSurface* target,
               QRVObjectSurface* under, QRVDrawingSurface* owner);

    // On a view it moves the old content by the window's own scrolling, step by step.
    bool CanRunModal(bool) override { return false; }
    void Prepare() override;
    int32_t GetTotalSteps() override { return m_Total; }
    int32_t GetStepIncrement() override { return m_Total / 30 + 1; }
    void DrawStep(int32_t step) override;
    void Paint(const QRVRect& source, const QRVRect& dest) override;

    POINT GetPictureOffset() const { return m_Offset; }
    POINT GetUnderOffset() const { return m_UnderOffset; }

private:
    POINT UnderOffsetFor(const POINT& offset) const;

    int32_t m_Dx;
    int32_t m_Dy;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Total = 0;
    POINT m_Offset{0, 0};
    POINT m_UnderOffset{0, 0};
};
