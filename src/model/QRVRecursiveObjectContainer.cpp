/*
 * Keeps a tree of nodes and walks it in either direction while nodes may be unlinked under the
 * walk. A walk holds one numbered cursor in its starting node; a recursive walk also borrows a
 * cursor in the child it stands in, which borrows one in its own child, so the walk's place is a
 * chain of cursors. Descend adds a link and EndWalk gives the whole chain back. Insertions and
 * removals finish in Link and Unlink, which keep the parent pointer in step with the child list.
 * Reading builds the tree by appending each child that it accepts.
 */
#include "model/QRVRecursiveObjectContainer.h"

#include "model/QRVContainerCursorGuard.h"
#include "model/QRVObject.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFileException.h"
#include "qrvfile/QRVFileObject.h"
#include "resources/QRVClassRegistry.h"

#include <memory>
#include <stdexcept>

QRVRecursiveObjectContainer::~QRVRecursiveObjectContainer() {
    // Descents end while the children are still linked, so the cursors borrowed in them are given
    // back before this node goes.
    for (int32_t cursor = 0; cursor < kCursorCount; ++cursor)
        EndDescent(cursor);
    // Children that outlive the node must not point back at it.
    while (QRVRecursiveObjectContainer* child = GetChildAt(0))
        Unlink(child);
}

// The per-cursor arrays are indexed directly with this number, so the walk methods and EndWalk
// check it first. Both -1, the idle value of m_subCursor, and 5 throw.
void QRVRecursiveObjectContainer::CheckCursor(int32_t cursor) {
    if (cursor < 0 || cursor >= kCursorCount)
        throw std::logic_error("walk on a cursor that the node does not have");
}

// A fresh cursor is kNotStarted, so the first GetNext on it acts as GetFirst. Descend relies on
// this: it only borrows the cursor, and the child's own children are looked up at the next step.
int32_t QRVRecursiveObjectContainer::AcquireCursor() {
    int32_t cursor = -1;
    m_children.TakeCursor(cursor);
    m_subContainer[cursor] = nullptr;
    m_subCursor[cursor] = -1;
    m_walkState[cursor] = kNotStarted;
    return cursor;
}

// Ends the walk at every level: EndDescent calls EndWalk on the child below, which does the same
// for its own. This level's cursor is released last, when nothing hangs on it any more.
void QRVRecursiveObjectContainer::EndWalk(int32_t cursor) {
    CheckCursor(cursor);
    EndDescent(cursor);
    m_walkState[cursor] = kNotStarted;
    m_children.ReleaseCursor(cursor);
}

// The fields are cleared before the child is called, so this node no longer names the child while
// the lower cursors go back. Without a descent nothing happens, so callers need not ask first.
void QRVRecursiveObjectContainer::EndDescent(int32_t cursor) {
    QRVRecursiveObjectContainer* sub = m_subContainer[cursor];
    if (!sub)
        return;
    const int32_t subCursor = m_subCursor[cursor];
    m_subContainer[cursor] = nullptr;
    m_subCursor[cursor] = -1;
    sub->EndWalk(subCursor);
}

void QRVRecursiveObjectContainer::Descend(int32_t cursor, QRVRecursiveObjectContainer* child) {
    // The old descent goes first, so that re-entering the same child needs no second cursor there.
    EndDescent(cursor);
    // The fields are set only once the cursor is held: if the child throws here, this node is left
    // without a descent rather than with half of one.
    const int32_t subCursor = child->AcquireCursor();
    m_subContainer[cursor] = child;
    m_subCursor[cursor] = subCursor;
}

QRVRecursiveObjectContainer* QRVRecursiveObjectContainer::StartForwardWalk(int32_t cursor, bool recursive,
                                                                           int32_t stateWhenEmpty) {
    // A cursor may be restarted in mid-walk; the old descent belongs to the former position and
    // has to return its cursor.
    EndDescent(cursor);
    QRVRecursiveObjectContainer* first = nullptr;
    if (!m_children.GetFirst(first, cursor)) {
        m_walkState[cursor] = stateWhenEmpty;
        return nullptr;
    }
    if (recursive)
        Descend(cursor, first);
    m_walkState[cursor] = kWalking;
    return first;
}

QRVRecursiveObjectContainer* QRVRecursiveObjectContainer::GetFirst(int32_t cursor, bool recursive) {
    CheckCursor(cursor);
    return StartForwardWalk(cursor, recursive, kEnded);
}

// A node comes before its descendants. With children A (holding A1 and A2) and B, GetFirst answers
// A and borrows a cursor in A; the next two calls answer A1 and A2 through it; when A has no more,
// this level steps to B.
QRVRecursiveObjectContainer* QRVRecursiveObjectContainer::GetNext(int32_t cursor, bool recursive) {
    CheckCursor(cursor);
    if (m_walkState[cursor] == kNotStarted)
        return StartForwardWalk(cursor, recursive, kEnded);
    m_walkState[cursor] = kWalking;
    if (recursive && m_subContainer[cursor]) {
        if (QRVRecursiveObjectContainer* deeper = m_subContainer[cursor]->GetNext(m_subCursor[cursor], true))
            return deeper;
    }
    QRVRecursiveObjectContainer* next = nullptr;
    if (!m_children.GetNext(next, cursor)) {
        EndDescent(cursor);
        m_walkState[cursor] = kEnded;
        return nullptr;
    }
    if (recursive)
        Descend(cursor, next);
    return next;
}

QRVRecursiveObjectContainer* QRVRecursiveObjectContainer::GetLast(int32_t cursor, bool recursive) {
    CheckCursor(cursor);
    EndDescent(cursor);
    QRVRecursiveObjectContainer* last = nullptr;
    if (!m_children.GetLast(last, cursor)) {
        // To GetPrevious one level up, kNotStarted means that nothing below this node is left to
        // visit, so that it must not be entered again.
        m_walkState[cursor] = kNotStarted;
        return nullptr;
    }
    m_walkState[cursor] = kWalking;
    if (!recursive)
        return last;
    Descend(cursor, last);
    // The last node in pre-order is the deepest last descendant of the last child, or that child
    // itself when it has no children.
    QRVRecursiveObjectContainer* deepest = last->GetLast(m_subCursor[cursor], true);
    return deepest ? deepest : last;
}

// The same tree backwards gives B, A2, A1, A. When the descent into A runs out, A's state falls
// back to kNotStarted and A itself is answered; the next call sees that state, skips the descent
// and asks for the sibling before A.
QRVRecursiveObjectContainer* QRVRecursiveObjectContainer::GetPrevious(int32_t cursor, bool recursive) {
    CheckCursor(cursor);
    m_walkState[cursor] = kWalking;
    QRVRecursiveObjectContainer* sub = m_subContainer[cursor];
    if (recursive && sub && sub->m_walkState[m_subCursor[cursor]] != kNotStarted) {
        // A node follows its descendants in a backward walk.
        QRVRecursiveObjectContainer* deeper = sub->GetPrevious(m_subCursor[cursor], true);
        return deeper ? deeper : sub;
    }
    QRVRecursiveObjectContainer* previous = nullptr;
    if (!m_children.GetPrevious(previous, cursor)) {
        EndDescent(cursor);
        m_walkState[cursor] = kNotStarted;
        return nullptr;
    }
    if (!recursive)
        return previous;
    Descend(cursor, previous);
    QRVRecursiveObjectContainer* deepest = previous->GetLast(m_subCursor[cursor], true);
    return deepest ? deepest : previous;
}

void QRVRecursiveObjectContainer::InsertBefore(QRVRecursiveObjectContainer* child,
                                               QRVRecursiveObjectContainer* reference) {
    m_children.InsertBefore(child, reference ? &reference : nullptr);
    Link(child);
}

void QRVRecursiveObjectContainer::InsertAfter(QRVRecursiveObjectContainer* child,
                                              QRVRecursiveObjectContainer* reference) {
    m_children.InsertAfter(child, reference ? &reference : nullptr);
    Link(child);
}

void QRVRecursiveObjectContainer::Link(QRVRecursiveObjectContainer* child) {
    child->m_parent = this;
}

void QRVRecursiveObjectContainer::Unlink(QRVRecursiveObjectContainer* child) {
    // A walk that stands in the child lets go of it, so the child can be deleted under the walk; the
    // walk's own cursor is left between the child's neighbours and goes on from there.
    for (int32_t cursor = 0; cursor < kCursorCount; ++cursor) {
        // Several cursors can stand in the same child, so the loop does not stop at the first
        // match.
        if (m_subContainer[cursor] == child)
            EndDescent(cursor);
    }
    m_children.Remove(child);
    child->m_parent = nullptr;
}

// A direct child is recognised by its parent pointer, without a search. Otherwise each child
// searches its own subtree in turn until one reports success, and every level still searching
// holds one cursor.
bool QRVRecursiveObjectContainer::RemoveChild(QRVRecursiveObjectContainer* child, bool recursive) {
    if (child && child->m_parent == this) {
        Unlink(child);
        return true;
    }
    if (!recursive || !child)
        return false;
    QRVContainerCursorGuard guard(*this);
    guard.Acquire();
    for (QRVRecursiveObjectContainer* node = GetFirst(guard.GetCursor(), false); node;
         node = GetNext(guard.GetCursor(), false)) {
        if (node->RemoveChild(child, true))
            return true;
    }
    return false;
}

int32_t QRVRecursiveObjectContainer::MoveChild(QRVRecursiveObjectContainer* child, int32_t index) {
    const int32_t oldIndex = IndexOf(child);
    // The child count is not a valid index, so the caller can tell that nothing was moved.
    if (oldIndex < 0)
        return GetChildCount();
    Unlink(child);
    // The index counts the children without the moved one. Moving A to 2 in A B C D leaves B C D,
    // finds D and gives B C A D. An index that finds no child, such as -1 or one past the end,
    // puts the child at the top.
    QRVRecursiveObjectContainer* reference = index == -1 ? nullptr : GetChildAt(index);
    // A move is no insert: the containers that note their inserts (layout guides) see nothing.
    if (reference)
        QRVRecursiveObjectContainer::InsertBefore(child, reference);
    else
        QRVRecursiveObjectContainer::InsertAfter(child, nullptr);
    return oldIndex;
}

int32_t QRVRecursiveObjectContainer::IndexOf(const QRVRecursiveObjectContainer* child) {
    QRVContainerCursorGuard guard(*this);
    guard.Acquire();
    int32_t index = 0;
    for (QRVRecursiveObjectContainer* node = GetFirst(guard.GetCursor(), false); node;
         node = GetNext(guard.GetCursor(), false), ++index) {
        if (node == child)
            return index;
    }
    return -1;
}

QRVRecursiveObjectContainer* QRVRecursiveObjectContainer::GetChildAt(int32_t index) {
    // Checked before a cursor is taken. On an empty node index 0 gives null, which ends the loops
    // in the destructor and in DeleteChildren.
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    QRVContainerCursorGuard guard(*this);
    guard.Acquire();
    QRVRecursiveObjectContainer* node = GetFirst(guard.GetCursor(), false);
    for (; node && index > 0; --index)
        node = GetNext(guard.GetCursor(), false);
    return node;
}

// The base accepts no class; a container that takes children has to override this.
bool QRVRecursiveObjectContainer::CanContain(const QRVObjectCode&) const {
    return false;
}

bool QRVRecursiveObjectContainer::Lock() {
    ++m_lockCount;
    return true;
}

bool QRVRecursiveObjectContainer::Unlock() {
    --m_lockCount;
    return true;
}

void QRVRecursiveObjectContainer::ForEachObject(const std::function<void(QRVObject&)>& visit) {
    QRVContainerCursorGuard guard(*this);
    guard.Acquire();
    // The walk has borrowed a cursor in the visited node but not yet looked at its children, so
    // children that the visitor adds to that node are still visited.
    for (QRVRecursiveObjectContainer* node = GetFirst(guard.GetCursor(), true); node;
         node = GetNext(guard.GetCursor(), true)) {
        if (auto* object = dynamic_cast<QRVObject*>(node))
            visit(*object);
    }
}

void QRVRecursiveObjectContainer::DeleteChildren() {
    // The front child is fetched anew in each round, so no position is held across a delete whose
    // destructor might change the list.
    while (QRVRecursiveObjectContainer* child = GetChildAt(0)) {
        Unlink(child);
        delete child;
    }
}

void QRVRecursiveObjectContainer::ReadChildren(QRVCompiledFile& file) {
    QRVObjectCode code;
    // The code is reset before each further key, so that no part of the previous key is carried
    // into the next.
    for (bool found = file.ReadFirstClassCode(code, QRVObjectCode::kKeyLength); found;
         code = QRVObjectCode(), found = file.ReadNextClassCode(code, QRVObjectCode::kKeyLength)) {
        // Keys of all ones name the node's own anonymous records, not children.
        if (!code.IsUnset() && ReadsChildOfClass(code))
            ReadChild(file, code);
    }
}

void QRVRecursiveObjectContainer::ReadChild(QRVCompiledFile& file, const QRVObjectCode& code) {
    // The object stays owned here until it is linked, so an early return or an exception deletes
    // it. Both casts give null for a null object.
    std::unique_ptr<QRVCodedObject> created(
        QRVClassRegistry::GetInstance().Create(code.GetClassWord(), code.m_Number));
    auto* stored = dynamic_cast<QRVFileObject*>(created.get());
    auto* node = dynamic_cast<QRVRecursiveObjectContainer*>(created.get());
    if (!stored || !node)
        return;
    try {
        // Only a non-fatal failure costs just this one record; any other exception leaves
        // ReadChildren as well and ends the reading.
        stored->Read(file);
    } catch (const QRVFileNonFatalException&) {
        file.CountUnreadableRecord();
        return;
    }
    if (!stored->Validate()) {
        file.CountUnreadableRecord();
        return;
    }
    created.release();
    // A null reference appends at the top, so the children keep the order in which their keys were
    // found.
    InsertAfter(node, nullptr);
}
