// A node of the publication's object tree: ordered children, a parent and five walk cursors whose walks
// can descend into the children's children.
#pragma once

#include "foundation/KXDoubleList.h"
#include "qrvfile/QRVObjectCode.h"

#include <cstdint>
#include <functional>

class QRVCompiledFile;
class QRVObject;
class QRVObjectProperties;

class QRVRecursiveObjectContainer {
public:
    static constexpr int32_t kCursorCount = 5;

    QRVRecursiveObjectContainer() = default;
    QRVRecursiveObjectContainer(const QRVRecursiveObjectContainer&) = delete;
    QRVRecursiveObjectContainer& operator=(const QRVRecursiveObjectContainer&) = delete;
    // The base does not own its children: it only unlinks them.
    virtual ~QRVRecursiveObjectContainer();

    // Walks on a cursor taken through a QRVContainerCursorGuard. Recursive walks visit the whole
    // subtree below this node in pre-order (forward) or its exact reverse (backward).
    virtual QRVRecursiveObjectContainer* GetFirst(int32_t cursor, bool recursive);
    virtual QRVRecursiveObjectContainer* GetNext(int32_t cursor, bool recursive);
    virtual QRVRecursiveObjectContainer* GetLast(int32_t cursor, bool recursive);
    virtual QRVRecursiveObjectContainer* GetPrevious(int32_t cursor, bool recursive);
    // Null reference: at the bottom; a reference that is no child: at the top.
    virtual void InsertBefore(QRVRecursiveObjectContainer* child, QRVRecursiveObjectContainer* reference);
    // Null reference: at the top; a reference that is no child: at the bottom.
    virtual void InsertAfter(QRVRecursiveObjectContainer* child, QRVRecursiveObjectContainer* reference);
    // Unlinks the child (searching the subtree when recursive), never deletes it.
    virtual bool RemoveChild(QRVRecursiveObjectContainer* child, bool recursive);
    // Answers the old index, or the child count when it is no child.
    virtual int32_t MoveChild(QRVRecursiveObjectContainer* child, int32_t index);
    virtual int32_t IndexOf(const QRVRecursiveObjectContainer* child);
    virtual QRVRecursiveObjectContainer* GetChildAt(int32_t index);
    virtual bool CanContain(const QRVObjectCode& classCode) const;
    virtual bool Lock();
    virtual bool Unlock();
    virtual QRVObjectProperties* GetProperties() { return nullptr; }

    int32_t GetChildCount() const { return m_children.GetCount(); }
    QRVRecursiveObjectContainer* GetParent() const { return m_parent; }
    int32_t GetLockCount() const { return m_lockCount; }

    // Every QRVObject of the subtree, bottom up; nodes added or removed by the visitor are safe.
    void ForEachObject(const std::function<void(QRVObject&)>& visit);

    // For QRVContainerCursorGuard.
    int32_t AcquireCursor();
    void EndWalk(int32_t cursor);

protected:
    // Creates, reads and validates the children stored in the open folder under 8-byte keys.
    void ReadChildren(QRVCompiledFile& file);
    // Which stored classes ReadChildren creates here; others are passed over unread.
    virtual bool ReadsChildOfClass(const QRVObjectCode&) const { return true; }
    // For the owning subclasses: unlinks and deletes every child, front to back.
    void DeleteChildren();

private:
    using ChildList = KXDoubleList<QRVRecursiveObjectContainer*, kCursorCount>;

    static void CheckCursor(int32_t cursor);
    QRVRecursiveObjectContainer* StartForwardWalk(int32_t cursor, bool recursive, int32_t stateWhenEmpty);
    void Descend(int32_t cursor, QRVRecursiveObjectContainer* child);
    void EndDescent(int32_t cursor);
    void Link(QRVRecursiveObjectContainer* child);
    void Unlink(QRVRecursiveObjectContainer* child);
    void ReadChild(QRVCompiledFile& file, const QRVObjectCode& code);

    enum WalkState : int32_t { kNotStarted = 0, kWalking = 1, kEnded = 2 };

    ChildList m_children;
    QRVRecursiveObjectContainer* m_subContainer[kCursorCount] = {};
    int32_t m_subCursor[kCursorCount] = {-1, -1, -1, -1, -1};
    int32_t m_walkState[kCursorCount] = {};
    int32_t m_lockCount = 0;
    QRVRecursiveObjectContainer* m_parent = nullptr;
};
