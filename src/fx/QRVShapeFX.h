// Shape and Zoom: the new picture revealed through growing circles, polygons or stars, one per tile of a
// grid and optionally turning; or grown out of an anchor point, shrunk or magnified.
#pragma once

#include "fx/QRVFXPropertiesOf.h"
#include "fx/QRVTimedFX.h"

#include <memory>
#include <tuple>
#include <vector>

class QRVShapeFX : public QRVTimedFX {
public:
    enum Shape : uint8_t { kCircle = 0, kPolygon = 1, kStar = 2 };
    static constexpr int32_t kStepsPerPixel = 5;

    class ShapeFXProperties : public QRVFXPropertiesOf<ShapeFXProperties, 29> {
    public:
        using QRVFXPropertiesOf::QRVFXPropertiesOf;
        // Every field may be missing, each with a value of its own for a record that ends before it.
        void ReadFields(QRVCompiledFile& file);
        auto Fields() const {
            return std::tie(m_Shape, m_PointRatio, m_Points, m_Columns, m_Rows, m_Rotation, m_Duration);
        }

        uint8_t m_Shape = kCircle;
        int16_t m_PointRatio = 256;
        int16_t m_Points = 5;
        uint32_t m_Columns = 1;
        uint32_t m_Rows = 1;
        int32_t m_Rotation = 0;
        uint32_t m_Duration = 500;
    };

    QRVShapeFX(const QRVFXManager::FXParams& reference, QRVBitmapObjectSurface* target,
               QRVObjectSurface* under, QRVDrawingSurface* owner);
    ~QRVShapeFX() override;

    void Prepare() override;
    int32_t GetTotalSteps() override;
    int32_t GetStepIncrement() override { return kStepsPerPixel; }
    void DrawStep(int32_t step) override;
    void Paint(const QRVRect& source, const QRVRect& dest) override;

    int32_t GetPoints() const { return m_Points; }
    int32_t GetColumns() const { return m_Columns; }
    int32_t GetRows() const { return m_Rows; }
    // The corners of the last polygon or star drawn in the first tile.
    const std::vector<POINT>& GetShapePoints() const { return m_PointArray; }
    const QRVRect& GetShapeBounds() const { return m_PreviousBounds; }
    QRVMaskBitmap* GetMask() const { return m_Mask.get(); }

private:
    void DrawShapes(int32_t step);
    QRVRect DrawCircles(const QRVRect& box);
    QRVRect DrawCorners(const QRVRect& box, int32_t angle, bool star);
    QRVRect OverAllTiles(const QRVRect& first) const;

    uint8_t m_Shape;
    int16_t m_PointRatio;
    int32_t m_Points;
    int32_t m_Columns;
    int32_t m_Rows;
    int32_t m_Rotation;
    std::unique_ptr<QRVMaskBitmap> m_Mask;
    int32_t m_Total = 0;
    int32_t m_TileWidth = 0;
    int32_t m_TileHeight = 0;
    std::vector<POINT> m_PointArray;
    QRVRect m_PreviousBounds;
    // The size and angle of the shapes last drawn since Prepare: a step that grows them by less than a
    // pixel or turns them by less than a degree would draw the same mask again.
    bool m_ShapesDrawn = false;
    int32_t m_DrawnWidth = 0, m_DrawnHeight = 0, m_DrawnAngle = 0;
};

class QRVZoomFX : public QRVTimedFX {
public:
    enum Anchor : uint8_t {
        kVerticalMask = 0x3,
        kMiddle = 0x1,
        kBottom = 0x2,
        kHorizontalMask = 0xC,
        kCentre = 0x4,
        kRight = 0x8,
        kMagnify = 0x10,
    };

    class ZoomFXProperties : public QRVFXPropertiesOf<ZoomFXProperties, 28> {
    public:
        using QRVFXPropertiesOf::QRVFXPropertiesOf;
        void ReadFields(QRVCompiledFile& file);
        auto Fields() const { return std::tie(m_Duration, m_Anchor); }

        uint32_t m_Duration = 500;
        uint8_t m_Anchor = kCentre | kMiddle;
    };

    QRVZoomFX(const QRVFXManager::FXParams& reference, QRVBitmapObjectSurface* target,
              QRVObjectSurface* under, QRVDrawingSurface* owner);

    void Prepare() override;
    int32_t GetTotalSteps() override { return m_Total; }
    int32_t GetStepIncrement() override { return QRVShapeFX::kStepsPerPixel; }
    void DrawStep(int32_t step) override;
    void Paint(const QRVRect& source, const QRVRect& dest) override;

    // The rect the whole picture is shrunk into at a step, or the part magnified to fill the effect rect.
    QRVRect GetZoomRect(int32_t step) const;
    // From the effect rect into the zoomed rect when magnifying, else from the zoomed rect back.
    QRVRect MapRect(const QRVRect& rect, int32_t step) const;

private:
    uint8_t m_Anchor;
    int32_t m_Total = 0;
    int32_t m_LastStep = 0;
    QRVRect m_PreviousRect;
    // Whether a step has been drawn since Prepare; a later step of the same zoomed rect shows nothing new.
    bool m_StepDrawn = false;
};
