/*
 * Plays a CGM file into an in-memory Windows metafile and has that rasterised. readCgmFile makes
 * the metafile DC and calls interpretCgmElement until an element ends the file or stops the
 * import. Each call takes one element through the block buffer and passes it by class to
 * Descriptor, PictureDescriptor, Control, Primitive or Attribute. CgmReaderState carries
 * everything between elements: descriptors and attributes change it, and primitives draw with what
 * it holds at that moment. Order therefore matters: precisions, colour table and extent have to
 * arrive before the elements that depend on them.
 */
#include "render/QRVCgmImport.h"

#include "qrvfile/KXFile.h"
#include "render/QRVEllipsePolygon.h"
#include "render/QRVMetaFileRaster.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The longer side of the finished picture; SetVdcExtent derives the other from the extent's
// proportions.
constexpr int kPictureSide = 600;

// The parameters of one element read in order; a read past their end marks the element as short, and a
// short element is skipped.
class KParameters {
public:
    // Borrows the state's parameter buffer, so an object serves for one element only and must not
    // outlive the reading of the next.
    KParameters(const CgmReaderState& state)
        : m_Bytes(state.parameters.data()), m_Length(state.parameterLength) {}

    uint32_t Length() const { return m_Length; }
    bool Whole() const { return m_Whole; }
    uint32_t At() const { return m_At; }
    void Seek(uint32_t at) { m_At = at; }

    uint32_t Byte() {
        if (!Has(1))
            return 0;
        return m_Bytes[m_At++];
    }
    uint32_t Word() {
        if (!Has(2))
            return 0;
        const uint32_t value = uint32_t(m_Bytes[m_At]) << 8 | m_Bytes[m_At + 1];
        m_At += 2;
        return value;
    }
    int32_t Integer() { return int16_t(uint16_t(Word())); }
    // An unsigned value of one byte or, for any other precision, two.
    uint32_t Unsigned(int bytes) { return bytes == 1 ? Byte() : Word(); }
    POINT Point() {
        const int32_t x = Integer();
        return POINT{x, Integer()};
    }
    // A count byte and its characters.
    std::string String() {
        const uint32_t count = Byte();
        if (!Has(count))
            return std::string();
        std::string text(reinterpret_cast<const char*>(m_Bytes + m_At), count);
        m_At += count;
        return text;
    }

private:
    // A failed request also moves to the end, so the reads after it fail too and loops over At and
    // Length stop. Callers can read all their parameters first and test Whole once before they
    // change any state.
    bool Has(uint32_t n) {
        if (m_At + n <= m_Length)
            return true;
        m_Whole = false;
        m_At = m_Length;
        return false;
    }

    const uint8_t* m_Bytes;
    uint32_t m_Length;
    uint32_t m_At = 0;
    bool m_Whole = true;
};

// The precision is kept in bytes, and anything other than 1 is read as two bytes, matching
// KParameters::Unsigned.
int ComponentBytes(const CgmReaderState& state) {
    return state.colourPrecision == 1 ? 1 : 2;
}

int IndexBytes(const CgmReaderState& state) {
    return state.colourIndexPrecision == 1 ? 1 : 2;
}

// A component scaled by the colour value extent's maximum, held to a byte.
uint32_t ScaleComponent(uint32_t value, uint16_t maximum) {
    // The maximum is held to at least 1 so that nothing is divided by zero. With a maximum of
    // 1000, a value of 500 gives 127 and one of 2000 stops at 255.
    return std::min<uint32_t>(255, value * 255 / std::max<uint32_t>(1, maximum));
}

COLORREF ReadScaledRgb(KParameters& in, const CgmReaderState& state) {
    const int bytes = ComponentBytes(state);
    // The reads stand in separate statements because they must happen in the order red, green,
    // blue.
    const uint32_t r = ScaleComponent(in.Unsigned(bytes), state.colourExtent[0]);
    const uint32_t g = ScaleComponent(in.Unsigned(bytes), state.colourExtent[1]);
    const uint32_t b = ScaleComponent(in.Unsigned(bytes), state.colourExtent[2]);
    return COLORREF(b << 16 | g << 8 | r);
}

COLORREF ReadColour(KParameters& in, const CgmReaderState& state) {
    // Mode 1 carries the colour itself, mode 0 an index into the table. The 0x02 in the top byte
    // is what PALETTERGB sets, asking GDI to match the colour in the DC's palette. An index above
    // the maximum, or one whose entry was never set, falls back to the background; the range test
    // has to come first because it guards the table access.
    if (state.colourSelectionMode == 1)
        return 0x02000000u | ReadScaledRgb(in, state);
    if (state.colourSelectionMode != 0)
        return 0;
    const uint32_t index = in.Unsigned(IndexBytes(state));
    if (index > state.maximumColourIndex || state.colourTable[index] == CgmReaderState::kUnset)
        return state.background;
    return state.colourTable[index];
}

// scale is 1 unless SetVdcExtent had to shrink a large extent. The product is cut toward zero.
LONG ScaleLength(const CgmReaderState& state, int32_t value) {
    return LONG(int32_t(float(value) * state.scale));
}

// The picture's upward y axis turned over within the extent onto the metafile's downward one.
POINT Transform(const CgmReaderState& state, POINT p) {
    // y1 and y2 are already scaled, so only the point is scaled here. Adding both works for an
    // extent given in either direction: with 0 and 1000, y 1000 goes to 0 and y 200 to 800.
    // Lengths and vectors must use ScaleLength instead, or they would pick up this offset.
    return POINT{ScaleLength(state, p.x), LONG(state.y1 + state.y2 - ScaleLength(state, p.y))};
}

std::vector<POINT> ReadPoints(KParameters& in, const CgmReaderState& state, uint32_t count) {
    std::vector<POINT> points(count);
    for (POINT& p : points)
        p = Transform(state, in.Point());
    return points;
}

// The edge pen when edges show; for a hollow interior its style and width in the fill colour; else none.
LOGPEN FilledShapePen(const CgmReaderState& state) {
    if (state.edgeVisible)
        return state.edgePen;
    if (state.fill.lbStyle == BS_NULL)
        return LOGPEN{state.edgePen.lopnStyle, state.edgePen.lopnWidth, state.fill.lbColor};
    return LOGPEN{PS_NULL, POINT{1, 0}, 0};
}

// Draws with a pen (and a brush) made for the one primitive, selecting back what was there and deleting
// them afterwards.
template <class Draw> void WithObjects(HDC dc, const LOGPEN& pen, const LOGBRUSH* brush, Draw draw) {
    HPEN madePen = CreatePenIndirect(&pen);
    HBRUSH madeBrush = brush ? CreateBrushIndirect(brush) : HBRUSH();
    HGDIOBJ oldPen = SelectObject(dc, madePen);
    HGDIOBJ oldBrush = brush ? SelectObject(dc, madeBrush) : HGDIOBJ();
    draw();
    if (brush) {
        // SelectObject answers null when it fails. A stock object then goes in, so that the made
        // one is not still selected when it is deleted; the pen below is treated the same way.
        SelectObject(dc, oldBrush ? oldBrush : GetStockObject(WHITE_BRUSH));
        DeleteObject(madeBrush);
    }
    SelectObject(dc, oldPen ? oldPen : GetStockObject(BLACK_PEN));
    DeleteObject(madePen);
}

template <class Draw> void WithFilledShape(HDC dc, const CgmReaderState& state, Draw draw) {
    WithObjects(dc, FilledShapePen(state), &state.fill, draw);
}

UINT LineStyle(int32_t type) {
    switch (type) {
    case 2:
        return PS_DASH;
    case 3:
        return PS_DOT;
    case 4:
        return PS_DASHDOT;
    case 5:
        return PS_DASHDOTDOT;
    default:
        return PS_SOLID;
    }
}

// Fits the window to the picture's extent. Corners are 16-bit values, so their distance can reach
// 65535, more than the signed 16-bit extents a Windows metafile records; such an extent is shrunk,
// and Transform later shrinks every point alike. Corners -32768 and 32767 get a scale of about
// 0.49999 and become -16383 and 16383. The corners must differ in both directions, because the
// distances are divided by.
void SetVdcExtent(HDC dc, CgmReaderState& state, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int32_t dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    state.scale = 1.0f;
    if (dx > 32767 || dy > 32767) {
        state.scale = 32767.0f / float(std::max(dx, dy));
        x1 = int32_t(float(x1) * state.scale);
        y1 = int32_t(float(y1) * state.scale);
        x2 = int32_t(float(x2) * state.scale);
        y2 = int32_t(float(y2) * state.scale);
        dx = std::abs(x2 - x1);
        dy = std::abs(y2 - y1);
    }
    state.x1 = x1;
    state.y1 = y1;
    state.x2 = x2;
    state.y2 = y2;
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, std::min(x1, x2), std::min(y1, y2), nullptr);
    SetWindowExtEx(dc, dx, dy, nullptr);
    // Until a control element gives another rectangle, clipping is to the whole extent.
    state.clip = RECT{x1, y1, x2, y2};
    // The width is tried at 600 first: an extent of 1000 by 500 gives 600 by 300. For 500 by 1000
    // the height would come to 1200, so the height becomes 600 and the width 300.
    const int h = int(float(dy) * (float(kPictureSide) / float(dx)));
    if (h <= kPictureSide) {
        state.width = kPictureSide;
        state.height = h;
    } else {
        state.width = int(float(dx) * (float(kPictureSide) / float(dy)));
        state.height = kPictureSide;
    }
}

void SetBackground(HDC dc, CgmReaderState& state, KParameters& in) {
    const int bytes = ComponentBytes(state);
    const uint32_t r = in.Unsigned(bytes) & 0xFF, g = in.Unsigned(bytes) & 0xFF,
                   b = in.Unsigned(bytes) & 0xFF;
    if (!in.Whole())
        return;
    state.background = COLORREF(b << 16 | g << 8 | r);
    const LOGBRUSH brush{BS_SOLID, state.background, 0};
    // Paints the extent held in the state, covering whatever was drawn there before. The pen has
    // the brush's colour so that no border shows.
    WithObjects(dc, LOGPEN{PS_SOLID, POINT{1, 0}, state.background}, &brush,
                [&] { Rectangle(dc, state.x1, state.y1, state.x2, state.y2); });
    // Colours that no attribute element has set since the last reset take the inverse of the
    // background, so a white one (0xFFFFFF) makes them black (0). The mask clears the top byte,
    // which would change how GDI reads the colour.
    const COLORREF inverse = ~state.background & 0xFFFFFFu;
    if (!state.explicitLine)
        state.linePen.lopnColor = inverse;
    if (!state.explicitEdge)
        state.edgePen.lopnColor = inverse;
    if (!state.explicitFill)
        state.fill.lbColor = inverse;
    if (!state.explicitText)
        state.textColour = inverse;
}

// Maps a name from the font list to one of three faces by the words found in it, whatever their
// case, and sets weight and slant the same way: a name holding "times" and "bold" gives Times New
// Roman at 700. Helvetica is tested before Times, and a name with neither gives Arial. An index
// outside 1 to 64 leaves the font as it was.
void SetFont(CgmReaderState& state, int32_t index) {
    if (index < 1 || index > 64)
        return;
    std::string name(state.fontList[size_t(index - 1)].data());
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    state.font.lfWeight = name.find("bold") != std::string::npos ? 700 : 400;
    state.font.lfItalic = name.find("italic") != std::string::npos ? 1 : 0;
    const char* face = name.find("helvetica") != std::string::npos ? "Helvetica"
                       : name.find("times") != std::string::npos   ? "Times New Roman"
                                                                   : "Arial";
    std::memset(state.font.lfFaceName, 0, sizeof state.font.lfFaceName);
    std::strncpy(state.font.lfFaceName, face, sizeof state.font.lfFaceName - 1);
}

void DrawText(HDC dc, const CgmReaderState& state) {
    HFONT font = CreateFontIndirectA(&state.font);
    int extra = 0;
    if (state.characterSpacing != 0.0f) {
        // A metafile DC cannot be asked for text metrics, so the font is measured on the screen's
        // DC. characterSpacing is a fraction of the average character width: at 0.5 and a width of
        // 8, each character gets 4 more.
        HDC screen = GetDC(HWND());
        HGDIOBJ previous = SelectObject(screen, font);
        TEXTMETRICA metrics{};
        GetTextMetricsA(screen, &metrics);
        SelectObject(screen, previous);
        ReleaseDC(HWND(), screen);
        extra = int(float(metrics.tmAveCharWidth) * state.characterSpacing);
    }
    HGDIOBJ previousFont = SelectObject(dc, font);
    SetTextCharacterExtra(dc, extra);
    const COLORREF previousColour = SetTextColor(dc, state.textColour);
    const UINT previousAlign = SetTextAlign(dc, state.textAlign);
    TextOutA(dc, state.textPosition.x, state.textPosition.y, state.text, state.textLength);
    // The old settings go back, with GDI's defaults standing in where a setter reported failure.
    // The font has to leave the DC before it is deleted.
    SetTextAlign(dc, previousAlign == GDI_ERROR ? TA_TOP : previousAlign);
    SetTextColor(dc, previousColour == CLR_INVALID ? 0 : previousColour);
    SelectObject(dc, previousFont ? previousFont : GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

// Takes the positions untransformed: the offsets are added in the file's own units with y pointing
// up, and each resulting point is transformed afterwards, which scales the marker along with the
// picture.
void DrawMarkers(HDC dc, const CgmReaderState& state, const std::vector<POINT>& at) {
    const int32_t d = state.markerSize / 2;
    const LOGPEN pen{PS_SOLID, POINT{1, 0}, state.markerColour};
    const auto line = [&](POINT c, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
        const POINT ends[2] = {Transform(state, POINT{c.x + ax, c.y + ay}),
                               Transform(state, POINT{c.x + bx, c.y + by})};
        Polyline(dc, ends, 2);
    };
    for (const POINT& c : at) {
        // Types 1 and 4 are a filled and a hollow circle, 2 is a plus and 5 a diagonal cross; any
        // other type becomes a star of eight spokes.
        if (state.markerType == 1 || state.markerType == 4) {
            const LOGBRUSH brush{UINT(state.markerType == 1 ? BS_SOLID : BS_NULL), state.markerColour, 0};
            // The larger y in the file becomes the smaller one once transformed, so a is the upper
            // left corner.
            const POINT a = Transform(state, POINT{c.x - d, c.y + d}),
                        b = Transform(state, POINT{c.x + d, c.y - d});
            WithObjects(dc, pen, &brush, [&] { Ellipse(dc, a.x, a.y, b.x, b.y); });
            continue;
        }
        WithObjects(dc, pen, nullptr, [&] {
            switch (state.markerType) {
            case 2:
                line(c, 0, d, 0, -d);
                line(c, d, 0, -d, 0);
                break;
            case 5:
                line(c, -d, d, d, -d);
                line(c, d, d, -d, -d);
                break;
            default: {
                const int32_t ends[8][2] = {{d, d},   {0, d},  {-d, d}, {-d, 0},
                                            {-d, -d}, {0, -d}, {d, -d}, {d, 0}};
                for (const auto& e : ends)
                    line(c, 0, 0, e[0], e[1]);
                break;
            }
            }
        });
    }
}

// Where the ray from c along the vector (y pointing up) meets the box of semi-axes a and b.
POINT ArcEndOnBox(POINT c, LONG a, LONG b, float vx, float vy) {
    // A zero vector has no direction and gives the centre. This case and the two axis-parallel
    // ones also keep the divisions below from a zero divisor.
    if (vx == 0.0f && vy == 0.0f)
        return c;
    if (vx == 0.0f)
        return POINT{c.x, vy > 0 ? c.y - b : c.y + b};
    if (vy == 0.0f)
        return POINT{vx > 0 ? c.x + a : c.x - a, c.y};
    // The smaller stretch factor belongs to the side the ray meets first. With a 100, b 50 and the
    // vector (1, 1) the factors are 50 for y and 100 for x, so the ray leaves through the top at
    // c.x + 50, c.y - 50. The y sign turns because the metafile's axis points down.
    const float byY = std::fabs(float(b) / vy), byX = std::fabs(float(a) / vx);
    if (byY < byX)
        return POINT{c.x + LONG(vx * byY), vy > 0 ? c.y - b : c.y + b};
    return POINT{vx > 0 ? c.x + a : c.x - a, c.y - LONG(vy * byX)};
}

// Id 17 is a full ellipse, 18 an open arc and 19 a closed one, all given by a centre and the ends
// of two half-diameters. Those lying along the axes go to GDI's own calls; the others become
// points through polygoniseEllipse, since those GDI calls take only an upright box.
void DrawEllipseElement(HDC dc, const CgmReaderState& state, KParameters& in, int id) {
    const POINT c = Transform(state, in.Point()), p1 = Transform(state, in.Point()),
                p2 = Transform(state, in.Point());
    POINT start{0, 0}, end{0, 0};
    int32_t closeType = 0;
    if (id != 17) {
        const POINT s = in.Point(), e = in.Point();
        // Start and end are vectors from the centre, not positions, so they are scaled but not
        // turned over. They keep y pointing up, as ArcEndOnBox expects.
        start = POINT{ScaleLength(state, s.x), ScaleLength(state, s.y)};
        end = POINT{ScaleLength(state, e.x), ScaleLength(state, e.y)};
        if (id == 19)
            closeType = in.Integer();
    }
    if (!in.Whole())
        return;
    // Holds only when the first point is level with the centre and the second straight above or
    // below it. The far edges come from mirroring through the centre: centre (100, 100) with
    // points (150, 100) and (100, 70) gives the box 50, 70, 150, 130.
    if (p2.x == c.x && p1.y == c.y) {
        const RECT box{2 * c.x - p1.x, p2.y, p1.x, 2 * c.y - p2.y};
        if (id == 17) {
            WithFilledShape(dc, state, [&] { Ellipse(dc, box.left, box.top, box.right, box.bottom); });
            return;
        }
        const LONG a = p1.x - c.x, b = c.y - p2.y;
        const POINT from = ArcEndOnBox(c, a, b, float(start.x), float(start.y));
        const POINT to = ArcEndOnBox(c, a, b, float(end.x), float(end.y));
        // An open arc has no interior and takes the line pen; a closed one is a filled shape with
        // the edge pen, joined through the centre for closing type 0 and by a straight chord
        // otherwise.
        if (id == 18)
            WithObjects(dc, state.linePen, nullptr, [&] {
                Arc(dc, box.left, box.top, box.right, box.bottom, from.x, from.y, to.x, to.y);
            });
        else
            WithFilledShape(dc, state, [&] {
                (closeType == 0 ? Pie : Chord)(dc, box.left, box.top, box.right, box.bottom, from.x, from.y,
                                               to.x, to.y);
            });
        return;
    }
    const int mode = id == 17         ? kEllipseOutline
                     : id == 18       ? kEllipseArc
                     : closeType == 0 ? kEllipsePie
                                      : kEllipseChord;
    std::vector<POINT> points;
    // If the polygon cannot be made, or comes out without points, the element is left undrawn.
    if (polygoniseEllipse(c, p1, p2, start, end, mode, points) != 0 || points.empty())
        return;
    if (mode == kEllipseArc)
        WithObjects(dc, state.linePen, nullptr, [&] { Polyline(dc, points.data(), int(points.size())); });
    else
        WithFilledShape(dc, state, [&] { Polygon(dc, points.data(), int(points.size())); });
}

void DrawCircularArc(HDC dc, const CgmReaderState& state, KParameters& in, int id) {
    RECT box;
    POINT from, to;
    int32_t closeType = 0;
    if (id == 13 || id == 14) {
        const POINT p1 = Transform(state, in.Point()), p2 = Transform(state, in.Point()),
                    p3 = Transform(state, in.Point());
        if (id == 14)
            closeType = in.Integer();
        box = RECT{2 * p2.x - p1.x, p2.y, p1.x, 2 * p1.y - p2.y};
        from = p1;
        to = p3;
    } else {
        // Here the arc is given by centre, two direction vectors and radius. GDI uses the end
        // points only as rays from the centre, so the vectors need not reach the circle. y is
        // subtracted because they point up: centre (100, 100) with vector (0, 10) gives (100, 90).
        const POINT c = Transform(state, in.Point());
        const POINT s = in.Point(), e = in.Point();
        const LONG r = ScaleLength(state, in.Integer());
        if (id == 16)
            closeType = in.Integer();
        box = RECT{c.x - r, c.y - r, c.x + r, c.y + r};
        from = POINT{c.x + ScaleLength(state, s.x), c.y - ScaleLength(state, s.y)};
        to = POINT{c.x + ScaleLength(state, e.x), c.y - ScaleLength(state, e.y)};
    }
    if (!in.Whole())
        return;
    if (id == 13 || id == 15)
        WithObjects(dc, state.linePen, nullptr,
                    [&] { Arc(dc, box.left, box.top, box.right, box.bottom, from.x, from.y, to.x, to.y); });
    else
        WithFilledShape(dc, state, [&] {
            (closeType == 0 ? Pie : Chord)(dc, box.left, box.top, box.right, box.bottom, from.x, from.y, to.x,
                                           to.y);
        });
}

// Gathers text across elements, up to 255 characters and a terminating zero; what does not fit is
// dropped. With replace a new string begins, otherwise the text joins what is already there.
void AddText(CgmReaderState& state, const std::string& text, bool replace) {
    if (replace)
        state.textLength = 0;
    const int room = 255 - state.textLength;
    const int n = std::min<int>(room, int(text.size()));
    std::memcpy(state.text + state.textLength, text.data(), size_t(n));
    state.textLength += n;
    state.text[state.textLength] = '\0';
}

void Primitive(HDC dc, CgmReaderState& state, KParameters& in, int id) {
    const uint32_t n = in.Length();
    switch (id) {
    case 1:
    case 7: {
        // A point is two 16-bit values, so the count follows from the length, these reads cannot
        // run short, and left-over bytes are ignored.
        const std::vector<POINT> points = ReadPoints(in, state, n / 4);
        if (points.empty())
            return;
        if (id == 1)
            WithObjects(dc, state.linePen, nullptr, [&] { Polyline(dc, points.data(), int(points.size())); });
        else
            WithFilledShape(dc, state, [&] { Polygon(dc, points.data(), int(points.size())); });
        return;
    }
    case 2: {
        // Rounded down to whole pairs: 20 bytes hold five points, but only four are read, for two
        // separate lines.
        const std::vector<POINT> points = ReadPoints(in, state, n / 8 * 2);
        WithObjects(dc, state.linePen, nullptr, [&] {
            for (size_t i = 0; i + 1 < points.size(); i += 2)
                Polyline(dc, points.data() + i, 2);
        });
        return;
    }
    case 3: {
        // The points stay untransformed, as DrawMarkers expects.
        std::vector<POINT> at(n / 4);
        for (POINT& p : at)
            p = in.Point();
        DrawMarkers(dc, state, at);
        return;
    }
    case 4: {
        // Text is drawn only when its final flag is set. Until then it waits in the state with its
        // position, and elements with id 6 append to it, so the whole string is drawn with the
        // attributes in force when the final part arrives.
        const POINT p = Transform(state, in.Point());
        const int32_t final = in.Integer();
        const std::string text = in.String();
        if (!in.Whole())
            return;
        state.textPosition = p;
        AddText(state, text, true);
        if (final != 0)
            DrawText(dc, state);
        return;
    }
    case 6: {
        const int32_t final = in.Integer();
        const std::string text = in.String();
        if (!in.Whole())
            return;
        AddText(state, text, false);
        if (final != 0)
            DrawText(dc, state);
        return;
    }
    case 8: {
        std::vector<POINT> points;
        std::vector<INT> counts;
        for (uint32_t group = 0; group < n / 24; ++group) {
            POINT corners[4];
            for (POINT& corner : corners) {
                corner = Transform(state, in.Point());
                in.Integer(); // the edge flag
            }
            points.insert(points.end(), corners, corners + 4);
            points.push_back(corners[0]);
            counts.push_back(5);
        }
        if (!counts.empty())
            WithFilledShape(dc, state,
                            [&] { PolyPolygon(dc, points.data(), counts.data(), int(counts.size())); });
        return;
    }
    case 11: {
        const POINT a = Transform(state, in.Point()), b = Transform(state, in.Point());
        if (in.Whole())
            WithFilledShape(dc, state, [&] { Rectangle(dc, a.x, a.y, b.x, b.y); });
        return;
    }
    case 12: {
        const POINT c = Transform(state, in.Point());
        const LONG r = ScaleLength(state, in.Integer());
        if (in.Whole())
            WithFilledShape(dc, state, [&] { Ellipse(dc, c.x - r, c.y - r, c.x + r, c.y + r); });
        return;
    }
    case 13:
    case 14:
    case 15:
    case 16:
        DrawCircularArc(dc, state, in, id);
        return;
    case 17:
    case 18:
    case 19:
        DrawEllipseElement(dc, state, in, id);
        return;
    default:
        return; // restricted text, cell arrays and drawing primitives of their own are not drawn
    }
}

// Nothing is drawn here: an attribute only changes the state for the primitives after it. A value
// is stored only once Whole has been tested, so a short element leaves the earlier setting in
// place. Where a line id and an edge id share a case, they differ only in which pen is changed.
void Attribute(CgmReaderState& state, KParameters& in, int id) {
    switch (id) {
    case 2:
    case 27: {
        const UINT style = LineStyle(in.Integer());
        if (in.Whole())
            (id == 2 ? state.linePen : state.edgePen).lopnStyle = style;
        return;
    }
    case 3:
    case 28: {
        // The width is held to at least 1, whatever scaling leaves: 1 at a scale of 0.5 is cut to
        // 0 and raised again.
        const LONG width = std::max<LONG>(1, ScaleLength(state, in.Integer()));
        if (in.Whole())
            (id == 3 ? state.linePen : state.edgePen).lopnWidth = POINT{width, 0};
        return;
    }
    case 4:
    case 29:
    case 8:
    case 14:
    case 23: {
        const COLORREF colour = ReadColour(in, state);
        if (!in.Whole())
            return;
        // The explicit flags keep a later background element from replacing these colours with its
        // inverse. Markers need no flag, because SetBackground leaves their colour alone.
        if (id == 4) {
            state.linePen.lopnColor = colour;
            state.explicitLine = true;
        } else if (id == 29) {
            state.edgePen.lopnColor = colour;
            state.explicitEdge = true;
        } else if (id == 8) {
            state.markerColour = colour;
        } else if (id == 14) {
            state.textColour = colour;
            state.explicitText = true;
        } else {
            state.fill.lbColor = colour;
            state.explicitFill = true;
        }
        return;
    }
    case 6: {
        const int32_t type = in.Integer();
        if (in.Whole())
            state.markerType = type;
        return;
    }
    case 7: {
        const int32_t size = in.Integer();
        if (in.Whole())
            state.markerSize = size;
        return;
    }
    case 10: {
        const int32_t index = in.Integer();
        if (in.Whole())
            SetFont(state, index);
        return;
    }
    case 13: {
        // A fixed-point number: a signed whole part and a 16-bit fraction that is added even to a
        // negative whole, so -1 with 0x8000 gives -0.5.
        const int32_t whole = in.Integer();
        const uint32_t fraction = in.Word();
        if (in.Whole())
            state.characterSpacing = float(whole) + float(fraction) / 65536.0f;
        return;
    }
    case 15: {
        const int32_t height = in.Integer();
        // A negative lfHeight asks GDI for the height of the characters rather than of their cell.
        // A height of 100 at scale 1 gives -138.
        if (in.Whole())
            state.font.lfHeight = LONG(float(height) * state.scale * -1.3888888f);
        return;
    }
    case 16: {
        // These two values, the up vector, are read only to step over them; the angle comes from
        // the base vector alone.
        in.Integer();
        in.Integer();
        const int32_t baseX = in.Integer(), baseY = in.Integer();
        if (!in.Whole())
            return;
        float angle = std::atan2(float(baseX), float(baseY)) * 180.0f / float(M_PI);
        if (angle < 0)
            angle += 360.0f;
        const int degrees = int(std::lround(angle));
        const LONG tenths = LONG(10 * (((degrees - 90) % 360 + 360) % 360));
        state.font.lfEscapement = state.font.lfOrientation = tenths;
        return;
    }
    case 18: {
        const int32_t horizontal = in.Integer(), vertical = in.Integer();
        if (!in.Whole())
            return;
        const UINT h = horizontal == 2 ? TA_CENTER : horizontal == 3 ? TA_RIGHT : TA_LEFT;
        const UINT v = vertical == 1 ? TA_TOP : vertical == 2 ? TA_BOTTOM : TA_BASELINE;
        state.textAlign = h | v;
        return;
    }
    case 22: {
        const int32_t style = in.Integer();
        // Styles 2 and 3 both come out hatched, and anything but 1, 2 and 3 is hollow. BS_NULL
        // also makes FilledShapePen outline the shape in the fill colour while edges are off.
        if (in.Whole())
            state.fill.lbStyle = style == 1 ? BS_SOLID : style == 2 || style == 3 ? BS_HATCHED : BS_NULL;
        return;
    }
    case 24: {
        const int32_t index = in.Integer();
        if (!in.Whole())
            return;
        // Any index outside 1 to 5, zero and negative ones included, gets the diagonal cross. The
        // hatch is stored whatever the current style and takes effect once the style is hatched.
        const int hatches[] = {HS_HORIZONTAL, HS_VERTICAL, HS_BDIAGONAL, HS_FDIAGONAL, HS_CROSS};
        state.fill.lbHatch =
            index >= 1 && index <= 5 ? ULONG_PTR(hatches[index - 1]) : ULONG_PTR(HS_DIAGCROSS);
        return;
    }
    case 30: {
        const int32_t visible = in.Integer();
        if (in.Whole())
            state.edgeVisible = visible == 1;
        return;
    }
    case 34: {
        const uint32_t start = in.Word();
        const uint32_t count =
            (in.Length() >= 2 ? in.Length() - 2 : 0) / (3 * uint32_t(ComponentBytes(state)));
        for (uint32_t i = 0; i < count; ++i) {
            const COLORREF colour = ReadScaledRgb(in, state);
            if (!in.Whole())
                return;
            // Colours beyond the highest index are read past but not stored, which keeps the write
            // inside the table that Descriptor sizes. Colours stored before the parameters run
            // short stay.
            if (start + i <= state.maximumColourIndex)
                state.colourTable[start + i] = colour;
        }
        return;
    }
    default:
        return;
    }
}

int Descriptor(CgmReaderState& state, KParameters& in, int id) {
    switch (id) {
    case 3:
    case 4: {
        // Ids 3 and 4 have to state 0 and 16 respectively. KParameters reads coordinates as 16-bit
        // integers and nothing else, so a file in another form would be misread and is refused
        // instead.
        const int32_t value = in.Integer();
        if (in.Whole() && value != (id == 3 ? 0 : 16))
            return kCgmNotAcceptable;
        return kCgmGoOn;
    }
    case 7:
    case 8: {
        // The file gives bits and the state keeps bytes: 8 becomes 1 and 16 becomes 2. Only
        // colours read after this element use the new width.
        const int32_t bits = in.Integer();
        if (in.Whole())
            (id == 7 ? state.colourPrecision : state.colourIndexPrecision) = bits / 8;
        return kCgmGoOn;
    }
    case 9: {
        const uint32_t maximum = in.Word();
        // Only a larger maximum counts. The table is then remade with one entry more than the
        // highest index, all unset, so colours stored earlier are lost and ReadColour answers with
        // the background until they are given again.
        if (in.Whole() && maximum > state.maximumColourIndex) {
            state.maximumColourIndex = uint16_t(maximum);
            state.colourTable.assign(maximum + 1, CgmReaderState::kUnset);
        }
        return kCgmGoOn;
    }
    case 10: {
        const int bytes = ComponentBytes(state);
        // Three minimums come first, then three maximums. Only the maximums are kept, since
        // ScaleComponent scales from zero.
        uint32_t values[6];
        for (uint32_t& v : values)
            v = in.Unsigned(bytes);
        if (in.Whole())
            for (int i = 0; i < 3; ++i)
                state.colourExtent[i] = uint16_t(values[3 + i]);
        return kCgmGoOn;
    }
    case 13: {
        // Clearing first drops the names of an earlier list and leaves zeros behind a shorter
        // name, which SetFont needs to find its end. A name that runs past the parameters moves
        // the reader to their end and so stops the loop below.
        for (auto& entry : state.fontList)
            entry.fill(0);
        for (size_t i = 0; i < state.fontList.size() && in.At() < in.Length(); ++i) {
            const std::string name = in.String();
            std::memcpy(state.fontList[i].data(), name.data(), std::min<size_t>(name.size(), 255));
        }
        return kCgmGoOn;
    }
    default:
        return kCgmGoOn;
    }
}

int PictureDescriptor(HDC dc, CgmReaderState& state, KParameters& in, int id) {
    if (id == 2) {
        const int32_t mode = in.Integer();
        if (in.Whole())
            state.colourSelectionMode = mode;
    } else if (id == 6) {
        const int32_t x1 = in.Integer(), y1 = in.Integer(), x2 = in.Integer(), y2 = in.Integer();
        if (!in.Whole())
            return kCgmGoOn;
        // A picture without width or height has no size to give it.
        if (x1 == x2 || y1 == y2)
            return kCgmNotAcceptable;
        SetVdcExtent(dc, state, x1, y1, x2, y2);
    } else if (id == 7) {
        SetBackground(dc, state, in);
    }
    return kCgmGoOn;
}

void Control(HDC dc, CgmReaderState& state, KParameters& in, int id) {
    if (id == 5) {
        const POINT a = Transform(state, in.Point()), b = Transform(state, in.Point());
        // Turning y over swaps upper and lower, so the edges are sorted before use. The rectangle
        // is only stored here; it reaches the DC when an element with id 6 turns clipping on.
        if (in.Whole())
            state.clip = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    } else if (id == 6) {
        const int32_t on = in.Integer();
        if (!in.Whole())
            return;
        if (on != 0) {
            // IntersectClipRect can only narrow the region, so the DC is saved first and RestoreDC
            // brings the wider region back. The flag keeps an "off" that had no "on" before it
            // from restoring a state never saved.
            SaveDC(dc);
            IntersectClipRect(dc, state.clip.left, state.clip.top, state.clip.right, state.clip.bottom);
            state.clipping = true;
        } else if (state.clipping) {
            RestoreDC(dc, -1);
            state.clipping = false;
        }
    }
}

// A read error and the end of the file both answer false, and the callers treat them alike. The
// buffer's limits change only after a successful read.
bool NextBlock(CgmReaderState& state) {
    uint32_t got = 0;
    if (!state.file->Read(state.block.data(), CgmReaderState::kBlockSize, got) || got == 0)
        return false;
    state.blockValid = got;
    state.blockPosition = 0;
    ++state.blocksRead;
    return true;
}

// n bytes of the file from the block buffer, reading on as it empties: false when the file ends first.
bool ReadBytes(CgmReaderState& state, uint8_t* to, uint32_t n) {
    while (n > 0) {
        if (state.blockPosition == state.blockValid && !NextBlock(state))
            return false;
        // Data may straddle blocks: with 10 bytes left in the buffer and 30 wanted, 10 are copied,
        // the buffer is refilled and 20 more follow.
        const uint32_t part = std::min(n, state.blockValid - state.blockPosition);
        std::memcpy(to, state.block.data() + state.blockPosition, part);
        state.blockPosition += part;
        to += part;
        n -= part;
    }
    return true;
}

bool ReadWord(CgmReaderState& state, uint32_t& word) {
    uint8_t bytes[2];
    if (!ReadBytes(state, bytes, 2))
        return false;
    // Words are stored high byte first, whatever the machine's own order.
    word = uint32_t(bytes[0]) << 8 | bytes[1];
    return true;
}

} // namespace

CgmReaderState::CgmReaderState() {
    // Weight and face are set here because ResetDrawingState does not touch them.
    font.lfWeight = 400;
    std::strcpy(font.lfFaceName, "Arial");
    ResetDrawingState();
}

// Runs at construction and at each start of a picture, so that pens, fill, text colour and
// clipping flag do not pass from one picture to the next. The colour table, font face and weight,
// and marker settings are not touched and do carry over.
void CgmReaderState::ResetDrawingState() {
    colourSelectionMode = 1;
    linePen = edgePen = LOGPEN{PS_SOLID, POINT{1, 0}, 0};
    fill = LOGBRUSH{BS_SOLID, 0, 0};
    edgeVisible = false;
    clipping = false;
    explicitLine = explicitEdge = explicitFill = explicitText = false;
    textColour = 0;
    background = 0xFFFFFF;
    characterSpacing = 0.0f;
    scale = 1.0f;
    font.lfHeight = 12;
    font.lfEscapement = font.lfOrientation = 0;
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfClipPrecision = CLIP_LH_ANGLES | CLIP_TT_ALWAYS;
    textAlign = TA_BASELINE | TA_LEFT;
}

int interpretCgmElement(HDC dc, CgmReaderState& state) {
    uint32_t header = 0;
    if (!ReadWord(state, header))
        return kCgmCut;
    // The header word holds the class in its top 4 bits, the id in the next 7 and the length in
    // the low 5: 0x0021 is class 0, id 1, length 1.
    const int elementClass = int(header >> 12), id = int((header >> 5) & 0x7F);
    uint32_t length = header & 31;
    // A file has to open with class 0, id 1. Testing this on the first header turns away other
    // kinds of file before any parameters are read.
    if (state.firstElement) {
        state.firstElement = false;
        if (elementClass != 0 || id != 1)
            return kCgmNotAcceptable;
    }
    state.parameterLength = 0;
    if (length != 31) {
        // Parameters are padded to an even length, and the pad byte must be consumed or the next
        // header would be read one byte off. It counts in parameterLength, so a length of 7 is
        // seen as 8.
        length = (length + 1) & ~1u;
        if (!ReadBytes(state, state.parameters.data(), length))
            return kCgmCut;
        state.parameterLength = length;
    } else {
        // A length of 31 marks the long form: parts, each led by a word whose top bit says that
        // another follows and whose low 15 bits give its length. The parts are joined in the
        // buffer, each with its own padding, and the total is tested before each read so that it
        // stays within kParameterSize.
        for (bool more = true; more;) {
            uint32_t word = 0;
            if (!ReadWord(state, word))
                return kCgmCut;
            more = (word & 0x8000) != 0;
            const uint32_t part = ((word & 0x7FFF) + 1) & ~1u;
            if (state.parameterLength + part > CgmReaderState::kParameterSize)
                return kCgmNotAcceptable;
            if (!ReadBytes(state, state.parameters.data() + state.parameterLength, part))
                return kCgmCut;
            state.parameterLength += part;
        }
    }
    // The file position is already past the parameters, so an element that is skipped or only
    // partly used below does not disturb where the next one begins.
    KParameters in(state);
    switch (elementClass) {
    case 0:
        if (id == 2)
            return kCgmEnd;
        if (id == 3)
            state.ResetDrawingState();
        return kCgmGoOn;
    case 1:
        return Descriptor(state, in, id);
    case 2:
        return PictureDescriptor(dc, state, in, id);
    case 3:
        Control(dc, state, in, id);
        return kCgmGoOn;
    case 4:
        Primitive(dc, state, in, id);
        return kCgmGoOn;
    case 5:
        Attribute(state, in, id);
        return kCgmGoOn;
    default:
        return kCgmGoOn;
    }
}

uint16_t readCgmFile(QRVImportContext& context, KXFile& file) {
    if (context.size != QRVImportContext::kSize || context.path.GetLength() == 0)
        return kImportBadCall;
    CgmReaderState state;
    state.file = &file;
    uint32_t time = 0;
    if (!file.GetSizeAndTime(state.fileSize, time))
        state.fileSize = 0;
    // With no file name the metafile is kept in memory. The window set below serves until the file
    // gives its own extent.
    HDC dc = CreateMetaFileA(nullptr);
    if (!dc)
        return kImportNoMemory;
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, 32767, 32767, nullptr);
    SetBkMode(dc, TRANSPARENT);
    int answer = NextBlock(state) ? kCgmGoOn : kCgmCut;
    const bool readSomething = answer == kCgmGoOn;
    while (answer == kCgmGoOn)
        answer = interpretCgmElement(dc, state);
    // Closed whatever the answer was, because closing is also what ends the DC. The handle it
    // returns is deleted further down whether or not it was rasterised.
    HMETAFILE metafile = CloseMetaFile(dc);
    uint16_t status = kImportOk;
    // A file that stops before its end element counts as a read error, even if everything it drew
    // up to then was recorded.
    if (!readSomething || answer == kCgmCut)
        status = kImportReadError;
    else if (answer == kCgmNotAcceptable)
        status = kImportBadCgm;
    else if (!metafile)
        status = kImportNoMemory;
    else
        status = rasteriseMetaFile(metafile, state.width, state.height, RECT{0, 0, state.width, state.height},
                                   &context.result);
    if (metafile)
        DeleteMetaFile(metafile);
    // A result left behind by a failed rasterising is freed, so the caller gets a picture only
    // together with kImportOk.
    if (status != kImportOk && context.result) {
        GlobalFree(context.result);
        context.result = HGLOBAL();
    }
    return status;
}

uint16_t importCgmImage(const KXString& path, HGLOBAL& result) {
    return QRVRunContextImporter(path, readCgmFile, result);
}
