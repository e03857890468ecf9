// The shuffled sequence: permutations, no repeat across a wrap, rebuilding, the empty sequence.
#include "model/QRVShuffledSequence.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// One full turn of Next() calls, sorted: a permutation when it is 0..n-1.
std::vector<int32_t> Turn(QRVShuffledSequence& sequence, KHeadlessHarness& harness) {
    // The numbers come back in the order dealt, so callers can check neighbours and sort a copy of
    // their own. The first one comes from a Next() call, so it is the number after the current
    // one.
    std::vector<int32_t> dealt;
    for (int32_t i = 0; i < sequence.GetCount(); ++i) {
        harness.Advance(7);
        dealt.push_back(sequence.Next());
    }
    return dealt;
}

TEST(ShuffledSequenceTest, EveryTurnDealsEachNumberOnceAndNeverRepeatsAcrossTheWrap) {
    KHeadlessHarness harness;
    for (int32_t count : {1, 2, 3, 10}) {
        QRVShuffledSequence sequence;
        sequence.Build(count);
        // Position 0 is dealt by building; the turns below each run through one whole order.
        for (int32_t i = 1; i < count; ++i)
            sequence.Next();
        // The sequence now stands on the last position, so the first Next() of the coming turn
        // crosses the wrap. With count 3 that takes two steps from position 0.
        int32_t last = sequence.GetCurrent();
        std::vector<int32_t> expected(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            expected[static_cast<size_t>(i)] = i;
        for (int turn = 0; turn < 50; ++turn) {
            std::vector<int32_t> dealt = Turn(sequence, harness);
            // A sequence of one number can only repeat itself.
            if (count > 1) {
                EXPECT_NE(dealt.front(), last) << "count " << count;
            }
            for (size_t i = 1; i < dealt.size(); ++i)
                EXPECT_NE(dealt[i], dealt[i - 1]);
            // Has to be read before the sort, which would put the largest number at the back.
            last = dealt.back();
            std::sort(dealt.begin(), dealt.end());
            EXPECT_EQ(dealt, expected) << "count " << count;
        }
    }
}

TEST(ShuffledSequenceTest, BackwardsAcrossTheStartDealsAFreshOrderEndingElsewhere) {
    KHeadlessHarness harness;
    QRVShuffledSequence sequence;
    // With two numbers, every second step back crosses the start, beginning with the first: 20
    // crossings in 40 steps. A fresh order ending in the number just left would show up as a
    // repeat.
    sequence.Build(2);
    for (int i = 0; i < 40; ++i) {
        const int32_t before = sequence.GetCurrent();
        harness.Advance(3);
        EXPECT_NE(sequence.Previous(), before);
    }
}

TEST(ShuffledSequenceTest, WithoutReshufflingTheSameOrderComesRound) {
    KHeadlessHarness harness;
    QRVShuffledSequence sequence;
    sequence.SetReshuffleAtWrap(false);
    sequence.Build(6);
    // Six steps from position 0 visit positions 1 to 5 and then 0, so both turns start at the same
    // place and can be compared directly.
    std::vector<int32_t> first = Turn(sequence, harness);
    EXPECT_EQ(Turn(sequence, harness), first);
}

TEST(ShuffledSequenceTest, RebuildingSmallerKeepsThePositionInsideTheOrder) {
    KHeadlessHarness harness;
    QRVShuffledSequence sequence;
    sequence.Build(8);
    // Leaves the position at 6, which lies outside the three numbers built next.
    for (int i = 0; i < 6; ++i)
        sequence.Next();
    sequence.Build(3);
    EXPECT_LT(sequence.GetPosition(), 3);
    EXPECT_LT(sequence.GetCurrent(), 3);
    // An empty sequence has no number to give; each of the calls answers 0 and must not index into
    // the order.
    sequence.Build(0);
    EXPECT_EQ(sequence.GetCurrent(), 0);
    EXPECT_EQ(sequence.Next(), 0);
    EXPECT_EQ(sequence.Previous(), 0);
}

} // namespace
