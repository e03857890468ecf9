/*
 * Keeps logical palettes as registered objects, ties them to device contexts and, on an 8-bit
 * screen, copies their colours into the shared system palette. Selecting a palette only records it
 * in the DC; the system palette changes when RealizePalette runs afterwards. Nearest-colour
 * answers for an 8-bit screen come from whatever that table holds at the time, so they can differ
 * before and after a realisation. Handles are looked up on each call, and a failed lookup returns
 * a failure value and changes nothing.
 */
#include "platform/gdi/GdiInternal.h"

#include <algorithm>

namespace {

std::vector<KRgb> ColorsOf(const KPaletteObject& palette) {
    std::vector<KRgb> colors;
    colors.reserve(palette.entries.size());
    for (const PALETTEENTRY& e : palette.entries)
        colors.push_back(RgbFromEntry(e));
    return colors;
}

// Foreground realisation on the palette screen: the logical colours take the free hardware slots
// (10 to 245) in order; a colour equal to a static colour uses that one instead.
UINT RealizeOnSystemPalette(const KPaletteObject& palette) {
    std::vector<KRgb>& system = MutableSystemPalette();
    const std::vector<KRgb>& statics = StaticColors();
    int slot = 10;
    UINT mapped = 0;
    for (const PALETTEENTRY& e : palette.entries) {
        const KRgb c = RgbFromEntry(e);
        // PC_NOCOLLAPSE gives an entry a slot of its own even when a static colour equals it.
        const bool isStatic =
            !(e.peFlags & PC_NOCOLLAPSE) && std::find(statics.begin(), statics.end(), c) != statics.end();
        // Once slot 245 is filled the remaining entries are passed over: 300 colours, none of them
        // static, give 236 mapped.
        if (isStatic || slot > 245)
            continue;
        system[slot++] = c;
        ++mapped;
    }
    return mapped;
}

} // namespace

HPALETTE CreatePalette(const LOGPALETTE* logical) {
    if (!logical || logical->palVersion != 0x300 || logical->palNumEntries == 0 ||
        logical->palNumEntries > 1024)
        return HPALETTE();
    auto palette = std::make_shared<KPaletteObject>();
    palette->entries.assign(logical->palPalEntry, logical->palPalEntry + logical->palNumEntries);
    return HPALETTE(RegisterObject(palette));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE handle, BOOL) {
    KDC* dc = FindDC(hdc);
    auto palette = FindObjectOf<KPaletteObject>(handle, OBJ_PAL);
    if (!dc || !palette)
        return HPALETTE();
    const HPALETTE previous = dc->state.paletteHandle;
    dc->state.palette = palette;
    dc->state.paletteHandle = handle;
    return previous;
}

UINT RealizePalette(HDC hdc) {
    KDC* dc = FindDC(hdc);
    if (!dc)
        return GDI_ERROR;
    const KPaletteObject& palette = SelectedPalette(dc->state);
    // At other depths nothing is written and the whole palette counts as realised.
    if (ScreenBits() != 8)
        return static_cast<UINT>(palette.entries.size());
    // Compared by address: the default palette object leaves the system palette as it is, while
    // another palette with equal colours would be realised.
    if (&palette == DefaultPalette().get())
        return 0;
    return RealizeOnSystemPalette(palette);
}

UINT GetPaletteEntries(HPALETTE handle, UINT start, UINT count, PALETTEENTRY* entries) {
    auto palette = FindObjectOf<KPaletteObject>(handle, OBJ_PAL);
    if (!palette)
        return 0;
    const UINT size = static_cast<UINT>(palette->entries.size());
    if (!entries)
        return size;
    if (start >= size)
        return 0;
    // start is below size here, so the subtraction cannot wrap. With 16 entries, start 10 and
    // count 10 copy 6.
    const UINT n = std::min(count, size - start);
    std::copy_n(palette->entries.begin() + start, n, entries);
    return n;
}

UINT SetPaletteEntries(HPALETTE handle, UINT start, UINT count, const PALETTEENTRY* entries) {
    auto palette = FindObjectOf<KPaletteObject>(handle, OBJ_PAL);
    // Stock palettes are refused, as is a start past the end, so this call never grows a palette.
    // New colours reach the system palette only at the next realisation.
    if (!palette || palette->stock || !entries || start >= palette->entries.size())
        return 0;
    const UINT n = std::min(count, static_cast<UINT>(palette->entries.size()) - start);
    std::copy_n(entries, n, palette->entries.begin() + start);
    return n;
}

UINT GetNearestPaletteIndex(HPALETTE handle, COLORREF color) {
    auto palette = FindObjectOf<KPaletteObject>(handle, OBJ_PAL);
    if (!palette || palette->entries.empty())
        return CLR_INVALID;
    const std::vector<KRgb> colors = ColorsOf(*palette);
    // The mask drops the top byte, where a COLORREF carries its palette flags, so the value is
    // matched as plain RGB.
    return static_cast<UINT>(NearestIndex(colors.data(), colors.size(), RgbFromColorref(color & 0xFFFFFF)));
}

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
    KDC* dc = FindDC(hdc);
    if (!dc)
        return CLR_INVALID;
    KTarget target;
    if (!AcquireSource(*dc, target)) {
        // A DC without pixels (the screen DC) answers for the screen's depth.
        target.paletteDevice = ScreenBits() == 8;
        const KRgb rgb = ResolveColor(dc->state, target, color);
        if (ScreenBits() == 16)
            return ColorrefFromRgb(rgb & 0xF8F8F8);
        if (ScreenBits() == 8)
            return ColorrefFromRgb(SystemPalette()[NearestIndex(SystemPalette().data(), 256, rgb)]);
        return ColorrefFromRgb(rgb);
    }
    const KRgb rgb = ResolveColor(dc->state, target, color);
    // Encoding and decoding again shows what the bitmap's own format can keep of the colour; a
    // window then loses further detail to the screen's depth below.
    KRgb shown = DecodePixel(*target.bmp, EncodeColor(*target.bmp, rgb));
    // Clears the low three bits of each channel: 0x123456 becomes 0x103050.
    if (dc->kind == KDcKind::Window && ScreenBits() == 16)
        shown &= 0xF8F8F8;
    else if (dc->kind == KDcKind::Window && ScreenBits() == 8)
        shown = SystemPalette()[NearestIndex(SystemPalette().data(), 256, shown)];
    return ColorrefFromRgb(shown);
}

UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* entries) {
    if (!FindDC(hdc) || ScreenBits() != 8)
        return 0;
    if (!entries)
        return 256;
    if (start >= 256)
        return 0;
    const UINT n = std::min(count, 256u - start);
    for (UINT i = 0; i < n; ++i) {
        const KRgb c = SystemPalette()[start + i];
        entries[i] = PALETTEENTRY{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0};
    }
    return n;
}
