/*
 * Holds up to 256 colours and derives from them the forms that drawing needs. Both loaders and the
 * filling constructor go through Assign, which drops the derived forms before it replaces the
 * colours; the logical palette, the inverse table and the dither converter are then built on first
 * request and kept. Colour matching comes in two kinds: a full search over the entries, and a
 * table lookup that quantises each channel to 32 levels and costs one read once the table exists.
 */
#include "render/QRVPalette.h"

#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFile.h"
#include "render/QRVDitherConverter.h"

#include <algorithm>
#include <cstring>

namespace {

// As RRGGBB, by index: the static colours at both ends, colour ramps and pastels between.
constexpr uint32_t kDefaultColours[256] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xc0c0c0, 0xc0dcc0, 0xa4c8f0,
    0x101010, 0x181818, 0x202020, 0x282828, 0x383838, 0x404040, 0x484848, 0x505050, 0x606060, 0x686868,
    0x707070, 0x989898, 0xa0a0a0, 0xb0b0b0, 0xb8b8b8, 0xc8c8c8, 0xd8d8d8, 0xe0e0e0, 0xe8e8e8, 0xf0f0f0,
    0xc00000, 0x180808, 0x280808, 0x400c0c, 0x501010, 0x681818, 0x801818, 0x981c1c, 0xa02020, 0xb82424,
    0xc82828, 0xe02c2c, 0xf03030, 0xff4040, 0xff5050, 0xff6060, 0xff7070, 0xff8080, 0xff9898, 0xffa0a0,
    0xffb0b0, 0xffc0c0, 0xffd0d0, 0xffe0e0, 0xfff0f0, 0x00c000, 0x081808, 0x082808, 0x0c400c, 0x105010,
    0x186818, 0x188018, 0x1c981c, 0x20a020, 0x24b824, 0x28c828, 0x2ce02c, 0x30f030, 0x40ff40, 0x50ff50,
    0x60ff60, 0x70ff70, 0x80ff80, 0x98ff98, 0xa0ffa0, 0xb0ffb0, 0xc0ffc0, 0xd0ffd0, 0xe0ffe0, 0xf0fff0,
    0x0000c0, 0x080818, 0x080828, 0x0c0c40, 0x101050, 0x181868, 0x181880, 0x1c1c98, 0x2020a0, 0x2424b8,
    0x2828c8, 0x2c2ce0, 0x3030f0, 0x4040ff, 0x5050ff, 0x6060ff, 0x7070ff, 0x8080ff, 0x9898ff, 0xa0a0ff,
    0xb0b0ff, 0xc0c0ff, 0xd0d0ff, 0xe0e0ff, 0xf0f0ff, 0x081818, 0xe0ffff, 0xc0c000, 0x282808, 0x40400c,
    0x505010, 0x686818, 0x808018, 0x98981c, 0xa0a020, 0xb8b824, 0xc8c828, 0xe0e02c, 0xf0f030, 0xffff40,
    0xffff50, 0xffff60, 0xffff70, 0xffff98, 0xffffa0, 0xffffb0, 0xffffc0, 0xffffd0, 0xfffff0, 0xc000c0,
    0x180818, 0x280828, 0x400c40, 0x501050, 0x681868, 0x801880, 0x981c98, 0xa020a0, 0xb824b8, 0xc828c8,
    0xe02ce0, 0xf030f0, 0xff40ff, 0xff50ff, 0xff60ff, 0xff70ff, 0xff80ff, 0xffa0ff, 0xffb0ff, 0xffc0ff,
    0xffe0ff, 0xfff0ff, 0x00c0c0, 0x082828, 0x0c4040, 0x105050, 0x186868, 0x188080, 0x1c9898, 0x20a0a0,
    0x24b8b8, 0x28c8c8, 0x2ce0e0, 0x30f0f0, 0x40ffff, 0x50ffff, 0x60ffff, 0x70ffff, 0x80ffff, 0x98ffff,
    0xa0ffff, 0xb0ffff, 0xc0ffff, 0xf0ffff, 0x081018, 0x081828, 0x0c2040, 0x102850, 0x183868, 0x184080,
    0x1c4898, 0x2050a0, 0x2460b8, 0x2868c8, 0x2c70e0, 0x3080f0, 0xff98ff, 0x4088f8, 0x5098f3, 0x6098f4,
    0xffd0ff, 0x70a0f8, 0x80b0f8, 0x98b8f7, 0xa0bef8, 0xb0c8f9, 0xd0ffff, 0xc0d8ff, 0xd0e0ff, 0xe0e8ff,
    0x101828, 0x182440, 0x203050, 0x284068, 0x304880, 0x385498, 0x4060a0, 0x486cb8, 0x5080c8, 0x5c84d9,
    0x6898e0, 0x749cdf, 0x80a8e3, 0x98b8e8, 0x98c0e9, 0xa4ccf0, 0xb0d8ef, 0xbce4f8, 0xc8f0f8, 0xd4f8f8,
    0xe0f4ff, 0xf0f8ff, 0x805050, 0x886060, 0x986868, 0x987070, 0xa08080, 0xb08888, 0xbe9898, 0xc89898,
    0xd8a0a0, 0xe0b0b0, 0xe8b8b8, 0x508050, 0x608860, 0x689868, 0x709870, 0x80a080, 0x88b088, 0x98be98,
    0x98c898, 0xa0d8a0, 0xffff80, 0xb0e0b0, 0xb8e8b8, 0xf08000, 0xfffbf0, 0xa0a0a4, 0x808080, 0xff0000,
    0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff,
};

} // namespace

QRVPalette::QRVPalette() = default;

QRVPalette::QRVPalette(const RGBQUAD* entries, int count) {
    // A count of 0 is accepted, even with null entries, and gives a valid palette without colours.
    if (count < 0 || count > kMaxColours || (count > 0 && !entries))
        return;
    Assign(entries, count);
}

QRVPalette::~QRVPalette() {
    ReleaseDerived();
}

void QRVPalette::ReleaseDerived() {
    // These are built from the colours and would be stale after a change; pointers handed out for
    // them earlier die here.
    m_Converter.reset();
    m_InverseTable.reset();
    m_LogPalette.clear();
    if (m_Handle) {
        DeleteObject(m_Handle);
        m_Handle = HPALETTE();
    }
}

void QRVPalette::Assign(const RGBQUAD* entries, int count) {
    ReleaseDerived();
    // The table is cleared before the copy, so entries must not point into it; clearing keeps the
    // slots past a shorter count zero.
    m_Entries.fill(RGBQUAD{});
    std::copy(entries, entries + count, m_Entries.begin());
    m_Count = count;
    m_Valid = true;
}

void QRVPalette::LoadDefault() {
    RGBQUAD entries[kMaxColours];
    for (int i = 0; i < kMaxColours; ++i) {
        const uint32_t rgb = kDefaultColours[i];
        // RGBQUAD starts with blue: 0xa4c8f0 becomes blue 0xf0, green 0xc8, red 0xa4.
        entries[i] = RGBQUAD{uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 0};
    }
    Assign(entries, kMaxColours);
}

void QRVPalette::Read(QRVFile& file) {
    uint32_t count = 0;
    ReadOptional(count, 0u, [&] { return ReadUInt32(file); });
    // The limit comes before the read because the array on the stack holds 256 entries; those past
    // the count stay unset, and Assign copies none of them.
    count = std::min<uint32_t>(count, kMaxColours);
    RGBQUAD entries[kMaxColours];
    if (count > 0)
        file.ReadExact(entries, count * sizeof(RGBQUAD));
    Assign(entries, int(count));
}

const RGBQUAD* QRVPalette::GetEntries() const {
    return m_Valid ? m_Entries.data() : nullptr;
}

void QRVPalette::BuildLogPalette() {
    // The structure holds one entry of its own; a palette without colours still gets a whole block.
    const size_t extra = m_Count > 1 ? size_t(m_Count - 1) * sizeof(PALETTEENTRY) : 0;
    m_LogPalette.assign(sizeof(LOGPALETTE) + extra, 0);
    auto* log = reinterpret_cast<LOGPALETTE*>(m_LogPalette.data());
    log->palVersion = 0x300;
    log->palNumEntries = WORD(m_Count);
    for (int i = 0; i < m_Count; ++i) {
        const RGBQUAD& e = m_Entries[i];
        // PALETTEENTRY starts with red, the reverse of RGBQUAD, so the channels are copied by
        // name.
        log->palPalEntry[i] = PALETTEENTRY{e.rgbRed, e.rgbGreen, e.rgbBlue, 0};
    }
}

const LOGPALETTE* QRVPalette::GetLogPalette() {
    if (!m_Valid)
        return nullptr;
    // A built block is never empty, even for 0 colours, so emptiness means not yet built.
    if (m_LogPalette.empty())
        BuildLogPalette();
    return reinterpret_cast<const LOGPALETTE*>(m_LogPalette.data());
}

HPALETTE QRVPalette::GetHandle() {
    if (!m_Valid)
        return HPALETTE();
    if (!m_Handle)
        m_Handle = CreatePalette(GetLogPalette());
    return m_Handle;
}

int QRVPalette::NearestRgbIndex(int red, int green, int blue) const {
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < m_Count; ++i) {
        const RGBQUAD& e = m_Entries[i];
        const int dr = e.rgbRed - red, dg = e.rgbGreen - green, db = e.rgbBlue - blue;
        const int distance = dr * dr + dg * dg + db * db;
        // The later of two equal distances wins: if entries 0 and 255 are both black, black gives
        // 255. The first entry is taken whatever its distance.
        if (best < 0 || distance <= bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

int QRVPalette::NearestIndex(COLORREF colour) const {
    // The index is taken as it stands: 0x01000005 gives 5 even in a palette of 3 colours.
    if (colour & kPaletteIndexBit)
        return int(colour & 0xFF);
    return NearestRgbIndex(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

void QRVPalette::BuildInverseTable() {
    m_InverseTable = std::make_unique<uint8_t[]>(kInverseTableSize);
    // Each cell is decoded to the lowest colour it covers: cell 0x7C1F gives red 248, green 0,
    // blue 248. With up to 256 distances for each cell this is the costly step, hence the table is
    // kept.
    for (int i = 0; i < kInverseTableSize - 1; ++i) {
        const int index = NearestRgbIndex((i & 0x1F) << 3, ((i >> 5) & 0x1F) << 3, ((i >> 10) & 0x1F) << 3);
        // An empty palette answers -1, which is stored as index 0.
        m_InverseTable[i] = uint8_t(std::max(index, 0));
    }
    // The last cell stands for white itself, so that white finds its own entry.
    m_InverseTable[kInverseTableSize - 1] = uint8_t(std::max(NearestRgbIndex(255, 255, 255), 0));
}

const uint8_t* QRVPalette::GetInverseTable() {
    if (!m_Valid)
        return nullptr;
    if (!m_InverseTable)
        BuildInverseTable();
    return m_InverseTable.get();
}

uint8_t QRVPalette::LookupIndex(COLORREF colour) {
    const uint8_t* table = GetInverseTable();
    // Red 200, green 100, blue 50 fall into cell (6 << 10) + (12 << 5) + 25 = 6553. Colours with
    // all three channels at 248 or more share the last cell, so near-white gets white's entry too.
    return table ? table[InverseCell(GetRValue(colour), GetGValue(colour), GetBValue(colour))] : 0;
}

QRVDitherConverter* QRVPalette::GetDitherConverter() {
    if (!m_Valid)
        return nullptr;
    // The converter stays owned here; the pointer is good until the colours are replaced or the
    // palette is destroyed.
    if (!m_Converter)
        m_Converter = std::make_unique<QRVDitherConverter>(*this);
    return m_Converter.get();
}
