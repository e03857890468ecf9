/*
 * Stores an area as horizontal bands sorted from top to bottom, each with spans sorted from left
 * to right, all half-open. Combining cuts both operands at every band edge, merges the spans of
 * each slice, and hands the slices to Coalesce, which joins touching bands with equal spans.
 * Lookups, bounds and comparison all lean on that order and on bands never having an empty span
 * list.
 */
#include "platform/gdi/Region.h"

#include <algorithm>
#include <climits>

namespace {

// The spans covered by exactly the combination op asks for, from two sorted span lists.
std::vector<KSpan> CombineSpans(const std::vector<KSpan>& a, const std::vector<KSpan>& b, KRegionOp op) {
    std::vector<int32_t> edges;
    edges.reserve((a.size() + b.size()) * 2);
    for (const KSpan& s : a) {
        edges.push_back(s.left);
        edges.push_back(s.right);
    }
    for (const KSpan& s : b) {
        edges.push_back(s.left);
        edges.push_back(s.right);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::vector<KSpan> out;
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const int32_t x0 = edges[i], x1 = edges[i + 1];
        // Both cursors only move forward, which works because the edges and both lists are sorted.
        while (ia < a.size() && a[ia].right <= x0)
            ++ia;
        while (ib < b.size() && b[ib].right <= x0)
            ++ib;
        const bool inA = ia < a.size() && a[ia].left <= x0;
        const bool inB = ib < b.size() && b[ib].left <= x0;
        bool in = false;
        switch (op) {
        case KRegionOp::And:
            in = inA && inB;
            break;
        case KRegionOp::Or:
            in = inA || inB;
            break;
        case KRegionOp::Xor:
            in = inA != inB;
            break;
        case KRegionOp::Diff:
            in = inA && !inB;
            break;
        }
        if (!in)
            continue;
        // Joins pieces that touch, so equal coverage gives equal span lists; Coalesce and
        // operator== compare those directly.
        if (!out.empty() && out.back().right == x0)
            out.back().right = x1;
        else
            out.push_back({x0, x1});
    }
    return out;
}

// Finds the spans of the band holding row y, or null in a gap. The index is kept between calls and
// never goes back, so callers must ask for rows in ascending order.
const std::vector<KSpan>* SpansAt(const std::vector<KBand>& bands, size_t& index, int32_t y) {
    while (index < bands.size() && bands[index].bottom <= y)
        ++index;
    if (index < bands.size() && bands[index].top <= y)
        return &bands[index].spans;
    return nullptr;
}

} // namespace

// Row i becomes a band one pixel high at top + i. Empty rows add no band and so leave a gap; runs
// of identical rows are folded together at the end.
KRegion KRegion::FromRows(int32_t top, const std::vector<std::vector<KSpan>>& rows) {
    KRegion region;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].empty())
            continue;
        const int32_t y = top + static_cast<int32_t>(i);
        region.bands_.push_back({y, y + 1, rows[i]});
    }
    region.Coalesce();
    return region;
}

// The bands are taken as given, neither sorted nor checked: they must already run downwards
// without overlap, each with at least one span.
KRegion KRegion::FromBands(std::vector<KBand> bands) {
    KRegion region;
    region.bands_ = std::move(bands);
    region.Coalesce();
    return region;
}

void KRegion::SetRect(const RECT& rect) {
    bands_.clear();
    // Reversed corners are put in order here, whereas the free function IsRectEmpty treats them as
    // empty. Zero width or height leaves the region empty.
    const int32_t l = std::min(rect.left, rect.right), r = std::max(rect.left, rect.right);
    const int32_t t = std::min(rect.top, rect.bottom), b = std::max(rect.top, rect.bottom);
    if (l < r && t < b)
        bands_.push_back({t, b, {{l, r}}});
}

int KRegion::Complexity() const {
    if (bands_.empty())
        return 1; // NULLREGION
    // 2 and 3 are SIMPLEREGION and COMPLEXREGION.
    return IsRect() ? 2 : 3;
}

RECT KRegion::Box() const {
    if (bands_.empty())
        return RECT{};
    // Sorted bands give top and bottom at once, but the leftmost and rightmost spans may sit in
    // any band, so those limits start inverted and are narrowed by the loop.
    RECT box{INT32_MAX, bands_.front().top, INT32_MIN, bands_.back().bottom};
    for (const KBand& band : bands_) {
        box.left = std::min(box.left, band.spans.front().left);
        box.right = std::max(box.right, band.spans.back().right);
    }
    return box;
}

bool KRegion::Contains(int32_t x, int32_t y) const {
    for (const KBand& band : bands_) {
        // Bands are sorted, so once one starts below y no later one can hold it.
        if (y < band.top)
            return false;
        if (y >= band.bottom)
            continue;
        for (const KSpan& span : band.spans)
            if (x >= span.left && x < span.right)
                return true;
        return false;
    }
    return false;
}

bool KRegion::Intersects(const RECT& rect) const {
    for (const KBand& band : bands_) {
        // Edges that merely touch do not count as an intersection.
        if (band.bottom <= rect.top || band.top >= rect.bottom)
            continue;
        for (const KSpan& span : band.spans)
            if (span.right > rect.left && span.left < rect.right)
                return true;
    }
    return false;
}

void KRegion::Offset(int32_t dx, int32_t dy) {
    // Everything moves by the same amount, so order and gaps are unchanged and no coalescing is
    // needed.
    for (KBand& band : bands_) {
        band.top += dy;
        band.bottom += dy;
        for (KSpan& span : band.spans) {
            span.left += dx;
            span.right += dx;
        }
    }
}

// Compares the stored form, not the area, so it relies on both sides being coalesced: the same
// area split into different bands would compare unequal.
bool KRegion::operator==(const KRegion& other) const {
    if (bands_.size() != other.bands_.size())
        return false;
    for (size_t i = 0; i < bands_.size(); ++i) {
        const KBand &a = bands_[i], &b = other.bands_[i];
        if (a.top != b.top || a.bottom != b.bottom || a.spans != b.spans)
            return false;
    }
    return true;
}

KRegion KRegion::ClippedTo(const RECT& rect) const {
    KRegion result;
    for (const KBand& band : bands_) {
        const int32_t top = std::max(band.top, rect.top), bottom = std::min(band.bottom, rect.bottom);
        if (top >= bottom)
            continue;
        std::vector<KSpan> spans;
        for (const KSpan& span : band.spans) {
            const int32_t left = std::max(span.left, rect.left), right = std::min(span.right, rect.right);
            if (left < right)
                spans.push_back({left, right});
        }
        if (!spans.empty())
            result.bands_.push_back({top, bottom, std::move(spans)});
    }
    // Clipping can make neighbours alike: rows 0-5 with span {0,10} and rows 5-9 with {0,20},
    // clipped at x = 10, both become {0,10} and merge into rows 0-9.
    result.Coalesce();
    return result;
}

KRegion KRegion::Combine(const KRegion& a, const KRegion& b, KRegionOp op) {
    // Clipping to a rectangle, the commonest combination by far, needs no merging of edges.
    if (op == KRegionOp::And && b.IsRect())
        return a.ClippedTo(b.Box());
    // And is symmetric, so the operands may trade places; Diff has no such shortcut.
    if (op == KRegionOp::And && a.IsRect())
        return b.ClippedTo(a.Box());
    // Adding to nothing, or nothing to a region, is a copy: the strokes of a line start from nothing.
    if (op == KRegionOp::Or && a.IsEmpty())
        return b;
    if (op == KRegionOp::Or && b.IsEmpty())
        return a;
    // Between two neighbouring values of ys neither region changes its spans, so one row stands
    // for the whole slice.
    std::vector<int32_t> ys;
    for (const KBand& band : a.bands_) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    for (const KBand& band : b.bands_) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    // Stands in for an operand that has no band at a slice, since CombineSpans takes references.
    static const std::vector<KSpan> none;
    KRegion result;
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const std::vector<KSpan>* sa = SpansAt(a.bands_, ia, ys[i]);
        const std::vector<KSpan>* sb = SpansAt(b.bands_, ib, ys[i]);
        std::vector<KSpan> spans = CombineSpans(sa ? *sa : none, sb ? *sb : none, op);
        // A slice with nothing in it is dropped, which keeps every stored band non-empty.
        if (!spans.empty())
            result.bands_.push_back({ys[i], ys[i + 1], std::move(spans)});
    }
    result.Coalesce();
    return result;
}

void KRegion::Coalesce() {
    std::vector<KBand> merged;
    merged.reserve(bands_.size());
    for (KBand& band : bands_) {
        // The bands must touch as well as match, otherwise the gap between them would be filled
        // in.
        if (!merged.empty() && merged.back().bottom == band.top && merged.back().spans == band.spans)
            merged.back().bottom = band.bottom;
        else
            merged.push_back(std::move(band));
    }
    bands_ = std::move(merged);
}
