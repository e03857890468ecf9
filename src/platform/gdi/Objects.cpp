/*
 * Keeps one process-wide table that turns numeric handles into GDI objects and device contexts,
 * and builds the calls that create, select, query and delete them on top of it. A create call
 * fills in an object and RegisterObject files it under a fresh id. SelectObject resolves the
 * handle and stores both the shared pointer and the handle in the DC's state. Objects and DCs draw
 * their ids from one counter, so a value found in one map is not in the other. Deleting removes
 * only the table's reference, so a DC that still holds the object can go on using it.
 */
#include "platform/gdi/GdiInternal.h"
#include "platform/metafile/MetaRecorder.h"

#include <algorithm>
#include <cstring>

namespace {

struct KObjectTable {
    // Identifiers only grow, so a stale handle never names a later object.
    uint32_t nextId = 0x100;
    // Shared ownership: erasing an entry retires the handle, while a DC or a running call that
    // holds the pointer keeps the object.
    std::unordered_map<uint32_t, std::shared_ptr<KGdiObject>> objects;
    // Held by pointer so that a KDC stays at the same address when the map rehashes; FindDC hands
    // out that raw address.
    std::unordered_map<uint32_t, std::unique_ptr<KDC>> dcs;
    // Indexed directly by the Windows stock constants (WHITE_BRUSH is 0, DEFAULT_GUI_FONT is 17).
    // Slot 9 has no constant and is left unfilled.
    HGDIOBJ stock[18];
    HGDIOBJ defaultBitmap;
    std::shared_ptr<KPaletteObject> defaultPalette;
    // Filled on demand by GetSysColorBrush, one brush per colour index.
    std::unordered_map<int, HBRUSH> sysColorBrushes;
};

// Takes the table as a parameter because it runs while Table() is still building its static;
// calling Table() from here would re-enter that initialisation. The stock flag is what makes
// DeleteObject leave the entry in place.
HGDIOBJ AddStock(KObjectTable& t, std::shared_ptr<KGdiObject> object) {
    object->stock = true;
    const uint32_t id = t.nextId++;
    t.objects.emplace(id, std::move(object));
    return HGDIOBJ(id);
}

std::shared_ptr<KGdiObject> StockBrush(COLORREF color, UINT style) {
    auto brush = std::make_shared<KBrushObject>();
    brush->style = style;
    brush->color = color;
    return brush;
}

std::shared_ptr<KGdiObject> StockPen(COLORREF color, int style) {
    auto pen = std::make_shared<KPenObject>();
    pen->style = static_cast<UINT>(style);
    pen->color = color;
    return pen;
}

// Builds the table on first use and never frees it, so handles still resolve while other static
// objects are being destroyed at exit. Nothing called inside the initialiser may use Table(),
// directly or through RegisterObject or FindObject.
KObjectTable& Table() {
    static KObjectTable* table = [] {
        auto* t = new KObjectTable;
        t->stock[WHITE_BRUSH] = AddStock(*t, StockBrush(RGB(255, 255, 255), BS_SOLID));
        t->stock[LTGRAY_BRUSH] = AddStock(*t, StockBrush(RGB(192, 192, 192), BS_SOLID));
        t->stock[GRAY_BRUSH] = AddStock(*t, StockBrush(RGB(128, 128, 128), BS_SOLID));
        t->stock[DKGRAY_BRUSH] = AddStock(*t, StockBrush(RGB(64, 64, 64), BS_SOLID));
        t->stock[BLACK_BRUSH] = AddStock(*t, StockBrush(RGB(0, 0, 0), BS_SOLID));
        t->stock[NULL_BRUSH] = AddStock(*t, StockBrush(0, BS_NULL));
        t->stock[WHITE_PEN] = AddStock(*t, StockPen(RGB(255, 255, 255), PS_SOLID));
        t->stock[BLACK_PEN] = AddStock(*t, StockPen(RGB(0, 0, 0), PS_SOLID));
        t->stock[NULL_PEN] = AddStock(*t, StockPen(0, PS_NULL));
        for (int index : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                          SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT}) {
            auto font = std::make_shared<KFontObject>();
            font->stockIndex = index;
            font->logFont = StockLogFont(index);
            t->stock[index] = AddStock(*t, font);
        }
        auto palette = std::make_shared<KPaletteObject>();
        // Unpacks 0x00RRGGBB into separate bytes: 0x00FF8000 becomes red 255, green 128, blue 0.
        for (KRgb c : StaticColors())
            palette->entries.push_back(PALETTEENTRY{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0});
        // The pointer and the DEFAULT_PALETTE handle name the same object, so RegisterDC can set
        // both without a lookup.
        t->defaultPalette = palette;
        t->stock[DEFAULT_PALETTE] = AddStock(*t, palette);
        t->defaultBitmap = AddStock(*t, MakeDeviceBitmap(1, 1, true));
        return t;
    }();
    return *table;
}

// Follows the GetObject convention: a null buffer asks for the full size, otherwise as much as
// fits is copied and that count returned. A 24-byte value with 10 bytes available writes 10 and
// returns 10.
int CopyOut(const void* value, int size, int available, LPVOID out) {
    if (!out)
        return size;
    const int n = std::min(size, available);
    if (n <= 0)
        return 0;
    std::memcpy(out, value, static_cast<size_t>(n));
    return n;
}

int GetBitmapObject(const KBitmapObject& b, int size, LPVOID out) {
    BITMAP bm;
    bm.bmWidth = b.bmp.width;
    bm.bmHeight = b.bmp.height;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(b.bmp.bpp());
    if (b.isDibSection) {
        bm.bmWidthBytes = b.bmp.stride;
        bm.bmBits = b.bmp.bits;
    } else {
        // A device-dependent bitmap reports WORD-aligned rows and no bits, as Windows does.
        bm.bmWidthBytes = ((b.bmp.width * b.bmp.bpp() + 15) / 16) * 2;
    }
    // A DIB section answers with the larger structure when the buffer can hold it whole or when
    // only the size is asked for. A smaller buffer gets the plain BITMAP, never a cut-off
    // DIBSECTION.
    if (b.isDibSection && (size >= static_cast<int>(sizeof(DIBSECTION)) || !out)) {
        DIBSECTION ds;
        ds.dsBm = bm;
        ds.dsBmih = b.dibHeader;
        std::memcpy(ds.dsBitfields, b.masks, sizeof ds.dsBitfields);
        return CopyOut(&ds, sizeof ds, size, out);
    }
    return CopyOut(&bm, sizeof bm, size, out);
}

} // namespace

HGDIOBJ RegisterObject(std::shared_ptr<KGdiObject> object) {
    KObjectTable& t = Table();
    const uint32_t id = t.nextId++;
    t.objects.emplace(id, std::move(object));
    return HGDIOBJ(id);
}

// Returns a shared pointer, so the object outlives a DeleteObject made while the caller is still
// using it. Unknown and deleted handles give null.
std::shared_ptr<KGdiObject> FindObject(HGDIOBJ handle) {
    KObjectTable& t = Table();
    auto it = t.objects.find(handle.id);
    return it == t.objects.end() ? nullptr : it->second;
}

std::shared_ptr<KPaletteObject> DefaultPalette() {
    return Table().defaultPalette;
}
HBITMAP DefaultBitmapHandle() {
    return HBITMAP(Table().defaultBitmap);
}

// The pointer is borrowed from the table and is valid only until DestroyDC is called for this
// handle.
KDC* FindDC(HDC hdc) {
    KObjectTable& t = Table();
    auto it = t.dcs.find(hdc.id);
    return it == t.dcs.end() ? nullptr : it->second.get();
}

// Takes ownership of a non-null DC whose kind is already set, and overwrites its pen, brush, font
// and palette with the stock defaults. Only a memory DC gets the default 1x1 mono bitmap; for
// other kinds the bitmap stays as the caller left it.
HDC RegisterDC(std::unique_ptr<KDC> dc) {
    KObjectTable& t = Table();
    const uint32_t id = t.nextId++;
    // SelectObject and DestroyDC compare this id with a bitmap's selectedInto to tell who holds
    // it.
    dc->id = id;
    KDcState& s = dc->state;
    s.penHandle = HPEN(t.stock[BLACK_PEN]);
    s.pen = FindObjectOf<KPenObject>(s.penHandle, OBJ_PEN);
    s.brushHandle = HBRUSH(t.stock[WHITE_BRUSH]);
    s.brush = FindObjectOf<KBrushObject>(s.brushHandle, OBJ_BRUSH);
    s.fontHandle = HFONT(t.stock[SYSTEM_FONT]);
    s.font = FindObjectOf<KFontObject>(s.fontHandle, OBJ_FONT);
    s.paletteHandle = HPALETTE(t.stock[DEFAULT_PALETTE]);
    s.palette = t.defaultPalette;
    if (dc->kind == KDcKind::Memory) {
        s.bitmapHandle = HBITMAP(t.defaultBitmap);
        s.bitmap = FindObjectOf<KBitmapObject>(s.bitmapHandle, OBJ_BITMAP);
    }
    t.dcs.emplace(id, std::move(dc));
    return HDC(id);
}

void DestroyDC(HDC hdc) {
    KDC* dc = FindDC(hdc);
    if (!dc)
        return;
    // Frees the bitmap for selection into another DC; otherwise it would stay tied to an id that
    // no longer exists. Stock bitmaps keep selectedInto at 0 and so never match.
    if (dc->state.bitmap && dc->state.bitmap->selectedInto == dc->id)
        dc->state.bitmap->selectedInto = 0;
    Table().dcs.erase(hdc.id);
}

HGDIOBJ GetStockObject(int index) {
    // Slot 9 is the gap in the stock numbering and holds no object.
    if (index < 0 || index >= 18 || index == 9)
        return HGDIOBJ();
    return Table().stock[index];
}

DWORD GetObjectType(HGDIOBJ object) {
    if (auto o = FindObject(object))
        return o->type;
    if (KDC* dc = FindDC(HDC(object.id)))
        return dc->kind == KDcKind::Memory ? OBJ_MEMDC : OBJ_DC;
    return 0;
}

BOOL DeleteObject(HGDIOBJ object) {
    KObjectTable& t = Table();
    auto it = t.objects.find(object.id);
    if (it == t.objects.end())
        return FALSE;
    // A DC that still holds the object keeps it alive until it selects another one.
    if (!it->second->stock) {
        // Called before the erase, while the handle still resolves. The iterator is used again
        // afterwards, so the call must not remove this entry or add objects to the table.
        KMetaDc::ObjectDeleted(object);
        t.objects.erase(it);
    }
    // Stock objects also report success, though nothing was removed.
    return TRUE;
}

// Returns the handle that was selected before, so the caller can restore it later, or an empty
// handle on failure. Restoring fails if that object was deleted in the meantime, since its handle
// no longer resolves.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    // Metafile DCs are passed on before any lookup in this table.
    if (IsMetaFileDC(hdc))
        return KMetaDc::SelectObject(hdc, object);
    KDC* dc = FindDC(hdc);
    std::shared_ptr<KGdiObject> o = FindObject(object);
    if (!dc || !o)
        return HGDIOBJ();
    KDcState& s = dc->state;
    switch (o->type) {
    case OBJ_BITMAP: {
        auto bitmap = std::static_pointer_cast<KBitmapObject>(o);
        if (dc->kind != KDcKind::Memory)
            return HGDIOBJ();
        // A bitmap lives in one DC at a time (the shared default bitmap excepted).
        if (!bitmap->stock && bitmap->selectedInto != 0 && bitmap->selectedInto != dc->id)
            return HGDIOBJ();
        HGDIOBJ previous = s.bitmapHandle;
        // The old bitmap is released before the new one is claimed. When the same bitmap is
        // selected again, the reverse order would leave it marked free while still in use.
        if (s.bitmap && s.bitmap->selectedInto == dc->id)
            s.bitmap->selectedInto = 0;
        s.bitmap = bitmap;
        s.bitmapHandle = HBITMAP(object);
        // The default bitmap is left unmarked because many memory DCs hold it at once.
        if (!bitmap->stock)
            bitmap->selectedInto = dc->id;
        return previous;
    }
    case OBJ_PEN: {
        HGDIOBJ previous = s.penHandle;
        // The pointer keeps the pen alive for drawing after a DeleteObject; the handle is kept
        // only to be reported back.
        s.pen = std::static_pointer_cast<KPenObject>(o);
        s.penHandle = HPEN(object);
        return previous;
    }
    case OBJ_BRUSH: {
        HGDIOBJ previous = s.brushHandle;
        s.brush = std::static_pointer_cast<KBrushObject>(o);
        s.brushHandle = HBRUSH(object);
        return previous;
    }
    case OBJ_FONT: {
        HGDIOBJ previous = s.fontHandle;
        s.font = std::static_pointer_cast<KFontObject>(o);
        s.fontHandle = HFONT(object);
        return previous;
    }
    case OBJ_REGION: {
        // Selecting a region sets the clip and answers the region's kind, as Windows does.
        return HGDIOBJ(static_cast<uint32_t>(SelectClipRgn(hdc, HRGN(object))));
    }
    // Palettes end up here and are refused, leaving the DC unchanged.
    default:
        return HGDIOBJ();
    }
}

// Reports the handle stored at selection time, which may already have been deleted from the table
// while the DC keeps the object.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    KDC* dc = FindDC(hdc);
    if (!dc)
        return HGDIOBJ();
    switch (type) {
    case OBJ_PEN:
        return dc->state.penHandle;
    case OBJ_BRUSH:
        return dc->state.brushHandle;
    case OBJ_FONT:
        return dc->state.fontHandle;
    case OBJ_PAL:
        return dc->state.paletteHandle;
    case OBJ_BITMAP:
        return dc->state.bitmapHandle;
    default:
        return HGDIOBJ();
    }
}

int GetObjectA(HGDIOBJ object, int size, LPVOID out) {
    std::shared_ptr<KGdiObject> o = FindObject(object);
    // A null buffer is a size query and passes whatever the size argument is; a real buffer needs
    // a positive size.
    if (!o || (out && size <= 0))
        return 0;
    switch (o->type) {
    case OBJ_BITMAP:
        return GetBitmapObject(static_cast<const KBitmapObject&>(*o), size, out);
    case OBJ_PEN: {
        const auto& pen = static_cast<const KPenObject&>(*o);
        LOGPEN lp;
        lp.lopnStyle = pen.style;
        lp.lopnWidth.x = pen.width;
        lp.lopnColor = pen.color;
        return CopyOut(&lp, sizeof lp, size, out);
    }
    case OBJ_BRUSH: {
        const auto& brush = static_cast<const KBrushObject&>(*o);
        LOGBRUSH lb;
        lb.lbStyle = brush.style;
        lb.lbColor = brush.color;
        lb.lbHatch = static_cast<ULONG_PTR>(brush.hatch);
        return CopyOut(&lb, sizeof lb, size, out);
    }
    case OBJ_FONT:
        return GetFontObject(static_cast<const KFontObject&>(*o), size, out);
    case OBJ_PAL: {
        // For a palette the answer is just its entry count as a 16-bit word, not the entries.
        const WORD count = static_cast<WORD>(static_cast<const KPaletteObject&>(*o).entries.size());
        return CopyOut(&count, sizeof count, size, out);
    }
    default:
        return 0;
    }
}

// ---- Pens ----

HPEN CreatePen(int style, int width, COLORREF color) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME)
        return HPEN();
    auto pen = std::make_shared<KPenObject>();
    pen->style = static_cast<UINT>(style);
    // A negative width is stored as 0.
    pen->width = std::max(width, 0);
    pen->color = color;
    return HPEN(RegisterObject(pen));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    return pen ? CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : HPEN();
}

// Only solid-brush pens: the end caps and joins are kept but drawn round.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
    (void)styleCount;
    (void)styles;
    if (!brush || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL))
        return HPEN();
    const int kind = static_cast<int>(style & PS_STYLE_MASK);
    // Refuses the kinds above PS_INSIDEFRAME, user-supplied dashes among them, which is why the
    // style array can be ignored.
    if (kind > PS_INSIDEFRAME)
        return HPEN();
    auto pen = std::make_shared<KPenObject>();
    // A null brush gives a pen that draws nothing, whatever line style was asked for; its cap,
    // join and type bits are dropped.
    pen->style = brush->lbStyle == BS_NULL ? PS_NULL : style;
    // Geometric widths are capped at 1048576, so a huge unsigned value such as 0xFFFFFFFF cannot
    // turn negative in the cast. Cosmetic pens always get width 1.
    pen->width =
        (style & PS_TYPE_MASK) == PS_GEOMETRIC ? static_cast<int>(std::min<DWORD>(width, 1 << 20)) : 1;
    pen->color = brush->lbColor;
    return HPEN(RegisterObject(pen));
}

// ---- Brushes ----

HBRUSH CreateSolidBrush(COLORREF color) {
    auto brush = std::make_shared<KBrushObject>();
    brush->color = color;
    return HBRUSH(RegisterObject(brush));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return HBRUSH();
    auto brush = std::make_shared<KBrushObject>();
    brush->style = BS_HATCHED;
    brush->hatch = hatch;
    brush->color = color;
    return HBRUSH(RegisterObject(brush));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    auto source = FindObjectOf<KBitmapObject>(bitmap, OBJ_BITMAP);
    if (!source)
        return HBRUSH();
    auto brush = std::make_shared<KBrushObject>();
    brush->style = BS_PATTERN;
    // This copies the bits pointer too, so until it is redirected below the copy still points at
    // the source's pixels.
    brush->pattern = std::make_shared<KBitmap>(source->bmp);
    KBitmap& copy = *brush->pattern;
    // Reads through bits rather than storage, because a bitmap's pixels may lie in memory that its
    // storage does not own. An 8x8 mono bitmap with a 4-byte stride copies 32 bytes.
    copy.storage.assign(source->bmp.bits, source->bmp.bits + static_cast<size_t>(copy.stride) * copy.height);
    // From here the brush no longer depends on the source, which may be redrawn or deleted.
    copy.bits = copy.storage.data();
    // A mono pattern takes the DC's text and background colours, as a mono bitmap does.
    copy.monoUsesDcColors = copy.format == KPixelFormat::Mono1;
    return HBRUSH(RegisterObject(brush));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb)
        return HBRUSH();
    switch (lb->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(lb->lbColor);
    case BS_NULL:
        // This is the shared stock brush, not a new one; deleting it succeeds and changes nothing.
        return HBRUSH(GetStockObject(NULL_BRUSH));
    case BS_HATCHED:
        return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN:
        // For a pattern brush lbHatch carries the bitmap's handle value instead of a hatch style.
        return CreatePatternBrush(HBITMAP(static_cast<uint32_t>(lb->lbHatch)));
    default:
        return HBRUSH();
    }
}

// ---- System colours (the classic scheme, fixed so that both backends agree) ----

DWORD GetSysColor(int index) {
    static constexpr COLORREF kColors[] = {
        RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128), RGB(192, 192, 192),
        RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
        RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255),
        RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
        RGB(255, 255, 255), RGB(0, 0, 0),       RGB(192, 192, 192), RGB(0, 0, 0),       RGB(255, 255, 225)};
    // An index outside 0 to 24 gives 0, which a caller cannot tell from a black entry such as
    // index 6.
    if (index < 0 || index >= static_cast<int>(std::size(kColors)))
        return 0;
    return kColors[index];
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index > COLOR_INFOBK)
        return HBRUSH();
    KObjectTable& t = Table();
    auto it = t.sysColorBrushes.find(index);
    if (it != t.sysColorBrushes.end())
        return it->second;
    // Registered as stock because the handle is cached and shared: a caller's DeleteObject must
    // not remove it, or later calls would return a dead handle.
    HBRUSH brush(AddStock(t, StockBrush(GetSysColor(index), BS_SOLID)));
    t.sysColorBrushes.emplace(index, brush);
    return brush;
}
