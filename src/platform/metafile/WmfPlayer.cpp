// The Windows metafile player: each record is the GDI call it was recorded from, made on the target DC.
#include "platform/metafile/MetaBytes.h"
#include "platform/metafile/MetaShared.h"
#include "platform/metafile/MetaStore.h"
#include "platform/metafile/WmfRecords.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// One run of PlayMetaFile or EnumMetaFile.
struct KWmfPlay : KMetaPlay {
    int saves = 0; // the picture's own SaveDC calls still open
};

using KWmfSession = KMetaSession<KWmfPlay>;

// One record being played: the target DC, the object table, and a reader over the record's
// parameters. A record fails in two ways, by reading past its end (params) or by naming a missing
// slot or finding none free (broken), and PlayRecord checks both at the end.
struct KWmfCall {
    HDC hdc;
    HANDLETABLE* table;
    UINT objects;
    KWmfPlay* play; // null when a record is played outside an enumeration
    KByteReader params;
    bool broken = false;

    // Does no range check: the index must be below objects.
    HGDIOBJ& Slot(UINT index) { return table->objectHandle[index]; }
    // The object at an index, or null (and the record broken) for an empty or missing slot.
    HGDIOBJ Object(uint16_t index) {
        if (index >= objects || !Slot(index)) {
            broken = true;
            return HGDIOBJ();
        }
        return Slot(index);
    }
    // GDI's rule: a new object takes the lowest free slot. A failed creation still takes a slot, holding
    // the fallback, so that later indices keep their meaning.
    void Store(HGDIOBJ object, HGDIOBJ fallback) {
        // Scans from slot 0, matching KRecorder::AddObject: with slots 0 and 2 filled, the new
        // object becomes 1.
        for (UINT i = 0; i < objects; ++i)
            if (!Slot(i)) {
                Slot(i) = object ? object : fallback;
                return;
            }
        // No free slot: nothing else owns the new object, so it is deleted here, and the record
        // counts as broken.
        if (object)
            DeleteObject(object);
        broken = true;
    }
    template <size_t N> std::array<int, N> Shorts() {
        // Reads in file order, which is the reverse of the GDI argument order; callers therefore
        // unpack y before x and bottom before left. After a short read the remaining values are 0,
        // so callers that draw test params.Ok() first.
        std::array<int, N> v{};
        for (int& x : v)
            x = params.S16();
        return v;
    }
    // count (x, y) pairs of 16-bit coordinates.
    std::vector<POINT> Points(size_t count) {
        std::vector<POINT> points;
        // Checks the whole run before allocating: a count of 65535 in a record of a few bytes
        // fails here and no vector of that size is made.
        const uint8_t* p = params.Span(count, 4);
        if (!p)
            return points;
        KByteReader r(p, count * 4);
        points.resize(count);
        for (POINT& pt : points) {
            pt.x = r.S16();
            pt.y = r.S16();
        }
        return points;
    }
};

// ---- State ----

void ScaleExtent(KWmfCall& c, BOOL (*get)(HDC, SIZE*), BOOL (*set)(HDC, int, int, SIZE*)) {
    // The file has y before x and the divisor before the multiplier. With an extent of 200 wide,
    // xNum 3 and xDenom 2, the new width is 200 * 3 / 2 = 300. A zero divisor leaves the extent
    // unchanged without breaking the record.
    const auto [yDenom, yNum, xDenom, xNum] = c.Shorts<4>();
    SIZE ext;
    if (!c.params.Ok() || xDenom == 0 || yDenom == 0 || !get(c.hdc, &ext))
        return;
    set(c.hdc, ext.cx * xNum / xDenom, ext.cy * yNum / yDenom, nullptr);
}

void SaveState(KWmfCall& c) {
    // Counts only saves that succeeded, since RestoreState turns the count into DC save levels.
    if (SaveDC(c.hdc) && c.play)
        ++c.play->saves;
}

// A picture restores only states it saved itself, never the caller's.
void RestoreState(KWmfCall& c) {
    const int which = c.params.S16();
    if (!c.params.Ok() || which == 0)
        return;
    // Outside an enumeration there is no count to hold the record to, so the number goes to the DC
    // as it is.
    if (!c.play) {
        RestoreDC(c.hdc, which);
        return;
    }
    // Turns a relative number into the picture's own level: with 3 open saves, -1 gives 3 and -3
    // gives 1, while -4 gives 0 and is ignored. A positive number already is such a level.
    const int own = which < 0 ? c.play->saves + which + 1 : which;
    if (own < 1 || own > c.play->saves)
        return;
    // baseLevel is the session's own save, so the picture's first save is one above it. With base
    // 2 and own 3 the DC goes back to level 5, and two of the picture's saves stay open.
    if (RestoreDC(c.hdc, c.play->baseLevel + own))
        c.play->saves = own - 1;
}

// True means the function belongs to this group, not that it succeeded; failure shows in the
// call's params and broken. The other group functions answer the same way, which lets PlayRecord
// try them in turn.
bool PlayStateRecord(KWmfCall& c, uint16_t function) {
    KByteReader& r = c.params;
    switch (function) {
    case META_SETBKCOLOR:
        SetBkColor(c.hdc, r.U32());
        return true;
    case META_SETTEXTCOLOR:
        SetTextColor(c.hdc, r.U32());
        return true;
    case META_SETBKMODE:
        SetBkMode(c.hdc, r.U16());
        return true;
    case META_SETMAPMODE:
        SetMapMode(c.hdc, r.U16());
        return true;
    case META_SETROP2:
        SetROP2(c.hdc, r.U16());
        return true;
    case META_SETPOLYFILLMODE:
        SetPolyFillMode(c.hdc, r.U16());
        return true;
    case META_SETSTRETCHBLTMODE:
        SetStretchBltMode(c.hdc, r.U16());
        return true;
    case META_SETTEXTALIGN:
        SetTextAlign(c.hdc, r.U16());
        return true;
    case META_SETTEXTCHAREXTRA:
        SetTextCharacterExtra(c.hdc, r.S16());
        return true;
    case META_SETTEXTJUSTIFICATION: {
        // The break count is stored first, but the GDI call takes the extra space first.
        const auto [count, extra] = c.Shorts<2>();
        SetTextJustification(c.hdc, extra, count);
        return true;
    }
    case META_SETWINDOWORG: {
        const auto [y, x] = c.Shorts<2>();
        SetWindowOrgEx(c.hdc, x, y, nullptr);
        return true;
    }
    case META_SETWINDOWEXT: {
        const auto [y, x] = c.Shorts<2>();
        SetWindowExtEx(c.hdc, x, y, nullptr);
        return true;
    }
    case META_SETVIEWPORTORG: {
        const auto [y, x] = c.Shorts<2>();
        SetViewportOrgEx(c.hdc, x, y, nullptr);
        return true;
    }
    case META_SETVIEWPORTEXT: {
        const auto [y, x] = c.Shorts<2>();
        SetViewportExtEx(c.hdc, x, y, nullptr);
        return true;
    }
    case META_OFFSETWINDOWORG: {
        const auto [y, x] = c.Shorts<2>();
        OffsetWindowOrgEx(c.hdc, x, y, nullptr);
        return true;
    }
    case META_OFFSETVIEWPORTORG: {
        const auto [y, x] = c.Shorts<2>();
        OffsetViewportOrgEx(c.hdc, x, y, nullptr);
        return true;
    }
    case META_SCALEWINDOWEXT:
        // Window and viewport scaling differ in the extent they read and write, so the pair of
        // functions is passed in.
        ScaleExtent(c, GetWindowExtEx, SetWindowExtEx);
        return true;
    case META_SCALEVIEWPORTEXT:
        ScaleExtent(c, GetViewportExtEx, SetViewportExtEx);
        return true;
    case META_MOVETO: {
        const auto [y, x] = c.Shorts<2>();
        MoveToEx(c.hdc, x, y, nullptr);
        return true;
    }
    case META_SAVEDC:
        SaveState(c);
        return true;
    case META_RESTOREDC:
        RestoreState(c);
        return true;
    default:
        return false;
    }
}

// ---- Objects ----

void CreatePenRecord(KWmfCall& c) {
    const UINT style = c.params.U16();
    const int width = c.params.S16();
    // The second half of the pen's width point, which has no use but must be consumed so that the
    // colour is read from its place.
    c.params.S16();
    const COLORREF color = c.params.U32();
    if (c.params.Ok())
        c.Store(CreatePen(static_cast<int>(style & PS_STYLE_MASK), width, color), GetStockObject(NULL_PEN));
}

void CreateBrushRecord(KWmfCall& c) {
    LOGBRUSH lb;
    lb.lbStyle = c.params.U16();
    lb.lbColor = c.params.U32();
    lb.lbHatch = c.params.U16();
    if (!c.params.Ok())
        return;
    // A pattern needs a bitmap the record cannot carry; such brushes come as META_DIBCREATEPATTERNBRUSH.
    HBRUSH brush = lb.lbStyle == BS_SOLID || lb.lbStyle == BS_NULL || lb.lbStyle == BS_HATCHED
                       ? CreateBrushIndirect(&lb)
                       : HBRUSH();
    // An unsupported style gives a null brush here, and the fallback fills the slot, so objects
    // created later keep their indices.
    c.Store(brush, GetStockObject(NULL_BRUSH));
}

void CreateDibBrushRecord(KWmfCall& c) {
    c.params.U16(); // the style: the DIB follows either way
    const UINT usage = c.params.U16();
    if (!c.params.Ok())
        return;
    KDibCopy dib;
    HBRUSH brush;
    // The rest of the record is the packed DIB. A DIB that fails its checks does not break the
    // record; the slot is still taken below.
    if (dib.AssignPacked(c.params.Here(), c.params.Remaining(), usage))
        brush = CreateBrushFromDib(c.hdc, dib);
    c.Store(brush, GetStockObject(NULL_BRUSH));
}

void CreatePaletteRecord(KWmfCall& c) {
    c.params.U16(); // the version
    const uint16_t count = c.params.U16();
    const uint8_t* entries = c.params.Span(count, sizeof(PALETTEENTRY));
    if (!entries)
        return;
    // LOGPALETTE already includes one entry, so this is one entry more than needed and the copy
    // fits even for a count of 0.
    std::vector<uint8_t> storage(sizeof(LOGPALETTE) + size_t(count) * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(storage.data());
    // The version GDI expects is set here, whatever the record gave.
    lp->palVersion = 0x300;
    lp->palNumEntries = count;
    std::memcpy(lp->palPalEntry, entries, size_t(count) * sizeof(PALETTEENTRY));
    // An empty palette is not created; its slot gets the default palette.
    c.Store(count ? CreatePalette(lp) : HPALETTE(), GetStockObject(DEFAULT_PALETTE));
}

// Region16: a header, then scans, each a count of x values, its top and bottom, the (left, right) pairs
// and the count again.
HRGN ReadRegion(KWmfCall& c) {
    KByteReader& r = c.params;
    r.Skip(10); // chain, object type, object count, region size
    const uint16_t scans = r.U16();
    r.Skip(2 + 8); // max scan, bounds
    // Starts empty and grows by the union of the scans' rectangles, so a region without scans
    // stays empty. The caller owns the result, even after a failed read.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // Testing the reader on each turn ends the loop at the first short read and not after up to
    // 65535 empty turns.
    for (uint16_t s = 0; s < scans && r.Ok(); ++s) {
        const uint16_t count = r.U16();
        const int top = r.S16(), bottom = r.S16();
        // count is the number of x values, two for a rectangle: 4 gives two rectangles between the
        // same top and bottom. An odd last value has no partner and forms no rectangle.
        for (uint16_t i = 0; i + 1 < count && r.Ok(); i += 2) {
            const int left = r.S16(), right = r.S16();
            HRGN band = CreateRectRgn(left, top, right, bottom);
            CombineRgn(region, region, band, RGN_OR);
            // Combining copies the band into region, so it can go at once.
            DeleteObject(band);
        }
        r.U16();
    }
    return region;
}

void CreateRegionRecord(KWmfCall& c) {
    HRGN region = ReadRegion(c);
    if (!c.params.Ok()) {
        // A region cut short is dropped and takes no slot: the failed read ends the picture, so no
        // later index depends on it.
        DeleteObject(region);
        return;
    }
    c.Store(region, HGDIOBJ());
}

void SelectRecord(KWmfCall& c) {
    // What happens depends on the object's type and not on the record's function, so both select
    // records come here. An empty slot breaks the record.
    HGDIOBJ object = c.Object(c.params.U16());
    if (!object)
        return;
    if (GetObjectType(object) == OBJ_REGION) {
        // Selecting a region replaces the DC's clip and could open areas outside the one the play
        // started with, so the meta-region is applied again.
        SelectClipRgn(c.hdc, HRGN(object));
        if (c.play)
            c.play->metaRegion->Limit(c.hdc);
        return;
    }
    if (GetObjectType(object) == OBJ_PAL) {
        SelectPalette(c.hdc, HPALETTE(object), FALSE);
        return;
    }
    SelectObject(c.hdc, object);
}

void DeleteRecord(KWmfCall& c) {
    const uint16_t index = c.params.U16();
    // Deleting an empty or missing slot breaks the record.
    if (!c.Object(index))
        return;
    DeleteObject(c.Slot(index));
    // The slot must be emptied: later creations reuse it, and the session deletes what is still in
    // the table when it ends.
    c.Slot(index) = HGDIOBJ();
}

// Only a palette of the picture's own may change: the stock palette is shared by every DC.
void SetPaletteEntriesRecord(KWmfCall& c) {
    const uint16_t start = c.params.U16(), count = c.params.U16();
    const uint8_t* entries = c.params.Span(count, sizeof(PALETTEENTRY));
    if (!entries)
        return;
    const HGDIOBJ selected = GetCurrentObject(c.hdc, OBJ_PAL);
    // Looks for the selected palette among the picture's slots; one the caller had selected is not
    // found there, and the record then changes nothing.
    for (UINT i = 0; i < c.objects; ++i)
        if (c.Slot(i) == selected) {
            std::vector<PALETTEENTRY> copy(count);
            std::memcpy(copy.data(), entries, size_t(count) * sizeof(PALETTEENTRY));
            SetPaletteEntries(HPALETTE(selected), start, count, copy.data());
        }
}

bool PlayObjectRecord(KWmfCall& c, uint16_t function) {
    switch (function) {
    case META_CREATEPENINDIRECT:
        CreatePenRecord(c);
        return true;
    case META_CREATEBRUSHINDIRECT:
        CreateBrushRecord(c);
        return true;
    case META_DIBCREATEPATTERNBRUSH:
        CreateDibBrushRecord(c);
        return true;
    case META_CREATEPATTERNBRUSH:
        // A device-dependent pattern: kept as a slot so that later indices stay right.
        c.Store(HGDIOBJ(), GetStockObject(NULL_BRUSH));
        return true;
    case META_CREATEFONTINDIRECT:
        c.Store(CreateWmfFont(c.params), GetStockObject(SYSTEM_FONT));
        return true;
    case META_CREATEPALETTE:
        CreatePaletteRecord(c);
        return true;
    case META_CREATEREGION:
        CreateRegionRecord(c);
        return true;
    case META_SELECTOBJECT:
    case META_SELECTPALETTE:
        // A palette selection needs no path of its own, as the slot's object tells its type.
        SelectRecord(c);
        return true;
    case META_DELETEOBJECT:
        DeleteRecord(c);
        return true;
    case META_REALIZEPALETTE:
        RealizePalette(c.hdc);
        return true;
    case META_SETPALENTRIES:
        SetPaletteEntriesRecord(c);
        return true;
    default:
        return false;
    }
}

// ---- Shapes ----

void PolyRecord(KWmfCall& c, BOOL (*draw)(HDC, const POINT*, int)) {
    const uint16_t count = c.params.U16();
    // A failed count reads as 0 and too few points give an empty vector; the test below covers
    // both, so no partial line is drawn.
    const std::vector<POINT> points = c.Points(count);
    if (c.params.Ok())
        draw(c.hdc, points.data(), count);
}

void PolyPolygonRecord(KWmfCall& c) {
    const uint16_t polygons = c.params.U16();
    // The counts stand together before the points, so they are checked as one block and summed to
    // learn how many points follow: counts 3 and 4 ask for 7 points, 28 bytes.
    const uint8_t* countBytes = c.params.Span(polygons, 2);
    if (!countBytes)
        return;
    std::vector<INT> counts(polygons);
    // The sum stays in size_t, where even 65535 polygons of 65535 points fit, and Points then
    // holds it to the bytes left.
    size_t total = 0;
    for (size_t i = 0; i < polygons; ++i) {
        uint16_t n;
        std::memcpy(&n, countBytes + 2 * i, 2);
        counts[i] = n;
        total += n;
    }
    const std::vector<POINT> points = c.Points(total);
    if (c.params.Ok())
        PolyPolygon(c.hdc, points.data(), counts.data(), polygons);
}

void ArcRecord(KWmfCall& c, BOOL (*draw)(HDC, int, int, int, int, int, int, int, int)) {
    // The arguments come last to first: end point, start point, then the box from bottom to left.
    // KMetaDc writes its arcs in the same order.
    const auto [ye, xe, ys, xs, b, r, t, l] = c.Shorts<8>();
    if (c.params.Ok())
        draw(c.hdc, l, t, r, b, xs, ys, xe, ye);
}

void BoxRecord(KWmfCall& c, BOOL (*draw)(HDC, int, int, int, int)) {
    const auto [b, r, t, l] = c.Shorts<4>();
    if (c.params.Ok())
        draw(c.hdc, l, t, r, b);
}

bool PlayShapeRecord(KWmfCall& c, uint16_t function) {
    switch (function) {
    case META_LINETO: {
        const auto [y, x] = c.Shorts<2>();
        if (c.params.Ok())
            LineTo(c.hdc, x, y);
        return true;
    }
    case META_POLYLINE:
        PolyRecord(c, Polyline);
        return true;
    case META_POLYGON:
        PolyRecord(c, Polygon);
        return true;
    case META_POLYPOLYGON:
        PolyPolygonRecord(c);
        return true;
    case META_RECTANGLE:
        BoxRecord(c, Rectangle);
        return true;
    case META_ELLIPSE:
        BoxRecord(c, Ellipse);
        return true;
    case META_ROUNDRECT: {
        // The corner ellipse's height and width come first, ahead of the box.
        const auto [h, w, b, r, t, l] = c.Shorts<6>();
        if (c.params.Ok())
            RoundRect(c.hdc, l, t, r, b, w, h);
        return true;
    }
    case META_ARC:
        ArcRecord(c, Arc);
        return true;
    case META_PIE:
        ArcRecord(c, Pie);
        return true;
    case META_CHORD:
        ArcRecord(c, Chord);
        return true;
    case META_SETPIXEL: {
        const COLORREF color = c.params.U32();
        const auto [y, x] = c.Shorts<2>();
        if (c.params.Ok())
            SetPixelV(c.hdc, x, y, color);
        return true;
    }
    case META_FLOODFILL:
    case META_EXTFLOODFILL: {
        // The older record has no type WORD and stands for a fill up to a border colour; reading
        // one there would shift the colour and the point.
        const UINT type = function == META_EXTFLOODFILL ? c.params.U16() : FLOODFILLBORDER;
        const COLORREF color = c.params.U32();
        const auto [y, x] = c.Shorts<2>();
        if (c.params.Ok())
            ExtFloodFill(c.hdc, x, y, color, type);
        return true;
    }
    default:
        return false;
    }
}

// ---- Regions and clipping ----

void FillRegionRecord(KWmfCall& c, bool frame) {
    const uint16_t regionIndex = c.params.U16(), brushIndex = c.params.U16();
    // Filling has no edge sizes, so nothing is read for it. When framing, the height of the edge
    // comes before its width.
    const auto [h, w] = frame ? c.Shorts<2>() : std::array<int, 2>{};
    // Both slots are looked up before drawing, so a missing brush breaks the record even if the
    // region is there.
    HGDIOBJ region = c.Object(regionIndex), brush = c.Object(brushIndex);
    if (!c.params.Ok() || !region || !brush)
        return;
    if (frame)
        FrameRgn(c.hdc, HRGN(region), HBRUSH(brush), w, h);
    else
        FillRgn(c.hdc, HRGN(region), HBRUSH(brush));
}

void LimitClip(KWmfCall& c) {
    // A record played outside an enumeration has no play and so no starting clip to hold to.
    if (c.play)
        c.play->metaRegion->Limit(c.hdc);
}

bool PlayRegionRecord(KWmfCall& c, uint16_t function) {
    switch (function) {
    case META_FILLREGION:
        FillRegionRecord(c, false);
        return true;
    case META_FRAMEREGION:
        FillRegionRecord(c, true);
        return true;
    case META_PAINTREGION:
    case META_INVERTREGION: {
        HGDIOBJ region = c.Object(c.params.U16());
        if (region)
            (function == META_PAINTREGION ? PaintRgn : InvertRgn)(c.hdc, HRGN(region));
        return true;
    }
    case META_SELECTCLIPREGION: {
        // An empty slot stands for no clip region; only an index past the table is broken.
        const uint16_t index = c.params.U16();
        if (index >= c.objects)
            c.broken = true;
        // The index must have passed the range test, as Slot does none. A null region is let
        // through on purpose: it removes the picture's clip.
        HGDIOBJ region = c.broken ? HGDIOBJ() : c.Slot(index);
        if (c.params.Ok() && !c.broken) {
            SelectClipRgn(c.hdc, HRGN(region));
            // Selecting no region would clear the DC's clip altogether; this puts back the one the
            // play began with.
            LimitClip(c);
        }
        return true;
    }
    case META_INTERSECTCLIPRECT:
    case META_EXCLUDECLIPRECT: {
        // Intersecting and excluding can only shrink the clip, so no new limit is needed here.
        const auto [b, r, t, l] = c.Shorts<4>();
        if (c.params.Ok())
            (function == META_INTERSECTCLIPRECT ? IntersectClipRect : ExcludeClipRect)(c.hdc, l, t, r, b);
        return true;
    }
    case META_OFFSETCLIPRGN: {
        const auto [y, x] = c.Shorts<2>();
        if (c.params.Ok()) {
            // Moving the clip can carry it past the starting one, so it is limited again.
            OffsetClipRgn(c.hdc, x, y);
            LimitClip(c);
        }
        return true;
    }
    default:
        return false;
    }
}

// ---- Bitmaps ----

// The DIB that ends a bitmap record; false (nothing drawn) when it does not fit or cannot be drawn.
bool TrailingDib(KWmfCall& c, UINT usage, KDibCopy& dib) {
    // The checks run on the DIB's bytes and leave the reader alone: a DIB that cannot be drawn is
    // passed over and the picture goes on, while parameters cut short before it end the picture.
    return c.params.Ok() && dib.AssignPacked(c.params.Here(), c.params.Remaining(), usage);
}

// The blit records without a source bitmap are pattern blits; they have one reserved word more.
bool HasNoSource(const KWmfCall& c, size_t sourcelessWords) {
    // Must be asked right after the raster operation is read, while the reader stands at the first
    // coordinate.
    return c.params.Remaining() == sourcelessWords * 2;
}

// The old records' device-dependent bitmap: type, width, height, bytes a row, planes and bits a pixel (a
// byte each), then the rows, top row first. It becomes a bitmap of its own format; one the screen cannot
// hold draws nothing, as on a device of another depth.
HBITMAP TrailingBitmap16(KWmfCall& c) {
    c.params.S16(); // the bitmap type
    const int64_t width = c.params.S16(), height = c.params.S16(), rowBytes = c.params.S16();
    const uint16_t planesAndBits = c.params.U16();
    const int planes = planesAndBits & 0xFF, bits = planesAndBits >> 8;
    if (!c.params.Ok() || width <= 0 || height <= 0 || planes != 1)
        return HBITMAP();
    // Bits are rounded up to 16-bit units: a row of 10 pixels at 4 bits is 40 bits, so 3 WORDs or
    // 6 bytes.
    const int64_t packed = (width * bits + 15) / 16 * 2; // CreateBitmap takes WORD-aligned rows
    // Rows shorter than the pixels need are refused; longer ones carry padding that the copy below
    // leaves out.
    if (bits == 0 || rowBytes < packed)
        return HBITMAP();
    // Unlike the header tests above, which just draw nothing, missing rows fail the reader and so
    // end the picture.
    const uint8_t* rows = c.params.Span(static_cast<size_t>(height), static_cast<size_t>(rowBytes));
    if (!rows)
        return HBITMAP();
    std::vector<uint8_t> pixels(static_cast<size_t>(packed * height));
    // Moves from the record's row spacing to the packed one: with 8-byte rows and 6 packed bytes,
    // row 2 is copied from byte 16 to byte 12.
    for (int64_t y = 0; y < height; ++y)
        std::memcpy(pixels.data() + y * packed, rows + y * rowBytes, static_cast<size_t>(packed));
    return CreateBitmap(static_cast<int>(width), static_cast<int>(height), 1, static_cast<UINT>(bits),
                        pixels.data());
}

// The picture of a blit record, from the DIB of the newer records or the device bitmap of the older.
void BlitPicture(KWmfCall& c, bool dib, int x, int y, int w, int h, int xs, int ys, int sw, int sh,
                 DWORD rop) {
    if (dib) {
        KDibCopy copy;
        if (TrailingDib(c, DIB_RGB_COLORS, copy))
            StretchDIBits(c.hdc, x, y, w, h, xs, ys, sw, sh, copy.Bits(), copy.Info(), DIB_RGB_COLORS, rop);
        return;
    }
    // The device bitmap is drawn through a memory DC. It is deselected before the DC and the
    // bitmap are deleted, since a selected bitmap would not be deleted.
    HBITMAP bitmap = TrailingBitmap16(c);
    if (!bitmap)
        return;
    HDC source = CreateCompatibleDC(c.hdc);
    HGDIOBJ previous = SelectObject(source, bitmap);
    StretchBlt(c.hdc, x, y, w, h, source, xs, ys, sw, sh, rop);
    SelectObject(source, previous);
    DeleteDC(source);
    DeleteObject(bitmap);
}

void BitBltRecord(KWmfCall& c, bool dib) {
    const DWORD rop = c.params.U32();
    // Seven WORDs, 14 bytes, mean no source. A record with one has six coordinates and at least
    // the 10-byte bitmap header, 22 bytes, so the two cannot be confused.
    if (HasNoSource(c, 7)) {
        const auto [reserved, ys, xs, h, w, y, x] = c.Shorts<7>();
        (void)reserved, (void)ys, (void)xs;
        if (c.params.Ok())
            PatBlt(c.hdc, x, y, w, h, rop);
        return;
    }
    const auto [ys, xs, h, w, y, x] = c.Shorts<6>();
    // The source size equals the target size, so both kinds of blit share the stretching path at a
    // scale of one.
    BlitPicture(c, dib, x, y, w, h, xs, ys, w, h, rop);
}

void StretchBltRecord(KWmfCall& c, bool dib) {
    const DWORD rop = c.params.U32();
    if (HasNoSource(c, 9)) {
        // The first five WORDs have no use without a source; the target follows as height, width,
        // y, x at indices 5 to 8.
        const auto v = c.Shorts<9>();
        if (c.params.Ok())
            PatBlt(c.hdc, v[8], v[7], v[6], v[5], rop);
        return;
    }
    const auto [sh, sw, ys, xs, h, w, y, x] = c.Shorts<8>();
    BlitPicture(c, dib, x, y, w, h, xs, ys, sw, sh, rop);
}

void StretchDibRecord(KWmfCall& c) {
    const DWORD rop = c.params.U32();
    // Stretch records say how their colour table is to be read; the same value must go to the size
    // check and to the drawing call, as palette indices take half the room of colours.
    const UINT usage = c.params.U16();
    const auto [sh, sw, ys, xs, h, w, y, x] = c.Shorts<8>();
    KDibCopy dib;
    if (TrailingDib(c, usage, dib))
        StretchDIBits(c.hdc, x, y, w, h, xs, ys, sw, sh, dib.Bits(), dib.Info(), usage, rop);
}

void SetDibToDeviceRecord(KWmfCall& c) {
    const UINT usage = c.params.U16();
    // Read as signed like the rest, then cast back where the call takes unsigned sizes: a width of
    // 40000 arrives as -25536 and the cast makes it 40000 again.
    const auto [scans, start, ys, xs, h, w, y, x] = c.Shorts<8>();
    KDibCopy dib;
    if (TrailingDib(c, usage, dib))
        SetDIBitsToDevice(c.hdc, x, y, static_cast<uint16_t>(w), static_cast<uint16_t>(h), xs, ys,
                          static_cast<uint16_t>(start), static_cast<uint16_t>(scans), dib.Bits(), dib.Info(),
                          usage);
}

void PatBltRecord(KWmfCall& c) {
    const DWORD rop = c.params.U32();
    const auto [h, w, y, x] = c.Shorts<4>();
    if (c.params.Ok())
        PatBlt(c.hdc, x, y, w, h, rop);
}

bool PlayBitmapRecord(KWmfCall& c, uint16_t function) {
    switch (function) {
    case META_PATBLT:
        PatBltRecord(c);
        return true;
    case META_DIBBITBLT:
    case META_BITBLT:
        // The two functions share a layout up to the picture, so the flag only picks a DIB or a
        // device bitmap at the end.
        BitBltRecord(c, function == META_DIBBITBLT);
        return true;
    case META_DIBSTRETCHBLT:
    case META_STRETCHBLT:
        StretchBltRecord(c, function == META_DIBSTRETCHBLT);
        return true;
    case META_STRETCHDIB:
        StretchDibRecord(c);
        return true;
    case META_SETDIBTODEV:
        SetDibToDeviceRecord(c);
        return true;
    default:
        return false;
    }
}

bool PlayTextRecord(KWmfCall& c, uint16_t function) {
    switch (function) {
    case META_TEXTOUT:
        PlayWmfTextOut(c.hdc, c.params);
        return true;
    case META_EXTTEXTOUT:
        PlayWmfExtTextOut(c.hdc, c.params);
        return true;
    default:
        return false;
    }
}

// Plays one record; false when the record is broken (it claims more than it holds, names a missing
// object, or has no slot for a new one), which ends the picture.
bool PlayRecord(HDC hdc, HANDLETABLE* table, UINT objects, KWmfPlay* play, const METARECORD& record) {
    // Three WORDs are the size and the function; less would make the parameter length below wrap
    // around.
    if (record.rdSize < 3)
        return false;
    // The parameters start 6 bytes in and their length comes from the record's own size: rdSize 5
    // leaves 4 bytes, two parameters. The caller must have made sure that many bytes are there.
    KWmfCall c{hdc, table, objects, play,
               KByteReader(reinterpret_cast<const uint8_t*>(&record) + 6, size_t(record.rdSize) * 2 - 6)};
    // The groups are tried in turn, and the first one that knows the function ends the search.
    const uint16_t function = record.rdFunction;
    // Unknown records, and those with nothing to draw here (escapes, mapper flags), are skipped.
    PlayStateRecord(c, function) || PlayObjectRecord(c, function) || PlayShapeRecord(c, function) ||
        PlayRegionRecord(c, function) || PlayBitmapRecord(c, function) || PlayTextRecord(c, function);
    return c.params.Ok() && !c.broken;
}

// ---- Enumeration ----

using KRecordVisitor = bool (*)(HDC, KWmfPlay&, METARECORD*, MFENUMPROC, LPARAM);

// Walks the records in file order and gives each to visit, which either plays it or hands it to
// the caller's hook. FALSE means a bad handle or header, a record size that does not fit, or a
// visitor that stopped; the session's destructor puts the DC back on those paths too.
BOOL Enumerate(HDC hdc, HMETAFILE metafile, KRecordVisitor visit, MFENUMPROC proc, LPARAM data) {
    // This reference keeps the bytes alive if a hook deletes the metafile during the walk.
    const KMetaBytes bytes = WindowsMetaFileBytes(metafile);
    KWmfLayout layout;
    if (!bytes || !ReadWmfLayout(*bytes, layout))
        return FALSE;
    // Makes the object table from the header's count, at least one slot, and saves the DC; it must
    // outlive the loop, since play refers into it.
    KWmfSession session(hdc, layout.objects);
    if (!session.Started())
        return FALSE;
    KWmfPlay& play = session.Play();
    std::vector<uint32_t> scratch;
    for (size_t at = layout.headerBytes; at + 6 <= layout.end;) {
        uint32_t words;
        std::memcpy(&words, bytes->data() + at, 4);
        // A size below 3 would not move past the record's own head, and one beyond the end would
        // read outside the bytes. Dividing the room left, and not doubling words, keeps the test
        // free of overflow.
        if (words < 3 || words > (layout.end - at) / 2)
            return FALSE;
        const size_t recordBytes = size_t(words) * 2;
        // Records are only WORD-aligned in the file; the hook and the player get an aligned copy.
        scratch.assign((recordBytes + 3) / 4 + 1, 0);
        std::memcpy(scratch.data(), bytes->data() + at, recordBytes);
        auto* record = reinterpret_cast<METARECORD*>(scratch.data());
        // The end record is not shown to the visitor. Records that run out without one also count
        // as a full play.
        if (record->rdFunction == META_EOF)
            break;
        if (!visit(hdc, play, record, proc, data))
            return FALSE;
        // Uses the size read from the file, so a hook that changes its copy of the record does not
        // shift the walk.
        at += recordBytes;
    }
    return TRUE;
}

bool PlayVisitor(HDC hdc, KWmfPlay& play, METARECORD* record, MFENUMPROC, LPARAM) {
    // The slot count is the table's real length, which may be one more than the header's when that
    // was 0.
    play.broken = !PlayRecord(hdc, play.Table(), static_cast<UINT>(play.objects.size()), &play, *record);
    return !play.broken;
}

bool HookVisitor(HDC hdc, KWmfPlay& play, METARECORD* record, MFENUMPROC proc, LPARAM data) {
    // The hook normally plays the record through PlayMetaFileRecord, which marks this play broken
    // on failure; both its answer and that mark can stop the walk.
    const int more = proc(hdc, play.Table(), record, static_cast<int>(play.objects.size()), data);
    return more && !play.broken;
}

} // namespace

BOOL PlayMetaFile(HDC hdc, HMETAFILE metafile) {
    // Plays directly, without a hook; the null procedure is not used by PlayVisitor.
    return Enumerate(hdc, metafile, PlayVisitor, nullptr, 0);
}

BOOL EnumMetaFile(HDC hdc, HMETAFILE metafile, MFENUMPROC proc, LPARAM data) {
    if (!proc)
        return FALSE;
    return Enumerate(hdc, metafile, HookVisitor, proc, data);
}

BOOL PlayMetaFileRecord(HDC hdc, HANDLETABLE* table, METARECORD* record, UINT objects) {
    if (!table || !record)
        return FALSE;
    // The table's address tells which play a hook is part of. With a play found, saves are counted
    // and the clip limited; a table of the caller's own gives null, and the record is played
    // without either.
    KWmfPlay* play = KWmfSession::Find(table);
    // The hook passes the count itself, so it is cut to the table's real length before slots are
    // indexed by it.
    if (play)
        objects = std::min<UINT>(objects, static_cast<UINT>(play->objects.size()));
    const bool ok = PlayRecord(hdc, table, objects, play, *record);
    // A broken record ends the picture even when the hook would go on.
    if (!ok && play)
        play->broken = true;
    return ok ? TRUE : FALSE;
}
