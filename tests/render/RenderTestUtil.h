// Fixtures of the drawing tests: an application that records error codes, and small DIB-section canvases
// with an optional coverage mask, drawn through a graphics context, whose pixels the tests read directly.
#pragma once

#include "player/QRVPlayer.h"
#include "render/QRVBitmapBackend.h"
#include "render/QRVDIB.h"
#include "render/QRVGraphicsContext.h"
#include "render/QRVPalette.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Gives drawing tests an application object and canvases without a window. KTestPlayer answers the
// player's questions with nulls and refusals, keeps reported errors in order and hands out a
// palette that the test owns. KSection pairs a DIB section with a DC, and KCanvas combines one for
// the picture and perhaps one for the mask with a graphics context that draws into them. Tests
// draw through gc and then read or set the memory through At, Index, Covered or the row strings.
class KTestPlayer : public QRVPlayer {
public:
    int RequestExit(QRVObjectAction&) override { return 0; }
    QRVCompiledFileOpener* GetCompiledFileOpener() override { return nullptr; }
    HINSTANCE GetInstanceHandle() override { return HINSTANCE(); }
    bool ConfirmInternetConnection() override { return false; }
    QRVPlayerPublication* GetPublication() override { return nullptr; }
    void ReportError(int32_t code) override { errors.push_back(code); }
    QRVPalette* GetPalette() override { return palette; }
    void SetMmx(int flag) { m_MmxFlag = flag; }

    std::vector<int32_t> errors;
    QRVPalette* palette = nullptr;
};

// A top-down DIB section in its own memory DC.
struct KSection {
    std::vector<uint8_t> info;
    HBITMAP bitmap;
    HDC dc;
    HGDIOBJ previous;
    uint8_t* bits = nullptr;

    KSection(int w, int h, int bpp, const RGBQUAD* colours, int colourCount) {
        // Room for 256 colours is reserved whatever the depth, so a palette of any size up to that
        // fits behind the header.
        info.assign(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
        auto* header = Header();
        header->biSize = 40;
        header->biWidth = w;
        // Negative, so row 0 is the top row.
        header->biHeight = -h;
        header->biPlanes = 1;
        header->biBitCount = WORD(bpp);
        if (colourCount)
            std::memcpy(reinterpret_cast<RGBQUAD*>(header + 1), colours, colourCount * sizeof(RGBQUAD));
        void* out = nullptr;
        dc = CreateCompatibleDC(HDC());
        bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &out,
                                  HANDLE(), 0);
        bits = static_cast<uint8_t*>(out);
        previous = SelectObject(dc, bitmap);
    }
    ~KSection() {
        // The bitmap must leave the DC before it can be deleted, so the object selected earlier
        // goes back first.
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    BITMAPINFOHEADER* Header() { return reinterpret_cast<BITMAPINFOHEADER*>(info.data()); }
    uint8_t* Pixel(int x, int y) {
        // Gives the byte that holds the pixel: at 24 bits x = 10 is byte 30, at 8 bits byte 10,
        // and at 1 bit byte 1, where the caller still has to pick the bit.
        return QRVDIB::RowAddress(*Header(), bits, y) + x * Header()->biBitCount / 8;
    }
};

// A canvas of w x h pixels at 24 or 8 bits (8 bits take the palette's colours), with an optional mask. As a
// backend it answers its own bits, as a bitmap surface of DIB sections does.
class KCanvas : public QRVBitmapBackend {
public:
    KCanvas(int w, int h, int bpp = 24, bool withMask = false, bool asBackend = false,
            QRVPalette* palette = nullptr)
        : width(w), height(h),
          image(w, h, bpp, palette ? palette->GetEntries() : nullptr, palette ? 256 : 0) {
        // Bit 0 of the mask is black and bit 1 white, so drawing in white marks a pixel as
        // covered.
        static const RGBQUAD blackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        if (withMask)
            mask = std::make_unique<KSection>(w, h, 1, blackWhite, 2);
        // Without asBackend the context gets no backend and knows only the DC.
        gc = std::make_unique<QRVGraphicsContext>(image.dc, asBackend ? this : nullptr);
        if (mask)
            gc->SetMaskDC(mask->dc);
    }

    int32_t GetDepth() override { return image.Header()->biBitCount; }
    void LockBits(uint8_t** bits, uint8_t** maskBits, BITMAPINFOHEADER** header, QRVRect& rect) override {
        *bits = image.bits;
        *header = image.Header();
        if (maskBits)
            *maskBits = mask ? mask->bits : nullptr;
        // The requested rectangle is ignored: the whole canvas is returned, and the rectangle is
        // set to match the bits handed out.
        rect = Bounds();
    }
    void LockMaskBits(uint8_t** maskBits, BITMAPINFOHEADER** maskHeader, QRVRect& rect) override {
        *maskBits = mask ? mask->bits : nullptr;
        *maskHeader = mask ? mask->Header() : nullptr;
        rect = Bounds();
    }
    // Nothing to copy back, since the caller wrote straight into the section.
    void UnlockBits(bool) override {}

    // Shifted by the context's origin: with origin (3, 2) a canvas of 10 x 5 covers (3, 2) to (13,
    // 7). The pixel methods below always count from the top left of the memory.
    QRVRect Bounds() const {
        const POINT o = gc->GetOrigin();
        return QRVRect(o.x, o.y, o.x + width, o.y + height);
    }
    // RGB of a 24-bit pixel.
    COLORREF At(int x, int y) {
        const uint8_t* p = image.Pixel(x, y);
        return RGB(p[2], p[1], p[0]);
    }
    uint8_t Index(int x, int y) { return *image.Pixel(x, y); }
    void Set(int x, int y, COLORREF c) {
        uint8_t* p = image.Pixel(x, y);
        p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
    void Fill(COLORREF c) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Set(x, y, c);
    }
    // For 8-bit canvases only. Fills whole rows including the padding at their ends.
    void FillIndex(uint8_t i) { std::memset(image.bits, i, QRVDIB::Stride(width, 8) * height); }
    // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. Needs a canvas made with a
    // mask, as do Cover and MaskRow.
    bool Covered(int x, int y) { return (*mask->Pixel(x, y) >> (7 - x % 8)) & 1; }
    void Cover(int x, int y, bool on) {
        uint8_t* p = mask->Pixel(x, y);
        *p = uint8_t(on ? *p | (0x80 >> x % 8) : *p & ~(0x80 >> x % 8));
    }
    // A row as text: '#' where the predicate holds.
    template <class Is> std::string Row(int y, Is is) {
        std::string s;
        for (int x = 0; x < width; ++x)
            s += is(x, y) ? '#' : '.';
        return s;
    }
    std::string MaskRow(int y) {
        return Row(y, [&](int x, int yy) { return Covered(x, yy); });
    }
    // Only the exact colour counts as ink; a pixel blended even slightly reads as '.'.
    std::string InkRow(int y, COLORREF ink) {
        return Row(y, [&](int x, int yy) { return At(x, yy) == ink; });
    }

    int width, height;
    KSection image;
    // The context is declared last and so destroyed first, while the DCs of mask and image that it
    // uses still exist.
    std::unique_ptr<KSection> mask;
    std::unique_ptr<QRVGraphicsContext> gc;
};
