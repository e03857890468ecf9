// The event queue: due times on the 55 ms grid and across the clock's wrap, order, cancellation.
#include "player/QRVEventQ.h"
#include "events/QRVObjectAction.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// MakeAction gives every action this view code, so the cancellation test differs only in page and
// target.
const QRVObjectCode kView(0, 3, 1);
const QRVObjectCode kPage(0, 4, 2);
const QRVObjectCode kOtherPage(0, 4, 3);
const QRVObjectCode kScoreManager(0, 0, 4);

// Builds an action with just the fields the queue tests look at: the code identifies it in the
// results, and the target, view and page decide whether Cancel takes it. The tests pass the raw
// pointer straight to Post.
QRVObjectAction* MakeAction(uint32_t code, const QRVObjectCode& target = QRVObjectCode(1, 2, 3),
                            const QRVObjectCode& page = kPage) {
    auto* action = new QRVObjectAction();
    action->SetTarget(target);
    action->SetActionCode(code);
    action->SetViewCode(kView);
    action->SetPageCode(page);
    return action;
}

// The action codes popped at now, in order.
std::vector<uint32_t> PopAll(QRVEventQ& queue, DWORD now) {
    std::vector<uint32_t> codes;
    QRVEventQ::Entry entry;
    // PopDue fills the same entry again on each pass and returns false once nothing more is due at
    // now, which ends the loop.
    while (queue.PopDue(now, entry))
        codes.push_back(entry.m_Action->GetActionCode());
    return codes;
}

// The sum of now and delay is rounded down to a multiple of 55, and an odd delay adds 1. So 1000 +
// 111 = 1111 becomes 1100 + 1. Rounding down can give a time before now: delay 0 at 1000 is due at
// 990, which means at once.
TEST(QRVEventQTest, DueTimesSitOnTheGridAndOddDelaysComeOneLater) {
    const struct {
        DWORD now;
        DWORD delay;
        DWORD due;
    } cases[] = {
        {1000, 110, 1100},
        {1000, 111, 1101},
        {1000, 0, 990},
        {1000, 1, 991},
        {1045, 10, 1045},
        // Past the wrap the grid restarts at 0.
        {0xFFFFFFF0u, 100, 55},
        {0xFFFFFFF0u, 101, 56},
        // A delay past half the clock's period would compare as already past.
        {1000, 0xFFFFFFF0u, (1000 + QRVEventQ::kLongestDelayMs) / 55 * 55 + 1},
    };
    // In the last row the delay asked for is even, yet the expected time ends in + 1: the parity
    // is taken from the delay after it has been cut to kLongestDelayMs.
    for (const auto& c : cases)
        EXPECT_EQ(QRVEventQ::DueTime(c.now, c.delay), c.due) << c.now << " + " << c.delay;
}

TEST(QRVEventQTest, EqualDueTimesKeepThePostingOrder) {
    QRVEventQ queue;
    queue.Post(QRVEventQ::DueTime(1000, 111), MakeAction(1), nullptr);
    queue.Post(QRVEventQ::DueTime(1000, 110), MakeAction(2), nullptr);
    queue.Post(QRVEventQ::DueTime(1000, 110), MakeAction(3), nullptr);
    // 1050 rounds down to 1045, so the action posted last comes out first. The two at 1100 keep
    // their posting order, and the odd delay puts action 1 last, at 1101.
    queue.Post(QRVEventQ::DueTime(1000, 50), MakeAction(4), nullptr);
    EXPECT_EQ(PopAll(queue, 1101), (std::vector<uint32_t>{4, 2, 3, 1}));
}

TEST(QRVEventQTest, NothingIsPoppedBeforeItsDueTime) {
    QRVEventQ queue;
    queue.Post(1100, MakeAction(1), nullptr);
    EXPECT_TRUE(PopAll(queue, 1099).empty());
    // The due time itself counts as due, so the comparison with now is inclusive.
    EXPECT_EQ(PopAll(queue, 1100), (std::vector<uint32_t>{1}));
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(QRVEventQTest, DueTimesAcrossTheClockWrapKeepTheirOrder) {
    // The clock wraps to 0 at now + 201. The delay of 250 reaches clock value 49 and rounds to 0,
    // and the delay of 400 reaches 199 and rounds to 165, while the delay of 100 stays below the
    // wrap.
    const DWORD now = 0xFFFFFFFFu - 200;
    QRVEventQ queue;
    queue.Post(QRVEventQ::DueTime(now, 400), MakeAction(3), nullptr);
    queue.Post(QRVEventQ::DueTime(now, 100), MakeAction(1), nullptr);
    queue.Post(QRVEventQ::DueTime(now, 250), MakeAction(2), nullptr);
    // Before the wrap only the first is due; the later ones, past 0, are not taken for early ones.
    EXPECT_EQ(PopAll(queue, now + 150), (std::vector<uint32_t>{1}));
    // now + 260 is clock value 59, past the due time 0 but short of 165.
    EXPECT_EQ(PopAll(queue, now + 260), (std::vector<uint32_t>{2}));
    EXPECT_EQ(PopAll(queue, now + 400), (std::vector<uint32_t>{3}));
}

TEST(QRVEventQTest, ADrainTakesOnlyWhatWasPostedBeforeItBegan) {
    QRVEventQ queue;
    queue.Post(1000, MakeAction(1), nullptr);
    // The sequence number bounds the drain: entries posted from here on are left for a later one.
    // Without the bound, an action that posts another one already due could keep a drain going.
    const uint64_t drainStart = queue.GetNextSequence();
    // This entry is due earlier than the first, so the bounded PopDue has to pass over it to reach
    // action 1.
    queue.Post(990, MakeAction(2), nullptr);
    QRVEventQ::Entry entry;
    ASSERT_TRUE(queue.PopDue(1000, drainStart, entry));
    EXPECT_EQ(entry.m_Action->GetActionCode(), 1u);
    EXPECT_FALSE(queue.PopDue(1000, drainStart, entry));
    EXPECT_EQ(PopAll(queue, 1000), (std::vector<uint32_t>{2}));
}

TEST(QRVEventQTest, CancelDropsTheActionsOfOneViewAndPageButNotTheScoreManagers) {
    QRVEventQ queue;
    queue.Post(1000, MakeAction(1), nullptr);
    queue.Post(1000, MakeAction(2, kScoreManager), nullptr);
    queue.Post(1000, MakeAction(3, QRVObjectCode(1, 2, 3), kOtherPage), nullptr);
    queue.Post(1000, MakeAction(4), nullptr);
    // The result is 1 although actions 1 and 4 both go, so it is not a count of the dropped
    // actions. Action 2 matches view and page too and stays because of its target.
    EXPECT_EQ(queue.Cancel(kView, kPage), 1);
    EXPECT_EQ(PopAll(queue, 1000), (std::vector<uint32_t>{2, 3}));
}

} // namespace
