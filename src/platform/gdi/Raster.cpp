#include "platform/gdi/Raster.h"

#include <algorithm>
#include <cstring>

namespace {

// Sixteen bytes at a time through the compiler's vector type, so every row operation is vectorised.
using KVec = uint64_t __attribute__((vector_size(16)));

inline KVec Load(const uint8_t* p) {
    KVec v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store(uint8_t* p, KVec v) {
    std::memcpy(p, &v, sizeof v);
}

// Our own copy loop: at row lengths, libc's memcpy loses to a plain vector loop when the rows of two
// bitmaps alias in the cache.
void CopyRow(uint8_t* d, const uint8_t* s, size_t n) {
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const KVec a0 = Load(s + i), a1 = Load(s + i + 16), a2 = Load(s + i + 32), a3 = Load(s + i + 48);
        Store(d + i, a0);
        Store(d + i + 16, a1);
        Store(d + i + 32, a2);
        Store(d + i + 48, a3);
    }
    for (; i + 16 <= n; i += 16)
        Store(d + i, Load(s + i));
    for (; i < n; ++i)
        d[i] = s[i];
}

template <class Op> void Rop1(uint8_t* d, size_t n, Op op) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        Store(d + i, op(Load(d + i)));
    for (; i < n; ++i)
        d[i] = uint8_t(op(KVec{d[i], 0})[0]);
}

template <class Op> void Rop2(uint8_t* d, const uint8_t* a, size_t n, Op op) {
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const KVec d0 = Load(d + i), d1 = Load(d + i + 16), d2 = Load(d + i + 32), d3 = Load(d + i + 48);
        const KVec a0 = Load(a + i), a1 = Load(a + i + 16), a2 = Load(a + i + 32), a3 = Load(a + i + 48);
        Store(d + i, op(d0, a0));
        Store(d + i + 16, op(d1, a1));
        Store(d + i + 32, op(d2, a2));
        Store(d + i + 48, op(d3, a3));
    }
    for (; i + 16 <= n; i += 16)
        Store(d + i, op(Load(d + i), Load(a + i)));
    for (; i < n; ++i)
        d[i] = uint8_t(op(KVec{d[i], 0}, KVec{a[i], 0})[0]);
}

template <class Op> void Rop3(uint8_t* d, const uint8_t* s, const uint8_t* p, size_t n, Op op) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        Store(d + i, op(Load(d + i), Load(s + i), Load(p + i)));
    for (; i < n; ++i)
        d[i] = uint8_t(op(KVec{d[i], 0}, KVec{s[i], 0}, KVec{p[i], 0})[0]);
}

// Any of the 256 operations: the union of the minterms its truth table sets.
void GeneralRop(uint8_t rop, uint8_t* d, const uint8_t* s, const uint8_t* p, size_t n) {
    static const uint8_t zero[16] = {};
    auto pick = [](KVec v, bool set) { return set ? v : ~v; };
    auto eval = [&](KVec dv, KVec sv, KVec pv) {
        KVec r = {0, 0};
        for (int m = 0; m < 8; ++m)
            if (rop & (1 << m))
                r |= pick(pv, m & 4) & pick(sv, m & 2) & pick(dv, m & 1);
        return r;
    };
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        Store(d + i, eval(Load(d + i), Load(s ? s + i : zero), Load(p ? p + i : zero)));
    for (; i < n; ++i)
        d[i] = uint8_t(eval(KVec{d[i], 0}, KVec{s ? s[i] : 0u, 0}, KVec{p ? p[i] : 0u, 0})[0]);
}

uint32_t ReadBits(const uint8_t* row, int bpp, int32_t x) {
    if (bpp == 1)
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
}

void ReadRawRow(const KBitmap& b, int32_t y, int32_t x0, int32_t n, const int32_t* xs, uint32_t* out) {
    const uint8_t* row = b.Row(y);
    const int bpp = b.bpp();
    auto column = [&](int32_t i) { return xs ? xs[i] : x0 + i; };
    switch (bpp) {
    case 1:
    case 4:
        for (int32_t i = 0; i < n; ++i)
            out[i] = ReadBits(row, bpp, column(i));
        break;
    case 8:
        for (int32_t i = 0; i < n; ++i)
            out[i] = row[column(i)];
        break;
    case 16:
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t* p = row + 2 * column(i);
            out[i] = p[0] | (uint32_t(p[1]) << 8);
        }
        break;
    default: {
        const int bytes = bpp / 8;
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t* p = row + bytes * column(i);
            out[i] = p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
        }
    }
    }
}

// Picks whole pixels of one format by column, as a stretch reads them.
void GatherPixels(const uint8_t* row, const int32_t* xs, int32_t n, int bytes, uint8_t* out) {
    switch (bytes) {
    case 2:
        for (int32_t i = 0; i < n; ++i)
            std::memcpy(out + 2 * i, row + 2 * xs[i], 2);
        break;
    case 3:
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t* p = row + 3 * xs[i];
            out[3 * i] = p[0];
            out[3 * i + 1] = p[1];
            out[3 * i + 2] = p[2];
        }
        break;
    default:
        for (int32_t i = 0; i < n; ++i)
            std::memcpy(out + 4 * i, row + 4 * xs[i], 4);
    }
}

void UnpackRow(const KBitmap& b, int32_t y, int32_t x0, int32_t n, uint8_t* out) {
    const uint8_t* row = b.Row(y);
    for (int32_t i = 0; i < n; ++i)
        out[i] = uint8_t(ReadBits(row, b.bpp(), x0 + i));
}

void PackRow(const KBitmap& b, int32_t y, int32_t x0, int32_t n, const uint8_t* in) {
    for (int32_t i = 0; i < n; ++i)
        WritePixel(b, x0 + i, y, in[i]);
}

} // namespace

bool RopUsesSource(uint8_t rop) {
    return ((rop >> 2) ^ rop) & 0x33;
}
bool RopUsesPattern(uint8_t rop) {
    return ((rop >> 4) ^ rop) & 0x0F;
}

uint8_t Rop3FromRop2(int rop2) {
    const int table = std::clamp(rop2, R2_BLACK, R2_WHITE) - 1; // bit (p << 1 | d)
    uint8_t rop = 0;
    for (int m = 0; m < 8; ++m) {
        const int p = (m >> 2) & 1, d = m & 1;
        if (table & (1 << ((p << 1) | d)))
            rop |= uint8_t(1 << m);
    }
    return rop;
}

void ApplyRop3(uint8_t rop, uint8_t* d, const uint8_t* s, const uint8_t* p, size_t n) {
    switch (rop) {
    case 0xCC:
        CopyRow(d, s, n);
        return; // SRCCOPY
    case 0x00:
        std::memset(d, 0, n);
        return; // BLACKNESS
    case 0xFF:
        std::memset(d, 0xFF, n);
        return; // WHITENESS
    case 0xAA:
        return; // D
    case 0x88:
        Rop2(d, s, n, [](KVec a, KVec b) { return a & b; });
        return; // SRCAND
    case 0xEE:
        Rop2(d, s, n, [](KVec a, KVec b) { return a | b; });
        return; // SRCPAINT
    case 0x66:
        Rop2(d, s, n, [](KVec a, KVec b) { return a ^ b; });
        return; // SRCINVERT
    case 0x22:
        Rop2(d, s, n, [](KVec a, KVec b) { return a & ~b; });
        return; // DSna
    case 0x44:
        Rop2(d, s, n, [](KVec a, KVec b) { return ~a & b; });
        return; // SRCERASE
    case 0x33:
        Rop2(d, s, n, [](KVec, KVec b) { return ~b; });
        return; // NOTSRCCOPY
    case 0x11:
        Rop2(d, s, n, [](KVec a, KVec b) { return ~(a | b); });
        return; // NOTSRCERASE
    case 0xBB:
        Rop2(d, s, n, [](KVec a, KVec b) { return a | ~b; });
        return; // MERGEPAINT
    case 0x55:
        Rop1(d, n, [](KVec a) { return ~a; });
        return; // DSTINVERT
    case 0xF0:
        std::memcpy(d, p, n);
        return; // PATCOPY
    case 0x0F:
        Rop2(d, p, n, [](KVec, KVec b) { return ~b; });
        return; // NOTPATCOPY
    case 0x5A:
        Rop2(d, p, n, [](KVec a, KVec b) { return a ^ b; });
        return; // PATINVERT
    case 0xA0:
        Rop2(d, p, n, [](KVec a, KVec b) { return a & b; });
        return; // DPa
    case 0xFA:
        Rop2(d, p, n, [](KVec a, KVec b) { return a | b; });
        return; // DPo
    case 0xC0:
        Rop3(d, s, p, n, [](KVec, KVec b, KVec c) { return b & c; });
        return; // MERGECOPY
    case 0xFB:
        Rop3(d, s, p, n, [](KVec a, KVec b, KVec c) { return a | c | ~b; });
        return; // PATPAINT
    case 0xB8:
        Rop3(d, s, p, n, [](KVec a, KVec b, KVec c) { return ((a ^ c) & b) ^ c; });
        return; // PSDPxax
    default:
        GeneralRop(rop, d, s, p, n);
        return;
    }
}

void StoreWorkRow(const KBitmap& format, const uint32_t* raw, int32_t n, uint8_t* out) {
    switch (WorkBytes(format)) {
    case 1:
        for (int32_t i = 0; i < n; ++i)
            out[i] = uint8_t(raw[i]);
        break;
    case 2:
        for (int32_t i = 0; i < n; ++i) {
            out[2 * i] = uint8_t(raw[i]);
            out[2 * i + 1] = uint8_t(raw[i] >> 8);
        }
        break;
    case 3:
        for (int32_t i = 0; i < n; ++i) {
            out[3 * i] = uint8_t(raw[i]);
            out[3 * i + 1] = uint8_t(raw[i] >> 8);
            out[3 * i + 2] = uint8_t(raw[i] >> 16);
        }
        break;
    default:
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t v = raw[i] & 0xFFFFFF;
            std::memcpy(out + 4 * i, &v, 4);
        }
    }
}

// ---- Sources ----

namespace {

bool SameTables(const KBitmap& a, const KBitmap& b) {
    if (a.systemPalette || b.systemPalette)
        return a.systemPalette == b.systemPalette;
    return a.colors == b.colors;
}

} // namespace

KRowSource::KRowSource(const KBitmap& src, const KBitmap& dst, bool fromDc, KRgb dstText, KRgb dstBk,
                       KRgb srcBk)
    : src_(src), dst_(dst), encoder_(dst) {
    const bool srcMono = src.format == KPixelFormat::Mono1;
    const bool dstMono = dst.format == KPixelFormat::Mono1;
    const bool indexed = src.bpp() <= 8;
    if (srcMono && dstMono && (fromDc || src.monoUsesDcColors || SameTables(src, dst))) {
        mode_ = Mode::Direct;
    } else if (src.format == dst.format && (!indexed || SameTables(src, dst)) && !srcMono) {
        mode_ = Mode::Direct;
    } else if (dstMono && fromDc) {
        // Colour to mono: the source's background colour becomes 1, every other colour 0.
        bkRaw_ = EncodeColor(src, srcBk);
        if (indexed) {
            mode_ = Mode::Table;
            table_.resize(size_t(1) << src.bpp());
            for (size_t i = 0; i < table_.size(); ++i)
                table_[i] = (i == bkRaw_) ? 1 : 0;
        } else {
            mode_ = Mode::Compare;
        }
    } else if (indexed) {
        mode_ = Mode::Table;
        table_.resize(size_t(1) << src.bpp());
        if (srcMono && src.monoUsesDcColors) {
            // Mono to colour: 0 takes the destination's text colour, 1 its background colour.
            table_[0] = encoder_(dstText);
            table_[1] = encoder_(dstBk);
        } else {
            for (size_t i = 0; i < table_.size(); ++i)
                table_[i] = encoder_(src.TableColor(static_cast<uint32_t>(i)));
        }
    } else {
        mode_ = Mode::Convert;
    }
}

const uint8_t* KRowSource::Fetch(int32_t sy, int32_t x0, int32_t n, const int32_t* xs) {
    const int bytes = WorkBytes(dst_);
    if (mode_ == Mode::Direct && bytes > 1 && !xs)
        return src_.Row(sy) + static_cast<size_t>(x0) * bytes;
    if (mode_ == Mode::Direct && src_.bpp() == 8 && !xs)
        return src_.Row(sy) + x0;
    // A stretch that repeats a source row converts it once.
    if (sy == lastY_ && x0 == lastX0_ && n == lastN_ && xs == lastXs_)
        return work_.data();
    lastY_ = sy, lastX0_ = x0, lastN_ = n, lastXs_ = xs;
    raw_.resize(static_cast<size_t>(n));
    work_.resize(static_cast<size_t>(n) * bytes + 16);
    if (mode_ == Mode::Direct && bytes > 1) {
        GatherPixels(src_.Row(sy), xs, n, bytes, work_.data());
        return work_.data();
    }
    ReadRawRow(src_, sy, x0, n, xs, raw_.data());
    switch (mode_) {
    case Mode::Direct:
        break;
    case Mode::Table:
        for (int32_t i = 0; i < n; ++i)
            raw_[i] = table_[raw_[i] & (table_.size() - 1)];
        break;
    case Mode::Compare:
        for (int32_t i = 0; i < n; ++i)
            raw_[i] = raw_[i] == bkRaw_ ? 1 : 0;
        break;
    case Mode::Convert:
        for (int32_t i = 0; i < n; ++i)
            raw_[i] = encoder_(DecodePixel(src_, raw_[i]));
        break;
    }
    StoreWorkRow(dst_, raw_.data(), n, work_.data());
    return work_.data();
}

// ---- Patterns ----

void KPatternRows::SetSolid(const KBitmap& dst, uint32_t raw) {
    dst_ = &dst;
    tile_.assign(1, raw);
    width_ = height_ = 1;
    solidPixels_ = 0;
}

void KPatternRows::SetTile(const KBitmap& dst, std::vector<uint32_t> tile, int32_t width, int32_t height,
                           POINT origin) {
    dst_ = &dst;
    tile_ = std::move(tile);
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    origin_ = origin;
    solidPixels_ = 0;
}

const uint8_t* KPatternRows::Fetch(int32_t y, int32_t x0, int32_t n) {
    const int bytes = WorkBytes(*dst_);
    const size_t need = static_cast<size_t>(n) * bytes;
    if (width_ == 1 && height_ == 1) {
        // A solid colour: one row, filled once, serves every span.
        if (solidPixels_ < n) {
            raw_.assign(static_cast<size_t>(n), tile_[0]);
            work_.resize(need + 16);
            StoreWorkRow(*dst_, raw_.data(), n, work_.data());
            solidPixels_ = n;
        }
        return work_.data();
    }
    const int32_t ty = (((y - origin_.y) % height_) + height_) % height_;
    const uint32_t* tileRow = tile_.data() + static_cast<size_t>(ty) * width_;
    raw_.resize(static_cast<size_t>(n));
    int32_t tx = (((x0 - origin_.x) % width_) + width_) % width_;
    for (int32_t i = 0; i < n; ++i) {
        raw_[i] = tileRow[tx];
        if (++tx == width_)
            tx = 0;
    }
    work_.resize(need + 16);
    StoreWorkRow(*dst_, raw_.data(), n, work_.data());
    return work_.data();
}

// ---- Maps and the area walk ----

namespace {

// Source pixels for the destination pixels [from, to) of an axis of dstLen pixels.
void BuildAxis(std::vector<int32_t>& out, int32_t dstLen, int32_t from, int32_t to, int32_t srcStart,
               int32_t srcLen, bool mirror, int32_t srcLimit) {
    out.resize(static_cast<size_t>(to - from));
    for (int32_t i = from; i < to; ++i) {
        const int32_t j = mirror ? dstLen - 1 - i : i;
        const int32_t s =
            srcStart +
            (dstLen == srcLen ? j : static_cast<int32_t>(static_cast<int64_t>(j) * srcLen / dstLen));
        out[i - from] = (s >= 0 && s < srcLimit) ? s : -1;
    }
}

// The part of area the target shows; an area already inside a plain rectangle is used as it is, uncopied.
const KRegion& VisiblePart(const KTarget& target, const KRegion& area, KRegion& clipped) {
    if (target.visible.IsRect() && !area.IsEmpty()) {
        const RECT shown = target.visible.Box(), box = area.Box();
        if (box.left >= shown.left && box.top >= shown.top && box.right <= shown.right &&
            box.bottom <= shown.bottom)
            return area;
    }
    clipped = KRegion::Combine(area, target.visible, KRegionOp::And);
    return clipped;
}

} // namespace

void BuildSourceMap(KSourceMap& map, const RECT& dstNormalised, const RECT& shown, int32_t dstW, int32_t dstH,
                    int32_t srcX, int32_t srcY, int32_t srcW, int32_t srcH, const KBitmap& source) {
    map.dst = shown;
    const int32_t sx0 = srcW < 0 ? srcX + srcW : srcX, sy0 = srcH < 0 ? srcY + srcH : srcY;
    const int32_t aw = std::abs(dstW), ah = std::abs(dstH), asw = std::abs(srcW), ash = std::abs(srcH);
    const bool mirrorX = (dstW < 0) != (srcW < 0), mirrorY = (dstH < 0) != (srcH < 0);
    BuildAxis(map.xs, aw, shown.left - dstNormalised.left, shown.right - dstNormalised.left, sx0, asw,
              mirrorX, source.width);
    BuildAxis(map.ys, ah, shown.top - dstNormalised.top, shown.bottom - dstNormalised.top, sy0, ash, mirrorY,
              source.height);
    map.contiguous = !mirrorX && aw == asw;
}

void RasterArea(KTarget& target, const KRegion& area, uint8_t rop, KPatternRows* pattern,
                KSourceMap* source) {
    if (rop == 0xAA)
        return;
    KRegion clipped;
    const KRegion& visible = VisiblePart(target, area, clipped);
    const KBitmap& bmp = *target.bmp;
    const int bytes = WorkBytes(bmp);
    const bool packed = bmp.bpp() < 8;
    const uint8_t valueMask = uint8_t((1u << std::min(bmp.bpp(), 8)) - 1);
    std::vector<uint8_t> unpacked;
    for (const KBand& band : visible.Bands()) {
        for (int32_t y = band.top; y < band.bottom; ++y) {
            int32_t sy = 0;
            if (source) {
                sy = source->ys[y - source->dst.top];
                if (sy < 0)
                    continue;
            }
            const int32_t by = y + target.offset.y;
            for (const KSpan& span : band.spans) {
                int32_t x0 = span.left, x1 = span.right;
                const int32_t* xs = nullptr;
                int32_t sx0 = 0;
                if (source) {
                    // The columns whose source lies inside the source bitmap form one run.
                    const int32_t base = source->dst.left;
                    while (x0 < x1 && source->xs[x0 - base] < 0)
                        ++x0;
                    while (x1 > x0 && source->xs[x1 - 1 - base] < 0)
                        --x1;
                    if (x0 >= x1)
                        continue;
                    if (source->contiguous)
                        sx0 = source->xs[x0 - base];
                    else
                        xs = &source->xs[x0 - base];
                }
                const int32_t n = x1 - x0;
                const uint8_t* s = source ? source->rows->Fetch(sy, sx0, n, xs) : nullptr;
                const uint8_t* p = pattern ? pattern->Fetch(y, x0, n) : nullptr;
                const int32_t bx = x0 + target.offset.x;
                if (packed) {
                    unpacked.resize(static_cast<size_t>(n));
                    UnpackRow(bmp, by, bx, n, unpacked.data());
                    ApplyRop3(rop, unpacked.data(), s, p, static_cast<size_t>(n));
                    for (uint8_t& v : unpacked)
                        v &= valueMask;
                    PackRow(bmp, by, bx, n, unpacked.data());
                } else {
                    uint8_t* d = bmp.Row(by) + static_cast<size_t>(bx) * bytes;
                    ApplyRop3(rop, d, s, p, static_cast<size_t>(n) * bytes);
                    if (target.snapBits)
                        SnapRowToScreen(d, n, target.snapBits);
                }
            }
        }
    }
    if (!visible.IsEmpty())
        NoteDrawn(target, visible.Box());
}
