// A banded region: y-bands, each a sorted list of disjoint x-spans, the form every clip and fill uses.
#pragma once

#include "platform/WinTypes.h"

#include <vector>

struct KSpan {
    int32_t left = 0;
    int32_t right = 0; // exclusive
    friend bool operator==(const KSpan&, const KSpan&) = default;
};

struct KBand {
    int32_t top = 0;
    int32_t bottom = 0; // exclusive
    std::vector<KSpan> spans;
};

enum class KRegionOp { And, Or, Xor, Diff };

class KRegion {
public:
    KRegion() = default;
    explicit KRegion(const RECT& rect) { SetRect(rect); }

    // Builds a region from rows of spans, one row per y from top; empty rows are allowed.
    static KRegion FromRows(int32_t top, const std::vector<std::vector<KSpan>>& rows);
    // Builds a region from bands in order from the top, none overlapping and none with empty spans.
    static KRegion FromBands(std::vector<KBand> bands);

    void SetEmpty() { bands_.clear(); }
    void SetRect(const RECT& rect);
    bool IsEmpty() const { return bands_.empty(); }
    bool IsRect() const { return bands_.size() == 1 && bands_[0].spans.size() == 1; }
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int Complexity() const;
    RECT Box() const;
    bool Contains(int32_t x, int32_t y) const;
    bool Intersects(const RECT& rect) const;
    void Offset(int32_t dx, int32_t dy);
    bool operator==(const KRegion& other) const;

    static KRegion Combine(const KRegion& a, const KRegion& b, KRegionOp op);
    void IntersectRect(const RECT& rect) { *this = Combine(*this, KRegion(rect), KRegionOp::And); }
    // The part of the region inside a normalised rectangle.
    KRegion ClippedTo(const RECT& rect) const;

    const std::vector<KBand>& Bands() const { return bands_; }

private:
    // Merges vertically adjacent bands with equal spans so that equal regions compare equal.
    void Coalesce();

    std::vector<KBand> bands_;
};
