// The page object that frames its rectangle: a plain or rounded outline, three bands, a graded edge, an
// ellipse, a picture used as a frame, or a raised or sunken bevel; its children draw inside it. Rounded,
// elliptic and picture borders cut the object's mask to their shape.
#pragma once

#include "objects/QRVBackground.h"
#include "objects/QRVGraphicalObject.h"
#include "objects/QRVPlayerObject.h"

#include <cstdint>
#include <memory>

class QRVMaskBitmap;

enum QRVBorderKind : int32_t {
    kBorderNone = 0,
    kBorderLine = 1,
    kBorderBands = 2,
    kBorderGraded = 3,
    kBorderEllipse = 4,
    kBorderPicture = 5,
    kBorderBevelRaised = 100,
    kBorderBevelSunken = 101
};

class QRVBorder : public QRVGraphicalObject {
public:
    static constexpr int16_t kKind = 9;

    class QRVBorderProperties : public QRVGraphicalObject::QRVGraphicalObjectProperties {
    public:
        QRVBorderProperties() = default;
        QRVBorderProperties(const QRVBorderProperties& other);
        QRVBorderProperties& operator=(const QRVBorderProperties&) = delete;

        // After the graphical part; a record that ends early leaves the later fields at their short values.
        void Read(QRVCompiledFile& file) override;
        QRVObjectProperties* Clone() const override { return new QRVBorderProperties(*this); }
        void CopyFrom(const QRVObjectProperties& other) override;

        int32_t m_Kind = kBorderNone;
        int16_t m_Width = 1;
        int16_t m_Radius = 0;
        COLORREF m_Colour1 = 0xFFFFFF;
        COLORREF m_Colour2 = 0;
        int16_t m_BevelOpacity = kOpaque;
        QRVObjectCode m_Picture{-1, -1, 0};

    private:
        void CopyOwnFields(const QRVBorderProperties& source);
    };

    using QRVGraphicalObject::QRVGraphicalObject;
    QRVBorder(const QRVBorder& other) : QRVGraphicalObject(other) {}
    ~QRVBorder() override;

    void LeavePageInstance(bool active) override;
    void Paint(const QRVRect& clip, QRVGraphicsContext& context) override;
    bool HasNoPicture(bool withChildren) override {
        return QRVBackground::HasNoPictureOfKind(*this, GetBorderProperties().m_Kind, withChildren);
    }
    void UpdateFlags() override;

    void DrawBorder(const QRVRect& clip, QRVGraphicsContext& context);
    // The content rectangle: inside the line and clear of rounded corners or the ellipse.
    void GetInnerRect(QRVRect& rect);
    // The picture of the picture border, locked; null when the code names nothing loadable.
    void LoadPicture();

    QRVBorderProperties& GetBorderProperties();

private:
    void DrawLine(QRVGraphicsContext& context);
    void DrawBands(QRVGraphicsContext& context);
    void DrawGraded(QRVGraphicsContext& context);
    void DrawEllipse(QRVGraphicsContext& context);
    void DrawPicture(QRVGraphicsContext& context);
    void DrawBevel(QRVGraphicsContext& context, COLORREF topLeft, COLORREF bottomRight);
    void DeletePicture();

    QRVGfxImage* m_BorderPicture = nullptr;
};

// The stored class (1,9).
using QRVPlayerBorder = QRVPlayerObject<QRVBorder, QRVBorder::QRVBorderProperties>;
