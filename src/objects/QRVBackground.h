// The page object that fills its rectangle with nothing, a solid colour or a two-colour gradient, then
// draws its children. Gradients are computed per pixel with error carry on 8- and 16-bit surfaces so that
// they do not band.
#pragma once

#include "objects/QRVGraphicalObject.h"
#include "objects/QRVPlayerObject.h"

#include <cstdint>

enum QRVBackgroundKind : int32_t { kBackgroundNone = 0, kBackgroundSolid = 1, kBackgroundGradient = 2 };
enum QRVBackgroundDirection : int32_t {
    kGradientTopToBottom = 0,
    kGradientLeftToRight = 1,
    kGradientFromTopLeft = 2,
    kGradientFromTopRight = 3
};

class QRVBackground : public QRVGraphicalObject {
public:
    static constexpr int16_t kKind = 0;

    class QRVBackgroundProperties : public QRVGraphicalObject::QRVGraphicalObjectProperties {
    public:
        QRVBackgroundProperties() = default;
        QRVBackgroundProperties(const QRVBackgroundProperties& other);
        QRVBackgroundProperties& operator=(const QRVBackgroundProperties&) = delete;

        // After the graphical part: the kind, the colours it uses and the direction of a gradient. A
        // record that ends early is a short record.
        void Read(QRVCompiledFile& file) override;
        QRVObjectProperties* Clone() const override { return new QRVBackgroundProperties(*this); }
        void CopyFrom(const QRVObjectProperties& other) override;

        int32_t m_Kind = kBackgroundNone;
        COLORREF m_Colour = 0xFFFFFF;
        COLORREF m_SecondColour = 0xFFFFFF;
        int32_t m_Direction = kGradientFromTopLeft;
    };

    using QRVGraphicalObject::QRVGraphicalObject;

    void Paint(const QRVRect& clip, QRVGraphicsContext& context) override;
    bool CanShareSurfaceDepth(int32_t) override { return true; }
    bool HasNoPicture(bool withChildren) override;
    void UpdateFlags() override;

    // Shared with the border: something to draw when the graphical test finds it or the kind is not 0.
    static bool HasNoPictureOfKind(QRVGraphicalObject& object, int32_t kind, bool withChildren);

    QRVBackgroundProperties& GetBackgroundProperties();
};

// The fill of the object rectangle, under the context's clip and within the paint rectangle.
void paintBackgroundFill(QRVGraphicsContext& context, int32_t kind, const QRVRect& object, const QRVRect& paint,
                         COLORREF colour, COLORREF secondColour, int32_t direction);
// Gradients computed per pixel: with noise into the application palette, and in 5-bit channels.
void paintGradient8Bit(QRVGraphicsContext& context, const QRVRect& object, COLORREF colour,
                       COLORREF secondColour, int32_t direction);
void paintGradient16Bit(QRVGraphicsContext& context, const QRVRect& object, COLORREF colour,
                        COLORREF secondColour, int32_t direction);

// The stored class (1,0).
using QRVPlayerBackground = QRVPlayerObject<QRVBackground, QRVBackground::QRVBackgroundProperties>;
