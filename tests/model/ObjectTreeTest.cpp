// The object tree: walks in both directions and nested, changes under a walk, search, reading children.
#include "model/QRVContainerCursorGuard.h"
#include "model/QRVObject.h"
#include "qrvfile/BuiltFile.h"
#include "resources/QRVClassRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A tree object with a readable name and a count of its starts. It can be built by a test directly
// or by the class registry while a file is read.
class Node : public QRVObject {
public:
    // The form the registry's creator needs. The name stays empty, so NameOf shows the object's
    // number instead.
    Node(uint32_t classWord, int32_t number) : QRVObject(classWord, number) {}
    Node(const char* name, int32_t number)
        : QRVObject(QRVObjectCode(1, 1, 0).GetClassWord(), number), m_name(name) {}
    QRVObject* Clone() const override { return new Node(*this); }
    // Refusing one kind lets the reading test meet a child that has a class and can be created but
    // is then turned down.
    bool Validate() override { return GetCode().m_Kind != kRejectedKind; }
    void Start() override {
        ++m_starts;
        // The base call passes the start on to the children; without it only the root would be
        // counted.
        QRVObject::Start();
    }

    static constexpr int16_t kRejectedKind = 98;
    std::string m_name;
    int m_starts = 0;
};

// These file-level objects register Node before any test runs, for the ordinary kind and for the
// rejected one. Kind 97 is left without a class on purpose of the reading test.
const QRVClassRegistration nodeRegistration(1, 1, QRVCreateObject<Node>);
const QRVClassRegistration rejectedRegistration(1, Node::kRejectedKind, QRVCreateObject<Node>);

std::string NameOf(QRVRecursiveObjectContainer* node) {
    auto* named = dynamic_cast<Node*>(node);
    return named ? (named->m_name.empty() ? std::to_string(named->GetCode().m_Number) : named->m_name) : "?";
}

using Names = std::vector<std::string>;

// Collects names in visiting order, without the root itself. The guard gives the cursor back when
// it leaves scope, also when a step throws, so a walk cannot use up a cursor for good.
std::vector<std::string> Walk(QRVRecursiveObjectContainer& root, bool recursive, bool forward) {
    QRVContainerCursorGuard guard(root);
    guard.Acquire();
    const int32_t c = guard.GetCursor();
    std::vector<std::string> names;
    for (auto* n = forward ? root.GetFirst(c, recursive) : root.GetLast(c, recursive); n;
         n = forward ? root.GetNext(c, recursive) : root.GetPrevious(c, recursive))
        names.push_back(NameOf(n));
    return names;
}

// P holds A (A1, A2) and B (B1).
class ObjectTreeTest : public ::testing::Test {
protected:
    ObjectTreeTest() {
        a = Add(p, "A", 1);
        a1 = Add(*a, "A1", 11);
        a2 = Add(*a, "A2", 12);
        b = Add(p, "B", 2);
        b1 = Add(*b, "B1", 21);
    }
    // The new node belongs to the tree once inserted; tests delete one only after RemoveChild has
    // taken it out. A null neighbour puts it last, so children keep the order of the calls.
    static Node* Add(QRVRecursiveObjectContainer& parent, const char* name, int32_t number) {
        auto* node = new Node(name, number);
        parent.InsertAfter(node, nullptr);
        return node;
    }

    Node p{"P", 0};
    Node *a, *a1, *a2, *b, *b1;
};

TEST_F(ObjectTreeTest, WalksVisitPreOrderForwardAndItsReverseBackward) {
    EXPECT_EQ(Walk(p, true, true), (Names{"A", "A1", "A2", "B", "B1"}));
    // Backward, children come before their parent: the exact reverse of the forward list, not a
    // pre-order walk from the other end.
    EXPECT_EQ(Walk(p, true, false), (Names{"B1", "B", "A2", "A1", "A"}));
    EXPECT_EQ(Walk(p, false, true), (Names{"A", "B"}));
    EXPECT_EQ(Walk(p, false, false), (Names{"B", "A"}));
    Node empty("E", 9);
    EXPECT_TRUE(Walk(empty, true, true).empty());
    EXPECT_TRUE(Walk(empty, true, false).empty());
}

TEST_F(ObjectTreeTest, AWalkNestedInEveryStepOfAnotherSeesTheWholeTree) {
    QRVContainerCursorGuard outer(p);
    outer.Acquire();
    Names visited;
    for (auto* n = p.GetFirst(outer.GetCursor(), true); n; n = p.GetNext(outer.GetCursor(), true)) {
        visited.push_back(NameOf(n));
        // Both inner walks run to their end at every outer step. While the outer walk stands at A1
        // or A2 it also has a place inside A, so the second inner walk shows that places in a
        // child are kept apart too.
        EXPECT_EQ(Walk(p, true, false), (Names{"B1", "B", "A2", "A1", "A"}));
        EXPECT_EQ(Walk(*a, true, true), (Names{"A1", "A2"}));
    }
    EXPECT_EQ(visited, (Names{"A", "A1", "A2", "B", "B1"}));
}

TEST_F(ObjectTreeTest, ASixthWalkOfOneNodeFailsAndLeavesTheOthersWorking) {
    std::vector<std::unique_ptr<QRVContainerCursorGuard>> walks;
    // Takes every cursor P has. The guards live on the heap so that all of them can be dropped
    // together later.
    for (int i = 0; i < QRVRecursiveObjectContainer::kCursorCount; ++i) {
        walks.push_back(std::make_unique<QRVContainerCursorGuard>(p));
        walks.back()->Acquire();
        p.GetFirst(walks.back()->GetCursor(), true);
    }
    QRVContainerCursorGuard sixth(p);
    EXPECT_THROW(sixth.Acquire(), std::logic_error);
    // A failed Acquire leaves the guard without a cursor, so it has none to give back when it is
    // destroyed.
    EXPECT_FALSE(sixth.IsAcquired());
    // Each recursive walk also holds a cursor in the child it stands in.
    EXPECT_THROW(Walk(*a, false, true), std::logic_error);
    // No walk has reached B yet, so its cursors are all free.
    EXPECT_EQ(Walk(*b, false, true), (Names{"B1"}));
    // Ending the walks frees the cursors in P and also those held in A, which the next two checks
    // use again.
    walks.clear();
    EXPECT_EQ(Walk(p, true, true).size(), 5u);
    EXPECT_EQ(Walk(*a, false, true), (Names{"A1", "A2"}));
}

TEST_F(ObjectTreeTest, ANodeDeletedUnderAWalkIsPassedOverSafely) {
    struct Case {
        const char* deleteAt;
        bool forward;
        Names expected;
    };
    // Deleting A going forward takes A1 and A2 with it, so B follows. Deleting B going backward
    // loses nothing, since B1 was visited before it, and the walk goes on at A2.
    const Case cases[] = {
        {"A", true, {"A", "B", "B1"}},
        {"A1", true, {"A", "A1", "A2", "B", "B1"}},
        {"B1", false, {"B1", "B", "A2", "A1", "A"}},
        {"B", false, {"B1", "B", "A2", "A1", "A"}},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh tree because the deletion changes it.
        Node root("P", 0);
        Node* nodeA = Add(root, "A", 1);
        Add(*nodeA, "A1", 11);
        Add(*nodeA, "A2", 12);
        Node* nodeB = Add(root, "B", 2);
        Add(*nodeB, "B1", 21);
        QRVContainerCursorGuard guard(root);
        guard.Acquire();
        const int32_t cursor = guard.GetCursor();
        Names visited;
        for (auto* n = c.forward ? root.GetFirst(cursor, true) : root.GetLast(cursor, true); n;
             n = c.forward ? root.GetNext(cursor, true) : root.GetPrevious(cursor, true)) {
            visited.push_back(NameOf(n));
            if (visited.back() == c.deleteAt) {
                // The node is taken out of the tree before it is deleted. The next step is given
                // only the cursor, never n, so the walk can go on after n is gone.
                ASSERT_TRUE(root.RemoveChild(n, true));
                delete n;
            }
        }
        EXPECT_EQ(visited, c.expected) << c.deleteAt;
    }
}

TEST_F(ObjectTreeTest, InsertMoveAndIndexFollowTheDrawingOrder) {
    Node empty("E", 9);
    // A parent without children answers -1, null and 0. The node asked about is a child of P, not
    // of this one.
    EXPECT_EQ(empty.IndexOf(a), -1);
    EXPECT_EQ(empty.GetChildAt(0), nullptr);
    EXPECT_EQ(empty.MoveChild(a, 0), 0);

    Node* c = new Node("C", 3);
    // A null neighbour here means the front, the opposite end from InsertAfter with null.
    p.InsertBefore(c, nullptr);
    EXPECT_EQ(Walk(p, false, true), (Names{"C", "A", "B"}));
    // MoveChild returns the index the child had before: C goes from 0 to the end, and the move
    // back then returns 2. An index of -1 stands for the end.
    EXPECT_EQ(p.MoveChild(c, -1), 0);
    EXPECT_EQ(Walk(p, false, true), (Names{"A", "B", "C"}));
    EXPECT_EQ(p.MoveChild(c, 0), 2);
    EXPECT_EQ(Walk(p, false, true), (Names{"C", "A", "B"}));
    // For a node that is no direct child the answer is the child count, here 3, and the order
    // stays as it was.
    EXPECT_EQ(p.MoveChild(a1, 0), 3) << "not a direct child";
    EXPECT_EQ(c->GetParent(), &p);

    Node* d = new Node("D", 4);
    p.InsertAfter(d, a1); // no child of P: at the bottom
    EXPECT_EQ(p.IndexOf(d), 0);
    Node* e = new Node("E", 5);
    p.InsertBefore(e, a1); // no child of P: on top
    EXPECT_EQ(p.GetChildAt(p.GetChildCount() - 1), e);

    Node single("S", 8);
    Node* only = Add(single, "O", 1);
    // An index past the end is cut to the last place, so the only child stays at 0.
    EXPECT_EQ(single.MoveChild(only, 5), 0);
    EXPECT_EQ(single.GetChildAt(0), only);
}

TEST_F(ObjectTreeTest, RemoveAndFindReachIntoTheSubtreeOnlyWhenAsked) {
    EXPECT_EQ(p.FindChild(b1->GetCode(), false), nullptr);
    EXPECT_EQ(p.FindChild(b1->GetCode(), true), b1);
    EXPECT_EQ(p.FindChild(QRVObjectCode(1, 1, 77), true), nullptr);

    // A2 is a grandchild of P, so it is out of reach without the recursive flag.
    EXPECT_FALSE(p.RemoveChild(a2, false));
    EXPECT_TRUE(p.RemoveChild(a2, true));
    // A removed node has no parent and belongs to the caller, which is why the test deletes it at
    // the end.
    EXPECT_EQ(a2->GetParent(), nullptr);
    EXPECT_FALSE(p.RemoveChild(a2, true));
    EXPECT_EQ(Walk(p, true, true), (Names{"A", "A1", "B", "B1"}));
    delete a2;
}

TEST_F(ObjectTreeTest, StartAndVisitsReachEveryObjectOnce) {
    p.Start();
    for (Node* n : {a, a1, a2, b, b1})
        EXPECT_EQ(n->m_starts, 1) << n->m_name;

    // A visitor that deletes a node not yet visited: the walk passes over it.
    Names visited;
    // The order is A, A1, A2, B, B1. B1 is deleted while A2 is visited, so B still comes and the
    // walk ends there. P itself is not visited.
    p.ForEachObject([&](QRVObject& object) {
        visited.push_back(NameOf(&object));
        if (&object == a2) {
            b->RemoveChild(b1, false);
            delete b1;
        }
    });
    EXPECT_EQ(visited, (Names{"A", "A1", "A2", "B"}));
}

TEST_F(ObjectTreeTest, CloneCopiesTheSubtreeAndLockCountsFollowLifetimes) {
    std::unique_ptr<QRVObject> copy(a->Clone());
    EXPECT_EQ(Walk(*copy, true, true), (Names{"A1", "A2"}));
    // The copy counts as the same instance although it is another object, and its children are new
    // nodes too, not shared ones.
    EXPECT_TRUE(copy->IsSameInstance(*a));
    EXPECT_NE(copy->GetChildAt(0), a1);
    // A new object starts with a count of 1, so one Lock and one Unlock bring it back to 1.
    EXPECT_EQ(a->GetLockCount(), 1);
    a->Lock();
    EXPECT_EQ(a->GetLockCount(), 2);
    a->Unlock();
    EXPECT_EQ(a->GetLockCount(), 1);
}

class ObjectReadTest : public BuiltFileTest {};

TEST_F(ObjectReadTest, ChildrenThatCannotBeMadeOrValidatedAreSkippedAndTheRestRead) {
    qrvbuild::PublicationBuilder builder;
    qrvbuild::FolderBuilder& object = builder.Root().NamedCode(1, 1, 5);
    object.Data(qrvbuild::FieldWriter());
    object.Named(std::vector<uint8_t>(8, 0xFF)).Data(qrvbuild::FieldWriter()); // the event list's folder
    object.Record(1, 1, 6, qrvbuild::FieldWriter());
    object.Record(1, 97, 7, qrvbuild::FieldWriter()); // no class: skipped, not counted
    // This kind has a class, but Validate turns the object down. It is the one record counted as
    // unreadable.
    object.Record(1, Node::kRejectedKind, 8, qrvbuild::FieldWriter());
    // A child that is a folder is read with its own children, so 10 must turn up under 9.
    qrvbuild::FolderBuilder& grandParent = object.NamedCode(1, 1, 9);
    grandParent.Data(qrvbuild::FieldWriter());
    grandParent.Record(1, 1, 10, qrvbuild::FieldWriter());
    auto file = Open(builder);
    OpenTopLevel(*file, 0);

    Node root(QRVObjectCode(1, 1, 0).GetClassWord(), 5);
    root.Read(*file);
    // Objects made by the registry have no names, so numbers appear. 7 and 8 are missing, and the
    // records after them were still read.
    EXPECT_EQ(Walk(root, true, true), (Names{"6", "9", "10"}));
    EXPECT_EQ(file->GetUnreadableRecordCount(), 1u);
}

} // namespace
