// Fixtures of the effect tests: a picture surface whose every pixel tells where it lies, an owner that
// shows the old picture on a canvas and notes what it is asked, and effects made from references.
#pragma once

#include "fx/QRVFXManager.h"
#include "fx/QRVPlayerFXManager.h"
#include "fx/QRVTimedFX.h"
#include "model/QRVPlayerPublication.h"
#include "render/QRVBitmapObjectSurface.h"
#include "render/QRVDrawingSurface.h"
#include "render/RenderTestUtil.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fxtest {

constexpr COLORREF kOld = RGB(0, 0, 255);

// The new picture's pixel at (x, y): red and green tell the column and row, blue is 128.
inline COLORREF PictureAt(int x, int y) {
    return RGB(x % 256, y % 256, 128);
}

// A surface that holds the picture and paints nothing of its own.
class PictureSurface : public QRVBitmapObjectSurface {
public:
    PictureSurface(const QRVRect& bounds, QRVDrawingSurface* parent)
        : QRVBitmapObjectSurface(bounds, false, true, nullptr, parent) {
        QRVGraphicsContext* context = GetContext();
        for (int y = bounds.top; y < bounds.bottom; ++y) {
            for (int x = bounds.left; x < bounds.right; ++x) {
                context->SetSolidBrush(PictureAt(x, y));
                context->SetSolidPen(PictureAt(x, y));
                context->DrawRectangle(QRVRect(x, y, x + 1, y + 1));
            }
        }
        ReleaseContext();
    }
    void PaintRect(const QRVRect&) override {}
};

// The owner: a canvas in page coordinates showing the old picture; it notes its dirty rectangles and
// the scrolls it is asked for.
class CanvasOwner : public QRVDrawingSurface {
public:
    CanvasOwner(int width, int height) : canvas(width, height) {
        m_bounds = QRVRect(0, 0, width, height);
        canvas.Fill(kOld);
    }
    QRVGraphicsContext* GetContext() override { return canvas.gc.get(); }
    int32_t GetDepth() override { return 24; }
    void LockBits(uint8_t** bits, uint8_t** maskBits, BITMAPINFOHEADER** header, QRVRect& rect) override {
        canvas.LockBits(bits, maskBits, header, rect);
    }
    void UnlockBits(bool) override {}
    QRVRect ScrollRect(const QRVRect& rect, int32_t dx, int32_t dy) override {
        scrolls.push_back(POINT{dx, dy});
        return rect;
    }
    void PaintRect(const QRVRect&) override {}
    void AddDirtyRect(const QRVRect& rect) override {
        dirty.push_back(rect);
        QRVDrawingSurface::AddDirtyRect(rect);
    }

    KCanvas canvas;
    std::vector<QRVRect> dirty;
    std::vector<POINT> scrolls;
};

// What a pixel of the owner shows: 'n' the new picture in place, 'o' the old one, '?' anything else.
inline char Seen(CanvasOwner& owner, int x, int y) {
    const COLORREF shown = owner.canvas.At(x, y);
    if (shown == PictureAt(x, y))
        return 'n';
    return shown == kOld ? 'o' : '?';
}

// The application of the effect tests; the publication, when set, answers whether Escape and the close
// box end the run.
class BenchPlayer : public KTestPlayer {
public:
    QRVPlayerPublication* GetPublication() override { return publication; }
    QRVPlayerPublication* publication = nullptr;
};

// One effect on a w x h picture at the page's top-left, over an owner of the same size.
class EffectBench {
public:
    EffectBench(int width, int height) : owner(width, height), target(QRVRect(0, 0, width, height), &owner) {}

    // Makes the named effect from the record (or without one) and starts it in the direction.
    QRVTimedFX& Start(const std::string& name, QRVFXManager::FXProperties* properties,
                      int32_t direction = 0) {
        QRVFXManager::FXParams reference;
        reference.Set(name.c_str(), properties);
        effect.reset(static_cast<QRVTimedFX*>(manager.CreateEffect(reference, &target, nullptr, &owner)));
        EXPECT_NE(effect, nullptr) << name;
        effect->Start(direction);
        return *effect;
    }
    // Draws the step and paints the whole effect rect over the old picture.
    void Show(int32_t step) {
        owner.canvas.Fill(kOld);
        effect->DrawStep(step);
        const QRVRect rect = effect->GetRect();
        effect->Paint(rect, rect);
    }
    // Counts of the pixels showing the new picture, the old one and neither.
    struct Counts {
        int fresh = 0, old = 0, other = 0;
    };
    Counts Count() {
        Counts counts;
        for (int y = 0; y < owner.canvas.height; ++y)
            for (int x = 0; x < owner.canvas.width; ++x) {
                const char seen = Seen(owner, x, y);
                (seen == 'n' ? counts.fresh : seen == 'o' ? counts.old : counts.other) += 1;
            }
        return counts;
    }
    std::string Row(int y) {
        std::string row;
        for (int x = 0; x < owner.canvas.width; ++x)
            row += Seen(owner, x, y);
        return row;
    }

    KHeadlessHarness harness;
    BenchPlayer app;
    QRVPlayerFXManager manager;
    CanvasOwner owner;
    PictureSurface target;
    std::unique_ptr<QRVTimedFX> effect;
};

} // namespace fxtest
