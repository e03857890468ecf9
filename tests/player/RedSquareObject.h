// A page object for view tests: it fills the top-left 100 x 100 pixels of the page red.
#pragma once

#include "model/QRVObject.h"
#include "platform/WinGdi.h"
#include "render/QRVGraphicsContext.h"
#include "render/QRVSurfaceObject.h"

namespace pagetest {

// Joins the model side and the drawing side in one object, which is why tests can cast a page's
// child to QRVObject.
class RedSquareObject : public QRVObject, public QRVSurfaceObject {
public:
    // Registered by each test program as the class (1,92).
    static constexpr int16_t kKind = 92;
    RedSquareObject(uint32_t classWord, int32_t number) : QRVObject(classWord, number) {}
    QRVObject* Clone() const override { return new RedSquareObject(*this); }
    QRVRect GetCurrentRect() const override { return {0, 0, 100, 100}; }
    bool IsNotOpaque() const override { return false; }
    bool IsVisible() const override { return true; }
    // Paints only the part inside the clip: a clip of 50,50 to 200,200 fills 50,50 to 100,100, and
    // one that misses the square draws nothing.
    void Draw(const QRVRect& clip, QRVGraphicsContext& context) override {
        QRVRect area;
        if (!area.SetIntersection(clip, GetCurrentRect()))
            return;
        context.SetSolidBrush(RGB(255, 0, 0));
        // The pen draws the rectangle's outline, so it needs the same red as the brush.
        context.SetSolidPen(RGB(255, 0, 0));
        context.DrawRectangle(area);
    }
    void PaintContent(QRVGraphicsContext& context, const QRVRect& clip) override { Draw(clip, context); }
    void ComposeSurface(QRVBitmapGraphicalObjectSurface&, QRVGraphicsContext&, const QRVRect&, const QRVRect&,
                        QRVGraphicsContext*, int32_t) override {}
    // The square's coordinates are already those of its parent.
    QRVRect MapToParent(const QRVRect& rect) const override { return rect; }
};

} // namespace pagetest
