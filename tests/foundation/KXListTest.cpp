/*
 * Puts the singly and the doubly linked list through the same walks and edits. A walk goes through
 * a guard: Begin takes one of the list's limited cursors, GetFirst and GetNext (or GetLast and
 * GetPrevious) move it and fill in a value until they answer false, and the guard's destructor
 * gives the cursor back. Template helpers do whole walks, so most tests only edit a list and
 * compare what a walk sees. The cursor tests then cover nesting, running out of cursors and
 * removing elements in the middle of a walk.
 */
#include "foundation/KXList.h"
#include "foundation/KXDoubleList.h"
#include "foundation/KXListIterationGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Needs one free cursor for its duration and returns it on leaving, so it may be called inside
// another walk if the list has a cursor to spare. An empty list gives an empty vector.
template <class List> std::vector<int> Forward(List& list) {
    std::vector<int> seen;
    KXListIterationGuard guard(list);
    guard.Begin();
    int value = 0;
    for (bool more = list.GetFirst(value, guard.GetCursor()); more;
         more = list.GetNext(value, guard.GetCursor()))
        seen.push_back(value);
    return seen;
}

// Follows the previous links, so comparing it with Forward shows whether both directions agree.
template <class List> std::vector<int> Backward(List& list) {
    std::vector<int> seen;
    KXListIterationGuard guard(list);
    guard.Begin();
    int value = 0;
    for (bool more = list.GetLast(value, guard.GetCursor()); more;
         more = list.GetPrevious(value, guard.GetCursor()))
        seen.push_back(value);
    return seen;
}

// A null position makes InsertAfter append, so the values keep their order.
template <class List> void Fill(List& list, std::initializer_list<int> values) {
    for (int v : values)
        list.InsertAfter(v, nullptr);
}

TEST(KXListTest, AppendAddHeadRemoveAndGetAt) {
    KXList<int> list;
    list.Append(2);
    list.Append(3);
    list.AddHead(1);
    list.Append(2);
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3, 2}));
    // The list is 1, 2, 3, 2 here. Taking the later 2 would leave 1, 2, 3, so the next check tells
    // the two apart.
    EXPECT_TRUE(list.Remove(2));
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 3, 2})) << "the first match from the head goes";
    EXPECT_FALSE(list.Remove(7));
    EXPECT_EQ(list.GetCount(), 3);
    int value = 0;
    EXPECT_TRUE(list.GetAt(value, 2));
    EXPECT_EQ(value, 2);
    // Positions count from zero, so with three elements 3 is the first one out of range.
    EXPECT_FALSE(list.GetAt(value, 3));
    EXPECT_FALSE(list.GetAt(value, -1));
    EXPECT_FALSE(list.IsBusy()) << "GetAt and finished walks leave no cursor taken";
}

TEST(KXListTest, EmptyListWalkAnswersFalseAndGetNextStaysAtTheEnd) {
    KXList<int> list;
    KXListIterationGuard guard(list);
    guard.Begin();
    int value = 0;
    EXPECT_FALSE(list.GetFirst(value, guard.GetCursor()));
    // The cursor reached the end while the list was empty. An element appended afterwards does not
    // bring it back: only GetFirst or GetLast would start again.
    list.Append(5);
    EXPECT_FALSE(list.GetNext(value, guard.GetCursor()));
}

// The position is given by the value to look for; null means that no position is given.
struct InsertCase {
    bool after;
    const int* position;
    std::vector<int> expected;
};

TEST(KXDoubleListTest, InsertByPosition) {
    const int two = 2, absent = 7;
    // Without a position, "after" goes to the tail and "before" to the head. A value that is not
    // in the list sends the element to the opposite end: after 7 it lands in front, before 7 it
    // lands last.
    const InsertCase cases[] = {
        {true, &two, {1, 2, 9, 3}},  {true, nullptr, {1, 2, 3, 9}},  {true, &absent, {9, 1, 2, 3}},
        {false, &two, {1, 9, 2, 3}}, {false, nullptr, {9, 1, 2, 3}}, {false, &absent, {1, 2, 3, 9}},
    };
    for (const InsertCase& c : cases) {
        KXDoubleList<int> list;
        Fill(list, {1, 2, 3});
        if (c.after)
            list.InsertAfter(9, c.position);
        else
            list.InsertBefore(9, c.position);
        EXPECT_EQ(Forward(list), c.expected)
            << (c.after ? "after " : "before ") << (c.position ? *c.position : 0);
        // A wrong previous link would not show in the forward walk, so the same order is read from
        // the tail as well.
        std::vector<int> reversed(c.expected.rbegin(), c.expected.rend());
        EXPECT_EQ(Backward(list), reversed) << "the previous links agree with the next links";
        EXPECT_EQ(list.GetCount(), 4);
    }
}

TEST(KXDoubleListTest, RemoveSearchesFromTheTailAndKeepsBothEnds) {
    KXDoubleList<int> list;
    Fill(list, {5, 1, 5, 2});
    // Takes the second 5, the one nearer the tail. Removing the first would leave 1, 5, 2.
    EXPECT_TRUE(list.Remove(5));
    EXPECT_EQ(Forward(list), (std::vector<int>{5, 1, 2}));
    // Now the tail and then the head go, so each end has to be handed to a neighbour.
    EXPECT_TRUE(list.Remove(2));
    EXPECT_TRUE(list.Remove(5));
    EXPECT_EQ(Backward(list), (std::vector<int>{1}));
    EXPECT_FALSE(list.Remove(5));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_TRUE(list.Remove(1));
    EXPECT_EQ(Forward(list), std::vector<int>{});
    // An insertion after the list has run empty fails if either end still refers to a removed
    // node.
    list.InsertBefore(4, nullptr);
    EXPECT_EQ(Backward(list), (std::vector<int>{4}));
}

TEST(KXListCursorTest, NestedWalksEachSeeEveryElement) {
    // Two cursors are just enough: the outer walk holds one, and each call of Forward takes and
    // returns the other. Three elements seen three times make nine pairs.
    KXDoubleList<int, 2> list;
    Fill(list, {1, 2, 3});
    std::vector<std::pair<int, int>> pairs;
    KXListIterationGuard outer(list);
    outer.Begin();
    int a = 0;
    for (bool more = list.GetFirst(a, outer.GetCursor()); more; more = list.GetNext(a, outer.GetCursor())) {
        for (int b : Forward(list))
            pairs.emplace_back(a, b);
    }
    EXPECT_EQ(pairs.size(), 9u);
    EXPECT_EQ(pairs.back(), std::make_pair(3, 3));
}

TEST(KXListCursorTest, TakingACursorBeyondTheLastFailsLoudlyAndKeepsTheOthers) {
    KXList<int, 2> list;
    list.Append(1);
    // Creating a guard takes nothing; only Begin does. Three guards can therefore exist for two
    // cursors.
    KXListIterationGuard first(list), second(list), third(list);
    first.Begin();
    second.Begin();
    EXPECT_THROW(third.Begin(), std::logic_error);
    // A failed Begin must leave the guard inactive, or its destructor would give back a cursor it
    // never had.
    EXPECT_FALSE(third.IsActive());
    second.End();
    EXPECT_NO_THROW(third.Begin());
    // The freed cursor is handed out again, and not the one that the first guard still holds.
    EXPECT_NE(third.GetCursor(), first.GetCursor());
}

TEST(KXListCursorTest, GuardGivesItsCursorAndExtraLockBackWhenAnExceptionLeavesTheWalk) {
    // With a single cursor, one that was not given back would make the last Begin throw.
    KXList<int, 1> list;
    list.Append(1);
    try {
        KXListIterationGuard guard(list);
        guard.Begin();
        // A second lock on top of the one from Begin. The destructor must undo both, or the list
        // would stay busy.
        guard.Lock();
        EXPECT_TRUE(list.IsBusy());
        throw 1;
    } catch (int) {
    }
    EXPECT_FALSE(list.IsBusy());
    KXListIterationGuard again(list);
    EXPECT_NO_THROW(again.Begin());
}

// The removals happen while the cursor stands on 2, whose value is already noted. So 2 is always
// among the values seen, even when it is removed.
template <class List> std::vector<int> WalkRemoving(List& list, std::initializer_list<int> toRemove) {
    std::vector<int> seen;
    KXListIterationGuard guard(list);
    guard.Begin();
    int value = 0;
    for (bool more = list.GetFirst(value, guard.GetCursor()); more;
         more = list.GetNext(value, guard.GetCursor())) {
        seen.push_back(value);
        if (value == 2)
            for (int r : toRemove)
                list.Remove(r);
    }
    return seen;
}

// Removing the element under the walk's cursor, and its neighbours, must leave the walk on live nodes.
TEST(KXListCursorTest, RemoveDuringAWalkMovesTheCursorOnToTheNextLiveElement) {
    struct Case {
        std::initializer_list<int> removed;
        std::vector<int> seen;
    };
    // With 2 and 3 removed the walk goes from 2 straight to 4. Removing 1 as well as 2 changes
    // nothing, since 1 was already passed. When all are removed, the walk ends after 2. The order
    // of removal must not matter: {2, 3} and {3, 2} see the same.
    const Case cases[] = {
        {{2}, {1, 2, 3, 4}}, {{2, 3}, {1, 2, 4}}, {{2, 1}, {1, 2, 3, 4}},
        {{3, 2}, {1, 2, 4}}, {{2, 3, 4}, {1, 2}}, {{1, 2, 3, 4}, {1, 2}},
    };
    for (const Case& c : cases) {
        // Both lists are built anew for each case, because the walk empties them in part or in
        // whole.
        KXList<int> single;
        KXDoubleList<int> twofold;
        for (int v : {1, 2, 3, 4}) {
            single.Append(v);
            twofold.InsertAfter(v, nullptr);
        }
        EXPECT_EQ(WalkRemoving(single, c.removed), c.seen);
        EXPECT_EQ(WalkRemoving(twofold, c.removed), c.seen);
    }
}

TEST(KXListCursorTest, RemovingTheHeadUnderACursorRestartsFromTheNewHead) {
    KXDoubleList<int> list;
    Fill(list, {1, 2, 3});
    KXListIterationGuard guard(list);
    guard.Begin();
    int value = 0;
    ASSERT_TRUE(list.GetFirst(value, guard.GetCursor()));
    // The cursor stood on 1. The next step must give the new head, 2; moving on from there first
    // would skip it and give 3.
    list.Remove(1);
    ASSERT_TRUE(list.GetNext(value, guard.GetCursor()));
    EXPECT_EQ(value, 2);
    ASSERT_TRUE(list.GetLast(value, guard.GetCursor()));
    // The mirror case at the tail: after 3 has gone, the step back gives the new tail, 2.
    list.Remove(3);
    EXPECT_TRUE(list.GetPrevious(value, guard.GetCursor()));
    EXPECT_EQ(value, 2);
}

TEST(KXListTest, ListsOfPointersCompareByIdentity) {
    // Equal values at different addresses. Comparing what the pointers refer to would remove &a,
    // the first in the list, and leave &b. The list must not delete its pointers either, as these
    // are local variables.
    int a = 1, b = 1;
    KXList<int*> list;
    list.Append(&a);
    list.Append(&b);
    EXPECT_TRUE(list.Remove(&b));
    int* left = nullptr;
    ASSERT_TRUE(list.GetAt(left, 0));
    EXPECT_EQ(left, &a);
    EXPECT_EQ(list.GetCount(), 1);
}

} // namespace
