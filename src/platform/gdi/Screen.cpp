/*
 * Answers the size and depth of the screen and keeps the colours that a paletted screen can show.
 * The static colours fill both ends of a 256-entry system palette, built on first use and shared
 * by reference. SnapRowToScreen reduces a row of pixels to what the given depth can display, using
 * that palette at 8 bits.
 */
#include "platform/gdi/GdiInternal.h"

#include "platform/winsys/WinSysState.h"

#include <cstdlib>

namespace {

// The screen of the running window system; before it starts, the same setting it will read.
KScreenInfo Screen() {
    if (KWinSys* sys = WinSysIfStarted())
        return sys->screen;
    // The environment is read once, on the first call that finds no window system.
    static const KScreenInfo fromEnvironment = [] {
        KScreenInfo s;
        if (const char* text = std::getenv("QRV_SCREEN")) {
            // Parsed into a separate value, so a bad setting leaves the defaults whole.
            KScreenInfo parsed;
            if (ParseScreenSpec(text, parsed))
                s = parsed;
        }
        return s;
    }();
    return fromEnvironment;
}

constexpr KRgb kStaticColors[20] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
                                    0xc0c0c0, 0xc0dcc0, 0xa6caf0, 0xfffbf0, 0xa0a0a4, 0x808080, 0xff0000,
                                    0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};

} // namespace

int ScreenBits() {
    return Screen().bitsPerPixel;
}
int ScreenWidth() {
    return Screen().width;
}
int ScreenHeight() {
    return Screen().height;
}

const std::vector<KRgb>& StaticColors() {
    static const std::vector<KRgb> colors(std::begin(kStaticColors), std::end(kStaticColors));
    return colors;
}

// Changes made through this reference show in SystemPalette and in later 8-bit snapping.
std::vector<KRgb>& MutableSystemPalette() {
    static std::vector<KRgb> palette = [] {
        std::vector<KRgb> p(256, 0);
        // Ten colours go to entries 0 to 9 and ten to 246 to 255; those between stay 0.
        for (int i = 0; i < 10; ++i) {
            p[i] = kStaticColors[i];
            p[246 + i] = kStaticColors[10 + i];
        }
        return p;
    }();
    return palette;
}

const std::vector<KRgb>& SystemPalette() {
    return MutableSystemPalette();
}

void SnapRowToScreen(uint8_t* row, int32_t count, int bits) {
    if (bits == 16) {
        // Keeps the top five bits of each byte: 0xFF becomes 0xF8 and 0x07 becomes 0.
        for (int32_t i = 0; i < count * 3; ++i)
            row[i] &= 0xF8;
        return;
    }
    if (bits != 8)
        return;
    const std::vector<KRgb>& palette = SystemPalette();
    // No 24-bit colour equals this start value, so the first pixel is looked up; after that a run
    // of one colour costs a single search.
    KRgb last = 0xFFFFFFFFu, lastSnapped = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* p = row + 3 * i;
        const KRgb c = p[0] | (KRgb(p[1]) << 8) | (KRgb(p[2]) << 16);
        if (c != last) {
            last = c;
            lastSnapped = palette[NearestIndex(palette.data(), palette.size(), c)];
        }
        p[0] = uint8_t(lastSnapped);
        p[1] = uint8_t(lastSnapped >> 8);
        p[2] = uint8_t(lastSnapped >> 16);
    }
}
