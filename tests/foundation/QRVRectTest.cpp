/*
 * Checks the rectangle arithmetic behind intersection, union, moving, inflating and fitting to an
 * aspect ratio, mostly from tables of literal cases. A case builds its rectangle, runs one
 * operation and compares all four sides, and the stream operator puts the inputs into the failure
 * text. Some cases expect 32-bit wrap-around and truncating division, so wider or rounding
 * arithmetic would fail here.
 */
#include "foundation/QRVRect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>

static std::ostream& operator<<(std::ostream& out, const QRVRect& r) {
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(QRVRectTest, DefaultIsUnset) {
    EXPECT_EQ(QRVRect(), QRVRect(0, 0, -1, -1));
}

TEST(QRVRectTest, Intersection) {
    struct Case {
        QRVRect a, b, expected;
        bool answer;
    };
    // The unset rectangle ends at -1: the greater left is 0 and the smaller right -1, so nothing
    // overlaps. In the last case kMax - kMin is -1 in 32 bits, which counts as empty.
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, true},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, false}, // touching
        {{0, 0, 10, 10}, {0, 10, 10, 20}, {0, 0, 0, 0}, false},
        {{0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 0, 0}, false},
        {{0, 0, 10, 10}, {}, {0, 0, 0, 0}, false}, // unset
        {{-5, -5, 5, 5}, {-10, -1, 10, 1}, {-5, -1, 5, 1}, true},
        {{kMin, 0, kMax, 1}, {kMin, 0, kMax, 1}, {0, 0, 0, 0}, false}, // width wraps negative
    };
    for (const Case& c : cases) {
        // Starts with sides no case expects, so a false answer must also clear the result to
        // zeros.
        QRVRect result(1, 2, 3, 4);
        EXPECT_EQ(result.SetIntersection(c.a, c.b), c.answer) << c.a << " " << c.b;
        EXPECT_EQ(result, c.expected) << c.a << " " << c.b;
    }
}

TEST(QRVRectTest, UnionTakesEveryRectangleAsItIs) {
    // Empty inputs are not skipped: for the first pair left is min(0, 5) = 0 and right max(-1, 10)
    // = 10, where skipping would give 5 to 10.
    const QRVRect cases[][3] = {
        {{0, 0, -1, -1}, {5, 5, 10, 10}, {0, 0, 10, 10}},
        {{0, 0, 0, 0}, {5, 5, 10, 10}, {0, 0, 10, 10}},
        {{-3, 4, 2, 8}, {1, -2, 6, 5}, {-3, -2, 6, 8}},
    };
    for (const auto& c : cases) {
        QRVRect result;
        result.SetUnion(c[0], c[1]);
        EXPECT_EQ(result, c[2]) << c[0] << " " << c[1];
    }
}

TEST(QRVRectTest, MovingAndInflating) {
    QRVRect r(1, 2, 11, 22);
    r.Translate(POINT{3, -4});
    EXPECT_EQ(r, QRVRect(4, -2, 14, 18));
    r.TranslateBack(POINT{3, -4});
    EXPECT_EQ(r, QRVRect(1, 2, 11, 22));
    EXPECT_EQ(r.GetTranslated(-1, -2), QRVRect(0, 0, 10, 20));
    EXPECT_EQ(r, QRVRect(1, 2, 11, 22)) << "GetTranslated leaves the original";
    // Outward by 1 across and inward by 2 down: 1 - 1 = 0, 11 + 1 = 12, 2 + 2 = 4, 22 - 2 = 20.
    r.Inflate(1, -2);
    EXPECT_EQ(r, QRVRect(0, 4, 12, 20));
    QRVRect edge(0, 0, kMax, 0);
    edge.Translate(POINT{1, 0});
    EXPECT_EQ(edge.right, kMin) << "sides wrap in 32 bits";
}

TEST(QRVRectTest, FitAspectRatio) {
    struct Case {
        QRVRect rect, model;
        bool centre;
        QRVRect expected;
    };
    // Both results come from the original sides: width is min(W, H * mw / mh), height min(H, W *
    // mh / mw). In the last case 2500000000 wraps to -1794967296 and wins as the smaller width,
    // while the height is 50000 * 1 / 50000 = 1.
    const Case cases[] = {
        {{0, 0, 200, 100}, {0, 0, 100, 100}, true, {50, 0, 150, 100}},
        {{0, 0, 200, 100}, {0, 0, 100, 100}, false, {0, 0, 100, 100}},
        {{0, 0, 100, 200}, {0, 0, 100, 100}, true, {0, 50, 100, 150}},
        {{10, 10, 110, 60}, {0, 0, 2, 1}, true, {10, 10, 110, 60}},   // already fits
        {{0, 0, 100, 100}, {0, 0, 100, 0}, false, {0, 0, 0, 0}},      // model height 0
        {{0, 0, 100, 100}, {0, 0, 0, 100}, false, {0, 0, 0, 0}},      // model width 0
        {{0, 0, 101, 100}, {0, 0, 100, 100}, true, {0, 0, 100, 100}}, // (101 - 100) / 2 truncates to 0
        {{0, 0, 10, 7}, {0, 0, 3, 2}, true, {0, 0, 10, 6}},           // 7 * 3 / 2 = 10, 10 * 2 / 3 = 6
        {{0, 0, 50000, 50000}, {0, 0, 50000, 1}, false, {0, 0, -1794967296, 1}}, // 50000 * 50000 wraps
    };
    for (const Case& c : cases) {
        QRVRect r = c.rect;
        r.FitAspectRatio(c.model, c.centre);
        EXPECT_EQ(r, c.expected) << c.rect << " to " << c.model << (c.centre ? " centred" : "");
    }
}

} // namespace
