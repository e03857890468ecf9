// The untyped base of the linked lists and the fixed set of iteration cursors that their walks take.
#pragma once

#include <cstdint>

class KXListBase {
public:
    KXListBase() = default;
    KXListBase(const KXListBase&) = delete;
    KXListBase& operator=(const KXListBase&) = delete;
    virtual ~KXListBase() = default;

    // Throws std::logic_error when every cursor is taken: a walk without a cursor of its own would
    // silently share another walk's position.
    virtual void TakeCursor(int32_t& index) = 0;
    virtual void ReleaseCursor(int32_t index) = 0;
    virtual void Lock() { ++m_busyCount; }
    virtual void Unlock() { --m_busyCount; }

    int32_t GetCount() const { return m_count; }
    bool IsBusy() const { return m_busyCount > 0; }

protected:
    [[noreturn]] static void ThrowCursorsExhausted(int32_t cursorCount);
    [[noreturn]] static void ThrowBadCursor(int32_t index);

    int32_t m_busyCount = 0;
    int32_t m_count = 0;
};

// The cursors of a list of Node. A cursor stands on a node, or on nothing once its walk has run off an
// end. When the node under a cursor is removed the cursor is left in the gap between the removed node's
// neighbours, so the walk goes on with the element that followed (or preceded) the removed one.
template <class Node, int32_t N> class KXListCursors : public KXListBase {
    static_assert(N >= 1, "a list needs at least one cursor");

public:
    void TakeCursor(int32_t& index) override {
        for (int32_t i = 0; i < N; ++i) {
            if (!m_inUse[i]) {
                m_inUse[i] = true;
                m_cursors[i] = Cursor{};
                Lock();
                index = i;
                return;
            }
        }
        ThrowCursorsExhausted(N);
    }

    void ReleaseCursor(int32_t index) override {
        if (index < 0 || index >= N || !m_inUse[index])
            return;
        m_inUse[index] = false;
        m_cursors[index] = Cursor{};
        Unlock();
    }

protected:
    struct Cursor {
        Node* node = nullptr;
        bool inGap = false;
        Node* beforeGap = nullptr; // null: the gap is before the head
        Node* afterGap = nullptr;  // null: the gap is after the tail
    };

    Cursor& CursorAt(int32_t index) {
        if (index < 0 || index >= N)
            ThrowBadCursor(index);
        return m_cursors[index];
    }

    Node* StandOn(int32_t index, Node* node) {
        CursorAt(index) = Cursor{node};
        return node;
    }

    Node* NextFor(int32_t index, Node* head) {
        const Cursor& cursor = CursorAt(index);
        if (cursor.inGap)
            return StandOn(index, cursor.beforeGap ? cursor.beforeGap->next : head);
        return StandOn(index, cursor.node ? cursor.node->next : nullptr);
    }

    Node* PreviousFor(int32_t index, Node* tail) {
        const Cursor& cursor = CursorAt(index);
        if (cursor.inGap)
            return StandOn(index, cursor.afterGap ? cursor.afterGap->previous : tail);
        return StandOn(index, cursor.node ? cursor.node->previous : nullptr);
    }

    // Called before the node is unlinked; before and after are its neighbours.
    void MoveCursorsOff(const Node* removed, Node* before, Node* after) {
        for (Cursor& cursor : m_cursors) {
            if (cursor.node == removed)
                cursor = Cursor{nullptr, true, before, after};
            else if (cursor.inGap && cursor.beforeGap == removed)
                cursor.beforeGap = before;
            else if (cursor.inGap && cursor.afterGap == removed)
                cursor.afterGap = after;
        }
    }

private:
    Cursor m_cursors[N] = {};
    bool m_inUse[N] = {};
};
