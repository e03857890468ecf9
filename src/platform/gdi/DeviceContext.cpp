/*
 * Keeps the state of device contexts and turns it into what drawing code needs: device
 * coordinates, resolved colours and a pixel target with its visible region. Calls look up the KDC
 * behind a handle and read or change its KDcState, which SaveDC and RestoreDC copy and put back
 * whole. Many setters first test for a metafile handle and pass the call to KMetaDc instead.
 * Drawing code acquires a KTarget, works in the DC's device coordinates and reports the touched
 * area through NoteDrawn, which shifts it back onto the window's surface. Window pixels come
 * through gWindowSurfaceHooks, so the fetch hook has to be set before a window DC can be drawn on
 * or read.
 */
#include "platform/gdi/GdiInternal.h"
#include "platform/metafile/MetaRecorder.h"

#include <algorithm>
#include <cstdlib>

// Each hook is tested before use. Without fetch, window targets cannot be acquired; without
// clippedChildren, no child is cut out; without damaged, drawing goes unreported.
KWindowSurfaceHooks gWindowSurfaceHooks;

namespace {

// The pointer leads into the live DC, so it must not be kept once that DC is destroyed.
KDcState* StateOf(HDC hdc) {
    KDC* dc = FindDC(hdc);
    return dc ? &dc->state : nullptr;
}

// Sets a state field and answers its former value, or the failure value for a dead DC.
template <class T> T Exchange(HDC hdc, T KDcState::*field, T value, T failure) {
    KDcState* s = StateOf(hdc);
    if (!s)
        return failure;
    T previous = s->*field;
    s->*field = value;
    return previous;
}

template <class T> T Read(HDC hdc, T KDcState::*field, T failure) {
    KDcState* s = StateOf(hdc);
    return s ? s->*field : failure;
}

// A null out is allowed, and the answer then only tells whether the DC exists.
BOOL ReadPoint(HDC hdc, POINT KDcState::*field, POINT* out) {
    KDcState* s = StateOf(hdc);
    if (!s)
        return FALSE;
    if (out)
        *out = s->*field;
    return TRUE;
}

// Reduces one viewport extent so that both axes scale alike. A zero window extent is left alone,
// since it would be divided by below.
void FixIsotropicExtents(KDcState& s) {
    if (s.mapMode != MM_ISOTROPIC || s.windowExt.cx == 0 || s.windowExt.cy == 0)
        return;
    // The scales vx / wx and vy / wy are compared by cross-multiplying, which avoids rounding.
    // Window 100 by 100 with viewport 200 by -100 compares 20000 with 10000, so the x extent drops
    // to 100. Signs are put back afterwards, so a mirrored axis stays mirrored.
    const int64_t wx = std::abs(s.windowExt.cx), wy = std::abs(s.windowExt.cy);
    const int64_t vx = std::abs(s.viewportExt.cx), vy = std::abs(s.viewportExt.cy);
    // The smaller scale wins so that the whole window fits in the viewport.
    if (vx * wy > vy * wx)
        s.viewportExt.cx = static_cast<LONG>((s.viewportExt.cx < 0 ? -1 : 1) * (wx * vy / wy));
    else if (vx * wy < vy * wx)
        s.viewportExt.cy = static_cast<LONG>((s.viewportExt.cy < 0 ? -1 : 1) * (wy * vx / wx));
}

// MM_TEXT counts as fixed too: SetExtent leaves the extents alone in all of these modes.
bool FixedMapMode(int mode) {
    return mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC;
}

} // namespace

// Computes a * b / c with a 64-bit product, rounding halves away from zero; a zero divisor gives
// -1, as MulDiv does. The rounding is done on magnitudes and the sign added last, so 3 * 1 / 2
// gives 2 and -3 * 1 / 2 gives -2.
int32_t ScaleRound(int64_t a, int64_t b, int64_t c) {
    if (c == 0)
        return -1;
    const int64_t num = a * b;
    const int64_t half = std::abs(c) / 2;
    const int64_t q = (num >= 0) == (c > 0) ? (std::abs(num) + half) / std::abs(c)
                                            : -((std::abs(num) + half) / std::abs(c));
    return static_cast<int32_t>(q);
}

// Subtracts the window origin, scales, then adds the viewport origin, so the latter is in pixels.
// In MM_LOENGLISH with viewport origin y 500 and window origin 0, logical y 100 becomes -96 + 500
// = 404. MM_TEXT is one to one and skips the scaling.
POINT LogicalToDevice(const KDcState& s, POINT p) {
    if (s.mapMode == MM_TEXT)
        return POINT{p.x - s.windowOrg.x + s.viewportOrg.x, p.y - s.windowOrg.y + s.viewportOrg.y};
    return POINT{ScaleRound(p.x - s.windowOrg.x, s.viewportExt.cx, s.windowExt.cx) + s.viewportOrg.x,
                 ScaleRound(p.y - s.windowOrg.y, s.viewportExt.cy, s.windowExt.cy) + s.viewportOrg.y};
}

// The same steps in reverse, with the extents swapped. Rounding means a round trip may not return
// the same point: with zero origins in MM_HIMETRIC, logical x 10 maps to pixel 0, which maps back
// to 0.
POINT DeviceToLogical(const KDcState& s, POINT p) {
    if (s.mapMode == MM_TEXT)
        return POINT{p.x - s.viewportOrg.x + s.windowOrg.x, p.y - s.viewportOrg.y + s.windowOrg.y};
    return POINT{ScaleRound(p.x - s.viewportOrg.x, s.windowExt.cx, s.viewportExt.cx) + s.windowOrg.x,
                 ScaleRound(p.y - s.viewportOrg.y, s.windowExt.cy, s.viewportExt.cy) + s.windowOrg.y};
}

// The corners are sorted after mapping, because an upward y axis swaps top and bottom.
RECT LogicalRectToDevice(const KDcState& s, const RECT& r) {
    const POINT a = LogicalToDevice(s, POINT{r.left, r.top});
    const POINT b = LogicalToDevice(s, POINT{r.right, r.bottom});
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// A width has no position, so origins play no part and only the horizontal scale counts. MM_TEXT
// returns it unchanged, sign included; other modes give a magnitude, which can round to 0, as 1
// does in MM_HIMETRIC.
int LogicalWidthToDevice(const KDcState& s, int width) {
    if (s.mapMode == MM_TEXT)
        return width;
    return std::abs(ScaleRound(width, s.viewportExt.cx, s.windowExt.cx));
}

const KPaletteObject& SelectedPalette(const KDcState& s) {
    return s.palette ? *s.palette : *DefaultPalette();
}

// The top byte of a COLORREF picks the case: 1 is a palette index, 2 asks for the nearest palette
// colour, and others are treated as plain RGB. The result is an RGB value in every case, left for
// the caller to encode.
KRgb ResolveColor(const KDcState& s, const KTarget& target, COLORREF color) {
    const KPaletteObject& palette = SelectedPalette(s);
    switch (color >> 24) {
    case 1: {
        const uint32_t index = color & 0xFFFF;
        // An index past the end takes entry 0, so index 300 in a palette of 256 gives the first
        // colour.
        return index < palette.entries.size() ? RgbFromEntry(palette.entries[index])
                                              : RgbFromEntry(palette.entries[0]);
    }
    case 2:
        // Matching against the DC's palette happens only on a palette device; elsewhere the colour
        // is used exactly as given.
        if (target.paletteDevice && !palette.entries.empty()) {
            std::vector<KRgb> colors;
            for (const PALETTEENTRY& e : palette.entries)
                colors.push_back(RgbFromEntry(e));
            return colors[NearestIndex(colors.data(), colors.size(), RgbFromColorref(color & 0xFFFFFF))];
        }
        return RgbFromColorref(color & 0xFFFFFF);
    default: {
        const KRgb rgb = RgbFromColorref(color & 0xFFFFFF);
        // A plain colour on the palette screen is shown by the nearest of the static colours.
        if (target.paletteDevice)
            return StaticColors()[NearestIndex(StaticColors().data(), StaticColors().size(), rgb)];
        return rgb;
    }
    }
}

// ---- Targets ----

namespace {

// Fills target with a view that borrows the surface's pixels, so it is good only while the surface
// keeps that buffer. bmp points at the view inside target itself, so a memberwise copy of target
// would still refer to the original. clientOnSurface comes back in surface coordinates.
bool AcquireWindowPixels(KDC& dc, KTarget& target, RECT& clientOnSurface) {
    if (!gWindowSurfaceHooks.fetch)
        return false;
    POINT origin;
    KSurface* surface = gWindowSurfaceHooks.fetch(dc.hwnd, &origin, &clientOnSurface);
    if (!surface || surface->width <= 0 || surface->height <= 0)
        return false;
    KBitmap& view = target.surfaceView;
    view.width = surface->width;
    view.height = surface->height;
    // The view is 24-bit whatever ScreenBits says; a lower screen depth is expressed by the
    // callers through paletteDevice and snapBits.
    view.format = KPixelFormat::Bgr24;
    view.stride = surface->stride;
    view.topDown = true;
    view.bits = surface->pixels.data();
    view.systemPalette = false;
    target.bmp = &view;
    target.offset = origin;
    target.hwnd = dc.hwnd;
    return true;
}

} // namespace

// Prepares pixels for reading only, so no visible region or clip is worked out. The target is
// reset first so that nothing from an earlier use survives.
bool AcquireSource(KDC& dc, KTarget& target) {
    target = KTarget{};
    if (dc.kind == KDcKind::Memory || dc.kind == KDcKind::Printer) {
        if (!dc.state.bitmap)
            return false;
        target.bmp = &dc.state.bitmap->bmp;
        // For memory and printer DCs the bitmap decides whether colours go through a palette; for
        // windows the screen depth does.
        target.paletteDevice = target.bmp->systemPalette;
        return true;
    }
    RECT client;
    if (dc.kind != KDcKind::Window || !AcquireWindowPixels(dc, target, client))
        return false;
    target.paletteDevice = ScreenBits() == 8;
    return true;
}

// Builds the visible region in DC coordinates in three steps: the bitmap or client bounds, less
// the clipped children, cut by the DC's own clip.
bool AcquireTarget(KDC& dc, KTarget& target) {
    target = KTarget{};
    RECT bounds;
    if (dc.kind == KDcKind::Memory || dc.kind == KDcKind::Printer) {
        if (!dc.state.bitmap)
            return false;
        target.bmp = &dc.state.bitmap->bmp;
        target.paletteDevice = target.bmp->systemPalette;
        bounds = target.bmp->Bounds();
    } else {
        RECT client;
        if (dc.kind != KDcKind::Window || !AcquireWindowPixels(dc, target, client))
            return false;
        const RECT surface = target.bmp->Bounds();
        // If the client area lies wholly off the surface, IntersectRect leaves an empty rectangle,
        // and the shift below keeps it empty.
        IntersectRect(&bounds, &client, &surface);
        // Moves the bounds from surface to DC coordinates: with an offset of 100, a client area
        // starting at surface x 100 starts at 0.
        bounds = RECT{bounds.left - target.offset.x, bounds.top - target.offset.y,
                      bounds.right - target.offset.x, bounds.bottom - target.offset.y};
        // Set only for depths below 24: a 16-bit screen gives 16, a 24-bit or 32-bit one gives 0.
        target.snapBits = ScreenBits() < 24 ? ScreenBits() : 0;
        target.paletteDevice = ScreenBits() == 8;
    }
    target.visible = KRegion(bounds);
    // A parent with WS_CLIPCHILDREN draws around its visible children.
    if (target.hwnd && gWindowSurfaceHooks.clippedChildren)
        for (const RECT& child : gWindowSurfaceHooks.clippedChildren(target.hwnd))
            target.visible = KRegion::Combine(
                target.visible,
                KRegion(RECT{child.left - target.offset.x, child.top - target.offset.y,
                             child.right - target.offset.x, child.bottom - target.offset.y}),
                KRegionOp::Diff);
    // hasClip tells a DC without a clip from one whose clip is empty; the latter leaves nothing
    // visible.
    if (dc.state.hasClip)
        target.visible = KRegion::Combine(target.visible, dc.state.clip, KRegionOp::And);
    return true;
}

// Takes r in DC coordinates and adds the offset that AcquireTarget took away. A target without a
// window has nobody to tell.
void NoteDrawn(const KTarget& target, const RECT& r) {
    if (target.hwnd && gWindowSurfaceHooks.damaged)
        gWindowSurfaceHooks.damaged(target.hwnd, RECT{r.left + target.offset.x, r.top + target.offset.y,
                                                      r.right + target.offset.x, r.bottom + target.offset.y});
}

// ---- Creation and state ----

HDC CreateCompatibleDC(HDC) {
    // The reference DC is ignored, so each memory DC starts from the same default state. Ownership
    // passes to the registry, and DeleteDC ends it.
    auto dc = std::make_unique<KDC>();
    dc->kind = KDcKind::Memory;
    return RegisterDC(std::move(dc));
}

BOOL DeleteDC(HDC hdc) {
    if (!FindDC(hdc))
        return FALSE;
    DestroyDC(hdc);
    return TRUE;
}

// Answers the depth after the push, so the first save is level 1 and 0 is free to mean failure.
int SaveDC(HDC hdc) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::SaveDC(hdc);
    KDC* dc = FindDC(hdc);
    if (!dc)
        return 0;
    dc->saved.push_back(dc->state);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int savedDC) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::RestoreDC(hdc, savedDC);
    KDC* dc = FindDC(hdc);
    if (!dc || savedDC == 0)
        return FALSE;
    const int count = static_cast<int>(dc->saved.size());
    // Positive numbers name a level, negative ones count back from the top. With three states
    // saved, 3 and -1 both mean index 2, while 1 goes back to the first and drops all three.
    const int index = savedDC < 0 ? count + savedDC : savedDC - 1;
    if (index < 0 || index >= count)
        return FALSE;
    // The state is moved out first, because the erase destroys its slot along with every later
    // one.
    KDcState restored = std::move(dc->saved[index]);
    dc->saved.erase(dc->saved.begin() + index, dc->saved.end());
    // Keeps each bitmap's selectedInto in step with the DC. This has to run before the state is
    // overwritten, while the outgoing bitmap can still be reached, and it releases that bitmap
    // only if this DC holds it. A stock bitmap is not marked as taken.
    if (dc->state.bitmap != restored.bitmap) {
        if (dc->state.bitmap && dc->state.bitmap->selectedInto == dc->id)
            dc->state.bitmap->selectedInto = 0;
        if (restored.bitmap && !restored.bitmap->stock)
            restored.bitmap->selectedInto = dc->id;
    }
    dc->state = std::move(restored);
    return TRUE;
}

BOOL GdiFlush() {
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    KDC* dc = FindDC(hdc);
    if (!dc)
        return 0;
    // A DC with a printer answers for that printer; any other, memory DCs included, is described
    // as the screen.
    if (dc->printer)
        return PrinterDeviceCaps(*dc->printer, index);
    const int bits = ScreenBits();
    switch (index) {
    case DRIVERVERSION:
        return 0x4000;
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZSIZE:
        // Millimetres at 96 pixels per inch: 25.4 / 96 equals 254 / 960, so a width of 1920 pixels
        // gives 508.
        return ScaleRound(ScreenWidth(), 254, 960);
    case VERTSIZE:
        return ScaleRound(ScreenHeight(), 254, 960);
    case HORZRES:
        return ScreenWidth();
    case VERTRES:
        return ScreenHeight();
    case BITSPIXEL:
        return bits;
    case PLANES:
        return 1;
    case NUMBRUSHES:
    case NUMPENS:
        return -1;
    case NUMFONTS:
        return 0;
    case NUMCOLORS:
        return bits == 8 ? 20 : -1;
    case ASPECTX:
    case ASPECTY:
        return 36;
    case ASPECTXY:
        // The diagonal of a 36 by 36 pixel, about 50.9, rounded.
        return 51;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case SIZEPALETTE:
        return bits == 8 ? 256 : 0;
    case NUMRESERVED:
        return bits == 8 ? 20 : 0;
    case COLORRES:
        return bits == 8 ? 18 : 24;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
               RC_FLOODFILL | (bits == 8 ? RC_PALETTE : 0);
    default:
        return 0;
    }
}

// The COLORREF is stored unresolved. ResolveColor reads it at drawing time, so a palette index
// follows whichever palette is selected by then.
COLORREF SetTextColor(HDC hdc, COLORREF c) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::SetTextColor(hdc, c);
    return Exchange(hdc, &KDcState::textColor, c, CLR_INVALID);
}
COLORREF GetTextColor(HDC hdc) {
    return Read(hdc, &KDcState::textColor, CLR_INVALID);
}
COLORREF SetBkColor(HDC hdc, COLORREF c) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::SetBkColor(hdc, c);
    return Exchange(hdc, &KDcState::bkColor, c, CLR_INVALID);
}
COLORREF GetBkColor(HDC hdc) {
    return Read(hdc, &KDcState::bkColor, CLR_INVALID);
}

int SetBkMode(HDC hdc, int mode) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::SetBkMode(hdc, mode);
    // A bad mode leaves the state alone and answers 0, which is no valid mode and so cannot be
    // mistaken for a former one. The other mode setters follow the same rule.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return Exchange(hdc, &KDcState::bkMode, mode, 0);
}
int GetBkMode(HDC hdc) {
    return Read(hdc, &KDcState::bkMode, 0);
}

int SetROP2(HDC hdc, int rop2) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::SetROP2(hdc, rop2);
    // The codes run without gaps from R2_BLACK, 1, to R2_WHITE, 16, so a range test is enough.
    if (rop2 < R2_BLACK || rop2 > R2_WHITE)
        return 0;
    return Exchange(hdc, &KDcState::rop2, rop2, 0);
}
int GetROP2(HDC hdc) {
    return Read(hdc, &KDcState::rop2, 0);
}

// The mode takes effect when a blit shrinks: COLORONCOLOR drops the surplus pixels, the others
// combine them in ShrinkWithMode.
int SetStretchBltMode(HDC hdc, int mode) {
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return Exchange(hdc, &KDcState::stretchMode, mode, 0);
}
int GetStretchBltMode(HDC hdc) {
    return Read(hdc, &KDcState::stretchMode, 0);
}

int SetPolyFillMode(HDC hdc, int mode) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::SetPolyFillMode(hdc, mode);
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    return Exchange(hdc, &KDcState::polyFillMode, mode, 0);
}
int GetPolyFillMode(HDC hdc) {
    return Read(hdc, &KDcState::polyFillMode, 0);
}

int SetArcDirection(HDC hdc, int direction) {
    if (direction != AD_COUNTERCLOCKWISE && direction != AD_CLOCKWISE)
        return 0;
    return Exchange(hdc, &KDcState::arcDirection, direction, 0);
}
int GetArcDirection(HDC hdc) {
    return Read(hdc, &KDcState::arcDirection, 0);
}

// The origin is stored without mapping, and RealizeBrush hands it to each hatch or pattern tile it
// makes, so it must be set before the drawing it should affect.
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous) {
    KDcState* s = StateOf(hdc);
    if (!s)
        return FALSE;
    if (previous)
        *previous = s->brushOrg;
    s->brushOrg = POINT{x, y};
    return TRUE;
}
BOOL GetBrushOrgEx(HDC hdc, POINT* out) {
    return ReadPoint(hdc, &KDcState::brushOrg, out);
}

// The position is stored as given, without mapping, so a later change of mapping does not alter
// the stored numbers.
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::MoveToEx(hdc, x, y);
    KDcState* s = StateOf(hdc);
    if (!s)
        return FALSE;
    if (previous)
        *previous = s->position;
    s->position = POINT{x, y};
    return TRUE;
}
BOOL GetCurrentPositionEx(HDC hdc, POINT* out) {
    return ReadPoint(hdc, &KDcState::position, out);
}

// ---- Mapping ----

int SetMapMode(HDC hdc, int mode) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::SetMapMode(hdc, mode);
    KDcState* s = StateOf(hdc);
    if (!s || mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    // Kept before the switch, as MM_ISOTROPIC chooses its extents by the mode being left, and the
    // caller gets it back.
    const int previous = s->mapMode;
    // Fixed modes measure at 96 pixels per inch; y grows upwards in all but MM_TEXT.
    auto fixed = [&](int logicalPerInch) {
        // One inch of logical units spans 96 pixels. In MM_LOMETRIC, with 254 units to the inch
        // and zero origins, logical y 127 lands at -48.
        s->windowExt = SIZE{logicalPerInch, logicalPerInch};
        s->viewportExt = SIZE{96, -96};
    };
    switch (mode) {
    case MM_TEXT:
        // Mapping in MM_TEXT never reads these, but the extent getters report them and a switch to
        // MM_ANISOTROPIC inherits them.
        s->windowExt = SIZE{1, 1};
        s->viewportExt = SIZE{1, 1};
        break;
    case MM_LOMETRIC:
        fixed(254);
        break;
    case MM_HIMETRIC:
        fixed(2540);
        break;
    case MM_LOENGLISH:
        fixed(100);
        break;
    case MM_HIENGLISH:
        fixed(1000);
        break;
    case MM_TWIPS:
        fixed(1440);
        break;
    case MM_ISOTROPIC:
        // Coming from a fixed mode, the extents start as in MM_LOMETRIC. Coming from
        // MM_ANISOTROPIC, the ones in force are kept and evened out below.
        if (previous != MM_ANISOTROPIC && previous != MM_ISOTROPIC)
            fixed(254);
        break;
    // Keeps the extents of the mode being left until the caller sets its own.
    case MM_ANISOTROPIC:
        break;
    }
    // The mode has to be stored first, because FixIsotropicExtents does nothing unless it reads
    // MM_ISOTROPIC there.
    s->mapMode = mode;
    FixIsotropicExtents(*s);
    return previous;
}
int GetMapMode(HDC hdc) {
    return Read(hdc, &KDcState::mapMode, 0);
}

// The window origin is in logical units: it names the logical point that lands on the viewport
// origin.
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::SetWindowOrgEx(hdc, x, y);
    KDcState* s = StateOf(hdc);
    if (!s)
        return FALSE;
    if (previous)
        *previous = s->windowOrg;
    s->windowOrg = POINT{x, y};
    return TRUE;
}
BOOL GetWindowOrgEx(HDC hdc, POINT* out) {
    return ReadPoint(hdc, &KDcState::windowOrg, out);
}

// The viewport origin is in device pixels and is added after scaling, so it shifts output by the
// same amount in every map mode.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::SetViewportOrgEx(hdc, x, y);
    KDcState* s = StateOf(hdc);
    if (!s)
        return FALSE;
    if (previous)
        *previous = s->viewportOrg;
    s->viewportOrg = POINT{x, y};
    return TRUE;
}
BOOL GetViewportOrgEx(HDC hdc, POINT* out) {
    return ReadPoint(hdc, &KDcState::viewportOrg, out);
}

BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, POINT* previous) {
    KDcState* s = StateOf(hdc);
    if (!s)
        return FALSE;
    // dx and dy are logical units here. Going through the setter leaves the reporting of the
    // former origin to one place.
    return SetWindowOrgEx(hdc, s->windowOrg.x + dx, s->windowOrg.y + dy, previous);
}

BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* previous) {
    KDcState* s = StateOf(hdc);
    if (!s)
        return FALSE;
    // The offsets are device pixels here, added without scaling.
    return SetViewportOrgEx(hdc, s->viewportOrg.x + dx, s->viewportOrg.y + dy, previous);
}

namespace {

// Shared by both extent setters. The former value is reported before any check, so a caller
// receives it even if the new one is ignored or refused.
BOOL SetExtent(HDC hdc, SIZE KDcState::*field, int x, int y, SIZE* previous) {
    KDcState* s = StateOf(hdc);
    if (!s)
        return FALSE;
    if (previous)
        *previous = s->*field;
    // A fixed mode owns its extents, so the call succeeds without changing them.
    if (FixedMapMode(s->mapMode))
        return TRUE;
    // Either extent can become a divisor in ScaleRound, depending on the direction of the mapping,
    // so zero is refused.
    if (x == 0 || y == 0)
        return FALSE;
    s->*field = SIZE{x, y};
    // In MM_ISOTROPIC this may alter the viewport even when the window extent was set, and it only
    // ever reduces it. A viewport of 200 by 200 under a window of 100 by 50 becomes 200 by 100;
    // setting the window back to 100 by 100 then gives 100 by 100, not 200 by 200. The window
    // extent is therefore best set before the viewport's.
    FixIsotropicExtents(*s);
    return TRUE;
}

BOOL GetExtent(HDC hdc, SIZE KDcState::*field, SIZE* out) {
    KDcState* s = StateOf(hdc);
    if (!s)
        return FALSE;
    if (out)
        *out = s->*field;
    return TRUE;
}

} // namespace

BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* previous) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::SetWindowExtEx(hdc, x, y);
    return SetExtent(hdc, &KDcState::windowExt, x, y, previous);
}
BOOL GetWindowExtEx(HDC hdc, SIZE* out) {
    return GetExtent(hdc, &KDcState::windowExt, out);
}
BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* previous) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::SetViewportExtEx(hdc, x, y);
    return SetExtent(hdc, &KDcState::viewportExt, x, y, previous);
}
// In MM_ISOTROPIC the answer may be smaller than what was set, since it is the evened-out extent.
BOOL GetViewportExtEx(HDC hdc, SIZE* out) {
    return GetExtent(hdc, &KDcState::viewportExt, out);
}

// Converts in place. A null array passes only with a count of zero or less, where the loop does
// nothing.
BOOL LPtoDP(HDC hdc, POINT* points, int count) {
    KDcState* s = StateOf(hdc);
    if (!s || (!points && count > 0))
        return FALSE;
    for (int i = 0; i < count; ++i)
        points[i] = LogicalToDevice(*s, points[i]);
    return TRUE;
}

// Converts in place under the same rules as LPtoDP; rounding means it need not restore the points
// that call was given.
BOOL DPtoLP(HDC hdc, POINT* points, int count) {
    KDcState* s = StateOf(hdc);
    if (!s || (!points && count > 0))
        return FALSE;
    for (int i = 0; i < count; ++i)
        points[i] = DeviceToLogical(*s, points[i]);
    return TRUE;
}
