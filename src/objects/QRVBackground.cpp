/*
 * Fills a graphical object's rectangle with one colour or a two-colour gradient, and tells the
 * drawing code when that fill counts as a picture. The stored kind steers everything: painting
 * narrows the context's clip, then picks a rectangle, dithered pixels or coloured lines by kind
 * and screen depth. Gradient colours are computed from the whole object, while the work is cut
 * down to the part that can be seen, so a partial repaint matches its surroundings. The pixel
 * painters read the clip from the context, so it must be set before they run.
 */
#include "objects/QRVBackground.h"

#include "platform/WinCrt.h"
#include "platform/WinGdi.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "render/QRVClipSaver.h"
#include "render/QRVGraphicsContext.h"
#include "render/QRVPalette.h"
#include "render/QRVRenderServices.h"
#include "resources/QRVClassRegistry.h"

#include <algorithm>

namespace {

// Constructed during static initialisation, so the factory for this category and kind is handed
// over before main runs.
const QRVClassRegistration registration(QRVGraphicalObject::kCategory, QRVBackground::kKind,
                                        QRVCreateObject<QRVPlayerBackground>);

// Signed, because the same struct also holds differences: going from red 200 to 50 gives a delta
// of -150.
struct Channels {
    int32_t red, green, blue;
};

Channels ChannelsOf(COLORREF colour) {
    return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

// colour + delta * k / n per channel, truncating toward zero; the start colour when n is 0.
COLORREF StepColour(const Channels& start, const Channels& delta, int64_t k, int64_t n) {
    // A gradient one pixel high divides by h - 1, which is 0 here.
    if (n == 0)
        return RGB(start.red, start.green, start.blue);
    return RGB(start.red + int32_t(delta.red * k / n), start.green + int32_t(delta.green * k / n),
               start.blue + int32_t(delta.blue * k / n));
}

// Line i of a gradient is drawn only when it can reach the clip: a huge object drawn into a small
// update rectangle costs lines of that rectangle, not of the object. The colour still steps by i.
struct LineRange {
    int64_t first, end;
};

// Takes an inclusive highest line and returns a half-open range. With count 100, lowest -20 and
// highest 29 the result is 0 to 30; a clip wholly outside clamps both ends to the same value and
// the loop draws nothing.
LineRange VisibleLines(int64_t count, int64_t lowest, int64_t highest) {
    return {std::clamp<int64_t>(lowest, 0, count), std::clamp<int64_t>(highest + 1, 0, count)};
}

// The part of the object that can be drawn: its clip, or the object without one, within what the device
// shows. A clip as large as a huge object still costs only the lines that land on the surface.
bool SeenPart(QRVGraphicsContext& context, const QRVRect& r, QRVRect& seen) {
    seen = context.GetClipRect();
    // A default rectangle from the context stands for "no clip", so the object's own rectangle
    // takes its place.
    if (seen == QRVRect())
        seen = r;
    RECT box{};
    // Without a usable device box there is nothing to narrow by, so the clip found so far is kept
    // and painting goes on.
    if (!context.GetMainDC() || GetClipBox(context.GetMainDC(), &box) == ERROR)
        return true;
    // The box is in the device context's coordinates; shifting it by the origin makes it
    // comparable with the clip and the object.
    const POINT origin = context.GetOrigin();
    const QRVRect drawable =
        QRVRect(box.left, box.top, box.right, box.bottom).GetTranslated(origin.x, origin.y);
    // The operand is a copy because seen is also the destination of the intersection.
    return seen.SetIntersection(QRVRect(seen), drawable);
}

// The diagonal lines run past the object's edges, so the caller sets the clip first and relies on
// it to trim them.
void PaintGradientLines(QRVGraphicsContext& context, const QRVRect& r, COLORREF colour, COLORREF second,
                        int32_t direction) {
    const Channels start = ChannelsOf(colour), end = ChannelsOf(second);
    const Channels delta{end.red - start.red, end.green - start.green, end.blue - start.blue};
    const int32_t w = r.GetWidth(), h = r.GetHeight();
    // The longer side sets the diagonal count: the largest offset sum in the object is w + h - 2,
    // which always stays below 2 * m. A 100 x 40 object has sums up to 138 and 200 lines.
    const int64_t m = std::max(w, h);
    QRVRect seen;
    if (!SeenPart(context, r, seen))
        return;
    // Offsets of the clip's edges from the object's corners, one pixel wider for the diagonals' ends.
    const int64_t left = int64_t(seen.left) - r.left, right = int64_t(seen.right) - r.left;
    const int64_t top = int64_t(seen.top) - r.top, bottom = int64_t(seen.bottom) - r.top;
    // Distances from the right edge, nearest first, because the top-right diagonals are numbered
    // leftward from that edge.
    const int64_t fromRight = int64_t(r.right) - seen.right, toRight = int64_t(r.right) - seen.left;
    auto line = [&](COLORREF c, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
        context.SetSolidPen(c);
        context.DrawLine(int32_t(x1), int32_t(y1), int32_t(x2), int32_t(y2));
    };
    LineRange lines{0, 0};
    switch (direction) {
    // Dividing by h - 1 gives the last row exactly the second colour. The clip's bottom is
    // exclusive, hence bottom - 1.
    case kGradientTopToBottom:
        lines = VisibleLines(h, top, bottom - 1);
        for (int64_t i = lines.first; i < lines.end; ++i)
            line(StepColour(start, delta, i, h - 1), r.left, r.top + i, r.right, r.top + i);
        break;
    case kGradientLeftToRight:
        lines = VisibleLines(w, left, right - 1);
        for (int64_t i = lines.first; i < lines.end; ++i)
            line(StepColour(start, delta, i, w), r.left + i, r.top, r.left + i, r.bottom);
        break;
    case kGradientFromTopLeft:
        // Line i runs from (0, i) to (i, -1): the points whose offsets add up to i.
        lines = VisibleLines(2 * m, left + top - 1, right + bottom);
        for (int64_t i = lines.first; i < lines.end; ++i)
            line(StepColour(start, delta, i, 2 * m), r.left, r.top + i, r.left + i, r.top - 1);
        break;
    case kGradientFromTopRight:
        // Line i runs from (right - i, 0) to (right, i).
        lines = VisibleLines(2 * m, fromRight + top - 1, toRight + bottom);
        for (int64_t i = lines.first; i < lines.end; ++i)
            line(StepColour(start, delta, i, 2 * m), r.right - i, r.top, r.right, r.top + i);
        break;
    default:
        break;
    }
}

// The gradient's colour at offsets (x, y) inside a w x h rectangle, per channel.
int32_t GradientChannel(int32_t start, int32_t delta, int32_t direction, int64_t x, int64_t y, int64_t w,
                        int64_t h) {
    // Each axis contributes half the change on the diagonals. With delta 200, a pixel halfway
    // across and halfway down gets 50 + 50, the middle colour. Neither w nor h may be 0.
    const int32_t half = delta / 2;
    switch (direction) {
    case kGradientTopToBottom:
        return start + int32_t(delta * y / h);
    case kGradientLeftToRight:
        return start + int32_t(delta * x / w);
    case kGradientFromTopLeft:
        return start + int32_t(half * y / h) + int32_t(half * x / w);
    case kGradientFromTopRight:
        // Measured from the right, so the start colour sits in the top right corner and the change
        // grows leftward and downward.
        return start + int32_t(half * y / h) + int32_t(half * (w - x) / w);
    default:
        return start;
    }
}

// Locks the part of the object under the clip and calls pixel(row pointer, x offset, y offset, channels
// index) for each pixel, row by row from the top; the bits are written back.
template <class Row>
void ForEachLockedRow(QRVGraphicsContext& context, const QRVRect& object, int bitsWanted, Row row) {
    // The callback runs once per row, with y and a half-open x range in the object's own
    // coordinates; it loops over the pixels itself.
    QRVRect seen, area;
    if (!SeenPart(context, object, seen) || !area.SetIntersection(object, seen))
        return;
    // A separate copy goes to LockBits, and the addressing below uses its left and top, so it
    // still holds if the locked rectangle differs from the area to paint.
    QRVRect locked = area;
    uint8_t* bits = nullptr;
    BITMAPINFOHEADER* header = nullptr;
    context.LockBits(&bits, nullptr, &header, locked);
    // The callbacks write a fixed number of bytes per pixel, so bits of another depth are left
    // untouched.
    const bool usable = bits && header && header->biBitCount == bitsWanted;
    if (usable) {
        // Bitmap rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, which take 32
        // bytes rather than 30.
        const int32_t stride = ((header->biWidth * header->biBitCount + 31) / 32) * 4;
        // A negative height marks rows stored from the top. Otherwise the lowest row comes first
        // in memory, so row 0 of 20 is found at position 19.
        const bool topDown = header->biHeight < 0;
        const int32_t height = topDown ? -header->biHeight : header->biHeight;
        for (int32_t y = area.top; y < area.bottom; ++y) {
            const int32_t lockedRow = y - locked.top;
            if (lockedRow < 0 || lockedRow >= height)
                continue;
            uint8_t* line = bits + size_t(topDown ? lockedRow : height - 1 - lockedRow) * size_t(stride);
            const int32_t firstX = std::max(area.left, locked.left);
            const int32_t lastX = std::min(area.right, locked.left + header->biWidth);
            // The pointer is moved back by the locked left edge, so the callback can index with x
            // directly instead of an offset into the row.
            row(line - size_t(locked.left) * size_t(bitsWanted / 8), y, firstX, lastX);
        }
    }
    // Also reached when the bits were unusable, so the lock is released either way; the flag tells
    // whether the bits were written.
    context.UnlockBits(usable);
}

int32_t Clamp255(int32_t v) { return std::clamp(v, 0, 255); }

} // namespace

// Dithers along each row: the difference between the wanted colour and the palette entry used is
// added to the next pixel. If red 130 is wanted and the entry has 128, the next pixel starts 2
// higher. The error restarts at 0 on each row.
void paintGradient8Bit(QRVGraphicsContext& context, const QRVRect& r, COLORREF colour, COLORREF second,
                       int32_t direction) {
    QRVPalette* palette = QRVApplicationPalette();
    if (!palette || !palette->GetEntries())
        return;
    const Channels start = ChannelsOf(colour), end = ChannelsOf(second);
    const int64_t w = r.GetWidth(), h = r.GetHeight();
    const RGBQUAD* entries = palette->GetEntries();
    ForEachLockedRow(context, r, 8, [&](uint8_t* line, int32_t y, int32_t firstX, int32_t lastX) {
        int32_t errRed = 0, errGreen = 0, errBlue = 0;
        for (int32_t x = firstX; x < lastX; ++x) {
            // From -4 to 3 and shared by the three channels; it breaks up the regular patterns
            // that carrying the error alone would leave.
            const int32_t noise = crt_rand() % 8 - 4;
            const int64_t dx = x - r.left, dy = y - r.top;
            const int32_t red = Clamp255(
                GradientChannel(start.red, end.red - start.red, direction, dx, dy, w, h) + noise + errRed);
            const int32_t green = Clamp255(
                GradientChannel(start.green, end.green - start.green, direction, dx, dy, w, h) + noise + errGreen);
            const int32_t blue = Clamp255(
                GradientChannel(start.blue, end.blue - start.blue, direction, dx, dy, w, h) + noise + errBlue);
            const uint8_t index = palette->LookupIndex(RGB(red, green, blue));
            line[x] = index;
            // Taken from the clamped value, so whatever was cut off at 0 or 255 is not carried
            // along the row.
            errRed = red - entries[index].rgbRed;
            errGreen = green - entries[index].rgbGreen;
            errBlue = blue - entries[index].rgbBlue;
        }
    });
}

// Works on 24-bit pixels but keeps the top five bits of each channel, carrying the lost 0 to 7 to
// the next pixel. A wanted 100 is written as 96 with 4 carried; the next 100 becomes 104, which is
// written whole.
void paintGradient16Bit(QRVGraphicsContext& context, const QRVRect& r, COLORREF colour, COLORREF second,
                        int32_t direction) {
    const Channels start = ChannelsOf(colour), end = ChannelsOf(second);
    const int64_t w = r.GetWidth(), h = r.GetHeight();
    ForEachLockedRow(context, r, 24, [&](uint8_t* line, int32_t y, int32_t firstX, int32_t lastX) {
        int32_t err[3] = {0, 0, 0};
        // Blue, green, red is the byte order of a 24-bit bitmap pixel.
        const int32_t starts[3] = {start.blue, start.green, start.red};
        const int32_t deltas[3] = {end.blue - start.blue, end.green - start.green, end.red - start.red};
        for (int32_t x = firstX; x < lastX; ++x) {
            uint8_t* pixel = line + size_t(x) * 3;
            for (int c = 0; c < 3; ++c) {
                const int32_t v =
                    Clamp255(GradientChannel(starts[c], deltas[c], direction, x - r.left, y - r.top, w, h) + err[c]);
                pixel[c] = uint8_t(v & 0xF8);
                err[c] = v - (v & 0xF8);
            }
        }
    });
}

// object fixes the geometry of the colours and paint the part to redraw. The dithering painters do
// not receive paint, so the context's clip must already be limited to it.
void paintBackgroundFill(QRVGraphicsContext& context, int32_t kind, const QRVRect& object, const QRVRect& paint,
                         COLORREF colour, COLORREF second, int32_t direction) {
    if (kind == kBackgroundSolid) {
        context.SetSolidPen(colour);
        context.SetSolidBrush(colour);
        // A dithered brush stays aligned to the object: the whole object is drawn under the clip.
        const bool exact = GetNearestColor(context.GetMainDC(), colour) == (colour & 0xFFFFFF);
        // The smaller rectangle is enough when the device shows the colour itself, since a flat
        // fill has no pattern to align.
        context.DrawRectangle(exact ? paint : object);
        return;
    }
    if (kind != kBackgroundGradient)
        return;
    const int bits = context.GetDeviceCaps(BITSPIXEL);
    // An 8-bit screen without the application's palette has nothing to dither into: lines serve.
    if (bits == 8 && QRVApplicationPalette() && QRVApplicationPalette()->GetEntries()) {
        paintGradient8Bit(context, object, colour, second, direction);
        return;
    }
    if (bits == 16) {
        paintGradient16Bit(context, object, colour, second, direction);
        return;
    }
    QRVClipSaver saver(context);
    context.SetClipRect(paint);
    PaintGradientLines(context, object, colour, second, direction);
}

QRVBackground::QRVBackgroundProperties::QRVBackgroundProperties(const QRVBackgroundProperties& other)
    : QRVGraphicalObjectProperties(other), m_Kind(other.m_Kind), m_Colour(other.m_Colour),
      m_SecondColour(other.m_SecondColour), m_Direction(other.m_Direction) {}

// The kind decides which fields follow in the file: none, one colour, or two colours and a
// direction. Reading a field the kind does not have would shift everything read after it.
void QRVBackground::QRVBackgroundProperties::Read(QRVCompiledFile& file) {
    QRVGraphicalObjectProperties::Read(file);
    m_Kind = ReadUInt8(file);
    if (m_Kind == kBackgroundSolid || m_Kind == kBackgroundGradient)
        m_Colour = ReadUInt32(file);
    if (m_Kind == kBackgroundGradient) {
        m_SecondColour = ReadUInt32(file);
        m_Direction = ReadUInt8(file);
    }
}

void QRVBackground::QRVBackgroundProperties::CopyFrom(const QRVObjectProperties& other) {
    const auto* source = dynamic_cast<const QRVBackgroundProperties*>(&other);
    // Properties of another type change nothing, not even the inherited fields.
    if (!source || source == this)
        return;
    m_Kind = source->m_Kind;
    m_Colour = source->m_Colour;
    m_SecondColour = source->m_SecondColour;
    m_Direction = source->m_Direction;
    QRVGraphicalObjectProperties::CopyFrom(other);
}

QRVBackground::QRVBackgroundProperties& QRVBackground::GetBackgroundProperties() {
    return static_cast<QRVBackgroundProperties&>(GetGraphicalProperties());
}

// The fill goes first, so what the base class paints lands on top of it.
void QRVBackground::Paint(const QRVRect& clip, QRVGraphicsContext& context) {
    QRVClipSaver saver(context);
    context.SetClipRect(clip);
    const QRVBackgroundProperties& p = GetBackgroundProperties();
    paintBackgroundFill(context, p.m_Kind, GetBounds(), clip, p.m_Colour, p.m_SecondColour, p.m_Direction);
    QRVGraphicalObject::Paint(clip, context);
}

bool QRVBackground::HasNoPictureOfKind(QRVGraphicalObject& object, int32_t kind, bool withChildren) {
    // The qualified call bypasses the override; HasNoPicture below calls this function, so a
    // virtual call would recurse without end. Children are left out here and asked last, if
    // wanted.
    if (!object.QRVGraphicalObject::HasNoPicture(false))
        return false;
    if (kind != 0)
        return false;
    return withChildren ? object.ChildrenHaveNoPicture() : true;
}

bool QRVBackground::HasNoPicture(bool withChildren) {
    return HasNoPictureOfKind(*this, GetBackgroundProperties().m_Kind, withChildren);
}

// The base class runs first, so clearing the flag afterwards has the last word. A solid fill loses
// it unless a graphical child has both a key image and a picture of its own; other kinds keep what
// the base set.
void QRVBackground::UpdateFlags() {
    QRVGraphicalObject::UpdateFlags();
    if (GetBackgroundProperties().m_Kind != kBackgroundSolid)
        return;
    bool pictureChild = false;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        auto* child = dynamic_cast<QRVGraphicalObject*>(GetChildAt(i));
        pictureChild = pictureChild || (child && !child->GetGraphicalProperties().m_KeyImage.IsNone() &&
                                        !child->HasNoPicture(false));
    }
    if (!pictureChild)
        GetDrawFlags().m_Flags &= ~kFlagBackground;
}
