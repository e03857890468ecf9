// Page objects and an owner view for the surface tests: each object fills its rectangle with its colour
// and notes that it drew.
#pragma once

#include "model/QRVObject.h"
#include "model/QRVRecursiveObjectContainer.h"
#include "render/QRVDrawingSurface.h"
#include "render/QRVGraphicsContext.h"
#include "render/QRVSurfaceObject.h"
#include "render/QRVSurfaceOwner.h"

#include <string>
#include <vector>

namespace surfacetest {

// Lets surface tests see which objects are drawn, in what order, and which rectangles a surface is
// asked to paint. A Page holds ColourObjects, and an OwnerView hands the page and its own
// NotingSurface to the code under test. Every object appends its name to a list that the test
// supplies and that must outlive it, while the surface only collects rectangles and draws nothing.
class ColourObject : public QRVObject, public QRVSurfaceObject {
public:
    ColourObject(std::string name, const QRVRect& rect, COLORREF colour, bool opaque,
                 std::vector<std::string>* drawn)
        : QRVObject(QRVObjectCode(1, 91, 0).GetClassWord(), 1), m_name(std::move(name)), m_rect(rect),
          m_colour(colour), m_opaque(opaque), m_drawn(drawn) {}
    QRVObject* Clone() const override { return nullptr; }

    QRVRect GetCurrentRect() const override { return m_rect; }
    bool IsNotOpaque() const override { return !m_opaque; }
    bool IsVisible() const override { return true; }
    void Draw(const QRVRect& clip, QRVGraphicsContext& context) override {
        // Noted before the clip is tested, so the list shows every call to Draw, even one that
        // paints nothing.
        m_drawn->push_back(m_name);
        QRVRect area;
        if (!area.SetIntersection(clip, m_rect))
            return;
        context.SetSolidBrush(m_colour);
        // The pen takes the same colour as the brush, so the outline does not stand out from the
        // filled area.
        context.SetSolidPen(m_colour);
        context.DrawRectangle(area);
    }
    void PaintContent(QRVGraphicsContext& context, const QRVRect& clip) override { Draw(clip, context); }
    void ComposeSurface(QRVBitmapGraphicalObjectSurface&, QRVGraphicsContext&, const QRVRect&, const QRVRect&,
                        QRVGraphicsContext*, int32_t) override {}
    // Objects use the page's coordinates directly, so there is nothing to convert.
    QRVRect MapToParent(const QRVRect& rect) const override { return rect; }

private:
    std::string m_name;
    QRVRect m_rect;
    COLORREF m_colour;
    bool m_opaque;
    std::vector<std::string>* m_drawn;
};

// A surface that notes what it is asked to paint and what its children invalidate.
class NotingSurface : public QRVDrawingSurface {
public:
    QRVGraphicsContext* GetContext() override { return nullptr; }
    int32_t GetDepth() override { return 24; }
    void LockBits(uint8_t**, uint8_t**, BITMAPINFOHEADER**, QRVRect&) override {}
    void UnlockBits(bool) override {}
    QRVRect ScrollRect(const QRVRect& rect, int32_t, int32_t) override { return rect; }
    // Rectangles are kept in the order they arrive, without merging or removing duplicates.
    void PaintRect(const QRVRect& rect) override { m_painted.push_back(rect); }

    std::vector<QRVRect> m_painted;
};

class Page : public QRVRecursiveObjectContainer {
public:
    // The page owns its children, so they must be created with new. Each one is taken out before
    // it is deleted; this also lowers the count, which ends the loop.
    ~Page() override {
        while (GetChildCount() > 0) {
            QRVRecursiveObjectContainer* child = GetChildAt(0);
            RemoveChild(child, false);
            delete child;
        }
    }
    // Each new object goes on top.
    void Add(QRVObject* object) { InsertAfter(object, nullptr); }
};

class OwnerView : public QRVSurfaceOwner {
public:
    QRVRecursiveObjectContainer* GetShownContainer() override { return m_page; }
    QRVDrawingSurface* GetViewSurface() override { return &m_surface; }
    QRVGraphicsContext* GetWindowContext() override { return nullptr; }
    int32_t GetViewDepth() override { return 24; }
    bool UsesDibSurfaces() override { return m_dib; }
    bool UsesMaskSurfaces() override { return false; }

    // Set by the test and not owned; it stays null until then.
    Page* m_page = nullptr;
    // Tests can switch this to choose whether the owner asks for DIB surfaces.
    bool m_dib = true;
    NotingSurface m_surface;
};

} // namespace surfacetest
