#include "platform/gdi/Raster.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define QRV_WIDE_ROWS 1
#endif

namespace {

// Row operations run on the compiler's vector types: sixteen bytes a step everywhere, thirty-two where the
// processor has AVX2. Values move through references only, so no wide vector crosses a call.
using KVec = uint64_t __attribute__((vector_size(16)));
using KWideVec = uint64_t __attribute__((vector_size(32)));

template <class V> inline void LoadTo(V& v, const uint8_t* p) {
    std::memcpy(&v, p, sizeof v);
}
template <class V> inline void StoreFrom(uint8_t* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}

bool HasWideRows() {
#ifdef QRV_WIDE_ROWS
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
#else
    return false;
#endif
}

// The operations of destination and source alone, each handed to f as an update d = op(d, s) that works on
// bytes and on vectors alike. False for any other operation.
template <class F> bool WithSourceOp(uint8_t rop, F&& f) {
    switch (rop) {
    case 0xCC:
        f([](auto& d, const auto& s) { d = s; }); // SRCCOPY
        return true;
    case 0x88:
        f([](auto& d, const auto& s) { d &= s; }); // SRCAND
        return true;
    case 0xEE:
        f([](auto& d, const auto& s) { d |= s; }); // SRCPAINT
        return true;
    case 0x66:
        f([](auto& d, const auto& s) { d ^= s; }); // SRCINVERT
        return true;
    case 0x22:
        f([](auto& d, const auto& s) { d &= ~s; }); // DSna
        return true;
    case 0x44:
        f([](auto& d, const auto& s) { d = ~d & s; }); // SRCERASE
        return true;
    case 0x33:
        f([](auto& d, const auto& s) { d = ~s; }); // NOTSRCCOPY
        return true;
    case 0x11:
        f([](auto& d, const auto& s) { d = ~(d | s); }); // NOTSRCERASE
        return true;
    case 0xBB:
        f([](auto& d, const auto& s) { d |= ~s; }); // MERGEPAINT
        return true;
    default:
        return false;
    }
}

// An operation of pattern and destination as the same operation of source and destination.
uint8_t PatternAsSource(uint8_t rop) {
    uint8_t out = 0;
    for (int m = 0; m < 8; ++m) {
        const int s = (m >> 1) & 1, d = m & 1;
        if (rop & (1 << ((s << 2) | d)))
            out |= uint8_t(1 << m);
    }
    return out;
}

// d = op(d, a) over n bytes, four vectors a step while they last.
template <class V, class Op>
[[gnu::always_inline]] inline void Rop2(uint8_t* d, const uint8_t* a, size_t n, Op op) {
    constexpr size_t k = sizeof(V);
    size_t i = 0;
    for (; i + 4 * k <= n; i += 4 * k) {
        V d0, d1, d2, d3, a0, a1, a2, a3;
        LoadTo(a0, a + i), LoadTo(a1, a + i + k), LoadTo(a2, a + i + 2 * k), LoadTo(a3, a + i + 3 * k);
        LoadTo(d0, d + i), LoadTo(d1, d + i + k), LoadTo(d2, d + i + 2 * k), LoadTo(d3, d + i + 3 * k);
        op(d0, a0), op(d1, a1), op(d2, a2), op(d3, a3);
        StoreFrom(d + i, d0), StoreFrom(d + i + k, d1), StoreFrom(d + i + 2 * k, d2),
            StoreFrom(d + i + 3 * k, d3);
    }
    for (; i + k <= n; i += k) {
        V dv, av;
        LoadTo(dv, d + i), LoadTo(av, a + i);
        op(dv, av);
        StoreFrom(d + i, dv);
    }
    for (; i < n; ++i)
        op(d[i], a[i]);
}

// d = op(d, s, p) over n bytes.
template <class V, class Op>
[[gnu::always_inline]] inline void Rop3(uint8_t* d, const uint8_t* s, const uint8_t* p, size_t n, Op op) {
    size_t i = 0;
    for (; i + sizeof(V) <= n; i += sizeof(V)) {
        V dv, sv, pv;
        LoadTo(dv, d + i), LoadTo(sv, s + i), LoadTo(pv, p + i);
        op(dv, sv, pv);
        StoreFrom(d + i, dv);
    }
    for (; i < n; ++i)
        op(d[i], s[i], p[i]);
}

// The operations with a loop of their own; false for the rest.
template <class V>
[[gnu::always_inline]] inline bool NamedRop(uint8_t rop, uint8_t* d, const uint8_t* s, const uint8_t* p,
                                            size_t n) {
    if (!RopUsesSource(rop) && RopUsesPattern(rop)) {
        s = p; // an operation of pattern and destination reads the pattern as its source
        rop = PatternAsSource(rop);
    }
    if (WithSourceOp(rop, [&](auto op) { Rop2<V>(d, s, n, op); }))
        return true;
    switch (rop) {
    case 0x55:
        Rop2<V>(d, d, n, [](auto& a, const auto&) { a = ~a; }); // DSTINVERT
        return true;
    case 0xC0:
        Rop3<V>(d, s, p, n, [](auto& a, const auto& b, const auto& c) { a = b & c; }); // MERGECOPY
        return true;
    case 0xFB:
        Rop3<V>(d, s, p, n, [](auto& a, const auto& b, const auto& c) { a |= c | ~b; }); // PATPAINT
        return true;
    case 0xB8:
        Rop3<V>(d, s, p, n, [](auto& a, const auto& b, const auto& c) { a = ((a ^ c) & b) ^ c; }); // PSDPxax
        return true;
    default:
        return false;
    }
}

bool NamedRopNarrow(uint8_t rop, uint8_t* d, const uint8_t* s, const uint8_t* p, size_t n) {
    return NamedRop<KVec>(rop, d, s, p, n);
}

#ifdef QRV_WIDE_ROWS
__attribute__((target("avx2"))) bool NamedRopWide(uint8_t rop, uint8_t* d, const uint8_t* s, const uint8_t* p,
                                                  size_t n) {
    return NamedRop<KWideVec>(rop, d, s, p, n);
}

// For each working byte of a group of 32 pixels of kBytes bytes each: which of the group's four mask bytes
// holds its pixel, and that pixel's bit.
struct KMonoLanes {
    alignas(32) uint8_t pick[128];
    alignas(32) uint8_t bit[128];
};

const KMonoLanes& MonoLanes(int bytes) {
    static const auto all = [] {
        std::array<KMonoLanes, 4> lanes{};
        for (int k = 1; k <= 4; ++k)
            for (int o = 0; o < 32 * k; ++o) {
                const int pixel = o / k;
                lanes[k - 1].pick[o] = uint8_t(pixel / 8);
                lanes[k - 1].bit[o] = uint8_t(0x80 >> (pixel % 8));
            }
        return lanes;
    }();
    return all[bytes - 1];
}

// groups x 32 pixels from the mask bits at `mask` onto d: the four mask bytes of a group go to every lane,
// each working byte takes its pixel's bit as all ones or zeros, and picks between the colours of 0 and 1.
template <int kBytes, class Op>
__attribute__((target("avx2"))) void SpreadMonoOnto(const uint8_t* mask, size_t groups, uint8_t* d,
                                                    const uint8_t* zero, const uint8_t* diff, Op op) {
    const KMonoLanes& lanes = MonoLanes(kBytes);
    __m256i pick[kBytes], bit[kBytes], zeros[kBytes], diffs[kBytes];
#pragma GCC unroll 4
    for (int j = 0; j < kBytes; ++j) {
        pick[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.pick + 32 * j));
        bit[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.bit + 32 * j));
        zeros[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(zero + 32 * j));
        diffs[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(diff + 32 * j));
    }
    for (size_t g = 0; g < groups; ++g, d += 32 * kBytes) {
        uint32_t four;
        std::memcpy(&four, mask + 4 * g, 4);
        const __m256i bits = _mm256_set1_epi32(static_cast<int>(four));
#pragma GCC unroll 4
        for (int j = 0; j < kBytes; ++j) {
            const __m256i set =
                _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(bits, pick[j]), bit[j]), bit[j]);
            const __m256i colour = _mm256_xor_si256(zeros[j], _mm256_and_si256(set, diffs[j]));
            __m256i* at = reinterpret_cast<__m256i*>(d + 32 * j);
            __m256i v = _mm256_loadu_si256(at);
            op(v, colour);
            _mm256_storeu_si256(at, v);
        }
    }
}

__attribute__((target("avx2"))) void SpreadMonoOntoWide(uint8_t rop, int bytes, const uint8_t* mask,
                                                        size_t groups, uint8_t* d, const uint8_t* zero,
                                                        const uint8_t* diff) {
    WithSourceOp(rop, [&](auto op) {
        switch (bytes) {
        case 1:
            SpreadMonoOnto<1>(mask, groups, d, zero, diff, op);
            break;
        case 2:
            SpreadMonoOnto<2>(mask, groups, d, zero, diff, op);
            break;
        case 3:
            SpreadMonoOnto<3>(mask, groups, d, zero, diff, op);
            break;
        default:
            SpreadMonoOnto<4>(mask, groups, d, zero, diff, op);
        }
    });
}
#endif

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
    auto load = [](const uint8_t* q) {
        KVec v;
        LoadTo(v, q);
        return v;
    };
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        StoreFrom(d + i, eval(load(d + i), load(s ? s + i : zero), load(p ? p + i : zero)));
    for (; i < n; ++i)
        d[i] = uint8_t(eval(KVec{d[i], 0}, KVec{s ? s[i] : 0u, 0}, KVec{p ? p[i] : 0u, 0})[0]);
}

void ReadRawRow(const KBitmap& b, int32_t y, int32_t x0, int32_t n, const int32_t* xs, uint32_t* out) {
    const uint8_t* row = b.Row(y);
    WithFormat(b.format, [&](auto format) {
        if (xs) {
            for (int32_t i = 0; i < n; ++i)
                out[i] = RawPixelAt<format()>(row, xs[i]);
        } else {
            for (int32_t i = 0; i < n; ++i)
                out[i] = RawPixelAt<format()>(row, x0 + i);
        }
    });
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

// 4-bit rows are worked one byte a pixel.
void UnpackNibbles(const uint8_t* row, int32_t x0, int32_t n, uint8_t* out) {
    for (int32_t i = 0; i < n; ++i)
        out[i] = uint8_t(RawPixelAt<KPixelFormat::Index4>(row, x0 + i));
}

void PackNibbles(uint8_t* row, int32_t x0, int32_t n, const uint8_t* in) {
    for (int32_t i = 0; i < n; ++i) {
        const int32_t x = x0 + i;
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = uint8_t((row[x >> 1] & ~(0xF << shift)) | ((in[i] & 0xF) << shift));
    }
}

// ---- 1-bit rows, eight pixels a byte ----

// Bytes a run of n pixels takes when its first pixel is at bit `phase` (0 the leftmost) of its first byte.
inline size_t PackedBytes(int phase, int32_t n) {
    return (static_cast<size_t>(phase) + static_cast<size_t>(n) + 7) >> 3;
}

// out[k] holds the bits [8k, 8k + 8) counted from bit `start` of a row of rowBytes bytes; bits outside the
// row read as 0.
void ShiftBits(const uint8_t* row, size_t rowBytes, int64_t start, size_t count, uint8_t* out) {
    const int64_t first = start >> 3; // floor
    const int shift = static_cast<int>(start & 7);
    auto at = [&](int64_t i) -> unsigned { return i >= 0 && i < int64_t(rowBytes) ? row[i] : 0u; };
    auto checked = [&](int64_t k) {
        return uint8_t((at(first + k) << shift) | (at(first + k + 1) >> (8 - shift)));
    };
    // Bytes k whose two source bytes both lie in the row are read without bounds tests.
    const int64_t from = std::max<int64_t>(0, -first), to = int64_t(rowBytes) - 1 - first;
    int64_t k = 0;
    const int64_t n = static_cast<int64_t>(count);
    for (; k < n && k < from; ++k)
        out[k] = checked(k);
    for (; k < n && k < to; ++k) {
        const uint8_t* p = row + first + k;
        out[k] = uint8_t((unsigned(p[0]) << shift) | (unsigned(p[1]) >> (8 - shift)));
    }
    for (; k < n; ++k)
        out[k] = checked(k);
}

// Working bytes (one a pixel, 0 or 1) packed into bits from bit `phase` on.
void PackBits(const uint8_t* in, int32_t n, int phase, uint8_t* out) {
    std::memset(out, 0, PackedBytes(phase, n));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t bit = phase + i;
        out[bit >> 3] |= uint8_t((in[i] & 1) << (7 - (bit & 7)));
    }
}

// The ternary operation with a pattern whose every bit is `patternBit`: a binary one of source and
// destination, which needs no pattern row at all.
uint8_t FoldPattern(uint8_t rop, bool patternBit) {
    uint8_t folded = 0;
    for (int m = 0; m < 8; ++m) {
        const int from = (patternBit ? 4 : 0) | (m & 3);
        if (rop & (1 << from))
            folded |= uint8_t(1 << m);
    }
    return folded;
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
    case 0x00:
        std::memset(d, 0, n);
        return; // BLACKNESS
    case 0xFF:
        std::memset(d, 0xFF, n);
        return; // WHITENESS
    case 0xAA:
        return; // D
    case 0xF0:
        std::memcpy(d, p, n);
        return; // PATCOPY
    default:
        break;
    }
    if (HasWideRows() ? NamedRopWide(rop, d, s, p, n) : NamedRopNarrow(rop, d, s, p, n))
        return;
    GeneralRop(rop, d, s, p, n);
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

std::shared_ptr<const std::vector<uint8_t>> MonoExpansion(const KBitmap& dst, uint32_t zero, uint32_t one);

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
    if (srcMono && mode_ == Mode::Table && !dstMono)
        expansion_ = MonoExpansion(dst, table_[0], table_[1]);
}

namespace {

// The working bytes of the eight pixels of every source byte, for one pair of colours. The last table made
// is kept, as a run of drawing blits one mask after another in the same colours.
std::shared_ptr<const std::vector<uint8_t>> MonoExpansion(const KBitmap& dst, uint32_t zero, uint32_t one) {
    static std::shared_ptr<const std::vector<uint8_t>> last;
    static uint32_t lastZero = 0, lastOne = 0;
    static int lastBytes = 0;
    const int bytes = WorkBytes(dst);
    if (last && lastZero == zero && lastOne == one && lastBytes == bytes)
        return last;
    auto table = std::make_shared<std::vector<uint8_t>>(256 * 8 * static_cast<size_t>(bytes));
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t raw[8];
        for (int k = 0; k < 8; ++k)
            raw[k] = ((b >> (7 - k)) & 1) ? one : zero;
        StoreWorkRow(dst, raw, 8, table->data() + b * 8 * static_cast<size_t>(bytes));
    }
    last = table;
    lastZero = zero, lastOne = one, lastBytes = bytes;
    return last;
}

template <int kBytes>
void ExpandMonoRow(const uint8_t* row, int32_t x0, int32_t n, const uint8_t* table, uint8_t* out) {
    constexpr size_t kEntry = 8 * kBytes;
    // A single pixel is the first pixel of the byte that repeats its bit.
    auto pixel = [&](int32_t x) {
        std::memcpy(out, table + (RawPixelAt<KPixelFormat::Mono1>(row, x) ? 255 : 0) * kEntry, kBytes);
        out += kBytes;
    };
    int32_t x = x0;
    const int32_t end = x0 + n;
    for (; x < end && (x & 7); ++x)
        pixel(x);
    for (; x + 8 <= end; x += 8, out += kEntry)
        std::memcpy(out, table + row[x >> 3] * kEntry, kEntry);
    for (; x < end; ++x)
        pixel(x);
}

} // namespace

void KRowSource::ExpandMono(const uint8_t* row, int32_t x0, int32_t n, uint8_t* out) const {
    switch (WorkBytes(dst_)) {
    case 1:
        ExpandMonoRow<1>(row, x0, n, expansion_->data(), out);
        break;
    case 2:
        ExpandMonoRow<2>(row, x0, n, expansion_->data(), out);
        break;
    case 3:
        ExpandMonoRow<3>(row, x0, n, expansion_->data(), out);
        break;
    default:
        ExpandMonoRow<4>(row, x0, n, expansion_->data(), out);
    }
}

// 8-bit pixels through the colour table straight into 24-bit work, the way video frames reach the screen:
// each entry goes as four bytes whose last the next pixel overwrites (the work row has room past its end).
void KRowSource::TableRowTo24(const uint8_t* row, int32_t x0, int32_t n, const int32_t* xs,
                              uint8_t* out) const {
    const uint32_t* table = table_.data();
    if (xs) {
        for (int32_t i = 0; i < n; ++i)
            std::memcpy(out + 3 * i, &table[row[xs[i]]], 4);
    } else {
        for (int32_t i = 0; i < n; ++i)
            std::memcpy(out + 3 * i, &table[row[x0 + i]], 4);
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
    if (mode_ == Mode::Table && src_.format == KPixelFormat::Index8 && bytes == 3) {
        TableRowTo24(src_.Row(sy), x0, n, xs, work_.data());
        return work_.data();
    }
    if (expansion_ && !xs) {
        ExpandMono(src_.Row(sy), x0, n, work_.data());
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

const uint8_t* KRowSource::FetchBits(int32_t sy, int32_t x0, int32_t n, const int32_t* xs, int phase) {
    const size_t count = PackedBytes(phase, n);
    bits_.resize(count);
    if (src_.format == KPixelFormat::Mono1 && !xs && (mode_ == Mode::Direct || mode_ == Mode::Table)) {
        bool invert = false;
        if (mode_ == Mode::Table) {
            const uint32_t zero = table_[0] & 1, one = table_[1] & 1;
            if (zero == one) {
                std::memset(bits_.data(), one ? 0xFF : 0, count);
                return bits_.data();
            }
            invert = zero == 1;
        }
        const uint8_t* row = src_.Row(sy);
        const int64_t start = int64_t(x0) - phase;
        if (!invert && start >= 0 && (start & 7) == 0)
            return row + (start >> 3); // already in step with the destination
        ShiftBits(row, static_cast<size_t>(src_.stride), start, count, bits_.data());
        if (invert)
            for (uint8_t& b : bits_)
                b = uint8_t(~b);
        return bits_.data();
    }
    const uint8_t* work = Fetch(sy, x0, n, xs);
    PackBits(work, n, phase, bits_.data());
    return bits_.data();
}

bool KRowSource::ApplyMono(uint8_t rop, uint8_t* d, int32_t sy, int32_t x0, int32_t n) {
#ifdef QRV_WIDE_ROWS
    if (!expansion_ || !HasWideRows() || !WithSourceOp(rop, [](auto) {}))
        return false;
    // Pixels up to the first whole source byte and after the last whole group go the usual way.
    const int32_t lead = std::min(n, (8 - (x0 & 7)) & 7);
    const int32_t groups = (n - lead) / 32;
    if (groups == 0)
        return false;
    const int bytes = WorkBytes(dst_);
    if (!monoColours_) {
        monoColours_ = std::make_unique<KMonoColours>();
        const size_t entry = 8 * static_cast<size_t>(bytes);
        const uint8_t* zero = expansion_->data();
        const uint8_t* one = expansion_->data() + 255 * entry;
        for (size_t o = 0; o < 32 * static_cast<size_t>(bytes); ++o) {
            monoColours_->zero[o] = zero[o % entry];
            monoColours_->diff[o] = uint8_t(zero[o % entry] ^ one[o % entry]);
        }
    }
    auto usual = [&](int32_t from, int32_t count) {
        if (count > 0)
            ApplyRop3(rop, d + static_cast<size_t>(from) * bytes, Fetch(sy, x0 + from, count, nullptr),
                      nullptr, static_cast<size_t>(count) * bytes);
    };
    usual(0, lead);
    SpreadMonoOntoWide(rop, bytes, src_.Row(sy) + ((x0 + lead) >> 3), static_cast<size_t>(groups),
                       d + static_cast<size_t>(lead) * bytes, monoColours_->zero, monoColours_->diff);
    usual(lead + 32 * groups, n - lead - 32 * groups);
    return true;
#else
    (void)rop, (void)d, (void)sy, (void)x0, (void)n;
    return false;
#endif
}

const uint8_t* KRowSource::RowBlock(int32_t sy, int32_t rows, int32_t stride, bool topDown) const {
    if (mode_ != Mode::Direct || src_.format != dst_.format || src_.stride != stride ||
        src_.topDown != topDown)
        return nullptr;
    return topDown ? src_.Row(sy) : src_.Row(sy + rows - 1);
}

// ---- Patterns ----

void KPatternRows::SetSolid(const KBitmap& dst, uint32_t raw) {
    dst_ = &dst;
    tile_.clear();
    solid_ = raw;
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
    solid_ = tile_.empty() ? 0 : tile_[0];
    solidPixels_ = 0;
}

const uint8_t* KPatternRows::Fetch(int32_t y, int32_t x0, int32_t n) {
    const int bytes = WorkBytes(*dst_);
    const size_t need = static_cast<size_t>(n) * bytes;
    if (width_ == 1 && height_ == 1) {
        // A solid colour: one row, filled once, serves every span.
        if (solidPixels_ < n) {
            // One pixel stored, then the row doubled onto itself; the buffer needs no clearing first.
            solidRow_ = std::make_unique_for_overwrite<uint8_t[]>(need + 16);
            StoreWorkRow(*dst_, &solid_, 1, solidRow_.get());
            for (size_t filled = bytes; filled < need;) {
                const size_t more = std::min(filled, need - filled);
                std::memcpy(solidRow_.get() + filled, solidRow_.get(), more);
                filled += more;
            }
            solidPixels_ = n;
        }
        return solidRow_.get();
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

const uint8_t* KPatternRows::FetchBits(int32_t y, int32_t x0, int32_t n, int phase) {
    const size_t count = PackedBytes(phase, n);
    bits_.resize(count);
    if (width_ == 1 && height_ == 1) {
        std::memset(bits_.data(), (solid_ & 1) ? 0xFF : 0, count);
        return bits_.data();
    }
    PackBits(Fetch(y, x0, n), n, phase, bits_.data());
    return bits_.data();
}

bool KPatternRows::SolidBits(bool& ones) const {
    if (width_ != 1 || height_ != 1 || !dst_)
        return false;
    if (dst_->bpp() == 1) {
        ones = solid_ & 1;
        return true;
    }
    if (dst_->bpp() < 8)
        return false;
    uint8_t bytes[4];
    StoreWorkRow(*dst_, &solid_, 1, bytes);
    const int count = WorkBytes(*dst_);
    for (int i = 0; i < count; ++i)
        if (bytes[i] != bytes[0] || (bytes[i] != 0 && bytes[i] != 0xFF))
            return false;
    ones = bytes[0] == 0xFF;
    return true;
}

// ---- Maps and the area walk ----

namespace {

// Source pixels for the destination pixels [from, to) of an axis of dstLen pixels.
void BuildAxis(std::vector<int32_t>& out, int32_t dstLen, int32_t from, int32_t to, int64_t srcStart,
               int32_t srcLen, bool mirror, int32_t srcLimit) {
    out.resize(static_cast<size_t>(to - from));
    int32_t* o = out.data() - from;
    auto keep = [srcLimit](int64_t s) { return (s >= 0 && s < srcLimit) ? static_cast<int32_t>(s) : -1; };
    // In 64 bits: a source origin near the end of the 32-bit range plus its offset passes the range. Equal
    // lengths map one to one, in loops simple enough to vectorise.
    if (dstLen == srcLen) {
        // Source base + step * i: the pixels inside the source form one run, counted up or down.
        const int64_t step = mirror ? -1 : 1, base = mirror ? srcStart + dstLen - 1 : srcStart;
        const int64_t lo = std::clamp<int64_t>(mirror ? base - srcLimit + 1 : -base, from, to);
        const int64_t hi = std::clamp<int64_t>(mirror ? base + 1 : srcLimit - base, lo, to);
        std::fill(o + from, o + lo, -1);
        int32_t v = static_cast<int32_t>(base + step * lo);
        const int32_t delta = static_cast<int32_t>(step);
        for (int64_t i = lo; i < hi; ++i, v += delta)
            o[i] = v;
        std::fill(o + hi, o + to, -1);
    } else {
        for (int32_t i = from; i < to; ++i) {
            const int64_t j = mirror ? int64_t{dstLen} - 1 - i : i;
            o[i] = keep(srcStart + j * srcLen / dstLen);
        }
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
    const int64_t sx0 = srcW < 0 ? int64_t{srcX} + srcW : srcX, sy0 = srcH < 0 ? int64_t{srcY} + srcH : srcY;
    const int32_t aw = std::abs(dstW), ah = std::abs(dstH), asw = std::abs(srcW), ash = std::abs(srcH);
    const bool mirrorX = (dstW < 0) != (srcW < 0), mirrorY = (dstH < 0) != (srcH < 0);
    map.contiguous = !mirrorX && aw == asw;
    map.rowsInOrder = !mirrorY && ah == ash;
    map.shifted = map.contiguous && map.rowsInOrder;
    if (map.shifted) {
        map.shiftX = sx0 - dstNormalised.left;
        map.shiftY = sy0 - dstNormalised.top;
        auto within = [](int64_t v, int32_t lo, int32_t hi) {
            return static_cast<int32_t>(std::clamp<int64_t>(v, lo, hi));
        };
        map.inside.left = within(-map.shiftX, shown.left, shown.right);
        map.inside.right = within(source.width - map.shiftX, map.inside.left, shown.right);
        map.inside.top = within(-map.shiftY, shown.top, shown.bottom);
        map.inside.bottom = within(source.height - map.shiftY, map.inside.top, shown.bottom);
        return;
    }
    BuildAxis(map.xs, aw, shown.left - dstNormalised.left, shown.right - dstNormalised.left, sx0, asw,
              mirrorX, source.width);
    BuildAxis(map.ys, ah, shown.top - dstNormalised.top, shown.bottom - dstNormalised.top, sy0, ash, mirrorY,
              source.height);
}

namespace {

// A band whose one span covers whole rows of a bitmap without row padding is worked as one run of bytes
// over all its rows, when the source (if any) lies the same way in memory.
bool RunBandAsBlock(KTarget& target, const KBand& band, uint8_t rop, KSourceMap* source) {
    const KBitmap& bmp = *target.bmp;
    const int32_t rows = band.bottom - band.top;
    if (band.spans.size() != 1 || target.snapBits || rows < 2 ||
        int64_t(bmp.width) * bmp.bpp() != int64_t(bmp.stride) * 8)
        return false;
    const KSpan& span = band.spans[0];
    if (span.left + target.offset.x != 0 || span.right - span.left != bmp.width)
        return false;
    const uint8_t* s = nullptr;
    if (source) {
        if (!source->contiguous || !source->rowsInOrder || source->Column(span.left) != 0 ||
            source->Column(span.right - 1) < 0)
            return false;
        const int32_t sy = source->Row(band.top);
        if (sy < 0 || source->Row(band.bottom - 1) < 0)
            return false;
        s = source->rows->RowBlock(sy, rows, bmp.stride, bmp.topDown);
        if (!s)
            return false;
    }
    const int32_t by = band.top + target.offset.y;
    uint8_t* d = bmp.topDown ? bmp.Row(by) : bmp.Row(by + rows - 1);
    const size_t bytes = static_cast<size_t>(rows) * static_cast<size_t>(bmp.stride);
    if (rop == 0xCC)
        std::memcpy(d, s, bytes); // a whole frame: libc's copy is the fastest there is
    else
        ApplyRop3(rop, d, s, nullptr, bytes);
    return true;
}

// n pixels of a 1-bit row from bit x on: the operation over whole bytes, the bits beside the run put back.
void RasterPackedRun(uint8_t* row, int32_t x, int32_t n, uint8_t rop, const uint8_t* s, const uint8_t* p) {
    const int phase = x & 7;
    const size_t count = PackedBytes(phase, n);
    uint8_t* d = row + (x >> 3);
    const uint8_t headMask = uint8_t(0xFF >> phase);
    const int tailBits = (phase + n) & 7;
    const uint8_t tailMask = tailBits ? uint8_t(0xFF << (8 - tailBits)) : uint8_t(0xFF);
    const uint8_t head = d[0], tail = d[count - 1];
    ApplyRop3(rop, d, s, p, count);
    d[count - 1] = uint8_t((tail & ~tailMask) | (d[count - 1] & tailMask));
    d[0] = uint8_t((head & ~headMask) | (d[0] & headMask));
}

} // namespace

void RasterArea(KTarget& target, const KRegion& area, uint8_t rop, KPatternRows* pattern,
                KSourceMap* source) {
    // A solid colour of all-zero or all-one bytes makes the operation one of source and destination only.
    bool ones = false;
    if (pattern && pattern->SolidBits(ones))
        rop = FoldPattern(rop, ones);
    if (!RopUsesPattern(rop))
        pattern = nullptr;
    if (rop == 0xAA)
        return;
    KRegion clipped;
    const KRegion& visible = VisiblePart(target, area, clipped);
    const KBitmap& bmp = *target.bmp;
    const int bytes = WorkBytes(bmp);
    const bool mono = bmp.bpp() == 1, nibbles = bmp.bpp() == 4;
    std::vector<uint8_t> unpacked;
    for (const KBand& band : visible.Bands()) {
        if (!pattern && RunBandAsBlock(target, band, rop, source))
            continue;
        for (int32_t y = band.top; y < band.bottom; ++y) {
            int32_t sy = 0;
            if (source) {
                sy = source->Row(y);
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
                    if (source->shifted) {
                        x0 = std::max(x0, source->inside.left);
                        x1 = std::min(x1, source->inside.right);
                    } else {
                        while (x0 < x1 && source->Column(x0) < 0)
                            ++x0;
                        while (x1 > x0 && source->Column(x1 - 1) < 0)
                            --x1;
                    }
                    if (x0 >= x1)
                        continue;
                    if (source->contiguous)
                        sx0 = source->Column(x0);
                    else
                        xs = &source->xs[x0 - source->dst.left];
                }
                const int32_t n = x1 - x0;
                const int32_t bx = x0 + target.offset.x;
                if (mono) {
                    const int phase = bx & 7;
                    const uint8_t* s = source ? source->rows->FetchBits(sy, sx0, n, xs, phase) : nullptr;
                    const uint8_t* p = pattern ? pattern->FetchBits(y, x0, n, phase) : nullptr;
                    RasterPackedRun(bmp.Row(by), bx, n, rop, s, p);
                    continue;
                }
                if (nibbles) {
                    const uint8_t* s = source ? source->rows->Fetch(sy, sx0, n, xs) : nullptr;
                    const uint8_t* p = pattern ? pattern->Fetch(y, x0, n) : nullptr;
                    unpacked.resize(static_cast<size_t>(n));
                    UnpackNibbles(bmp.Row(by), bx, n, unpacked.data());
                    ApplyRop3(rop, unpacked.data(), s, p, static_cast<size_t>(n));
                    PackNibbles(bmp.Row(by), bx, n, unpacked.data());
                } else {
                    uint8_t* d = bmp.Row(by) + static_cast<size_t>(bx) * bytes;
                    if (!source || pattern || xs || !source->rows->ApplyMono(rop, d, sy, sx0, n)) {
                        const uint8_t* s = source ? source->rows->Fetch(sy, sx0, n, xs) : nullptr;
                        const uint8_t* p = pattern ? pattern->Fetch(y, x0, n) : nullptr;
                        ApplyRop3(rop, d, s, p, static_cast<size_t>(n) * bytes);
                    }
                    if (target.snapBits)
                        SnapRowToScreen(d, n, target.snapBits);
                }
            }
        }
    }
    if (!visible.IsEmpty())
        NoteDrawn(target, visible.Box());
}
