// The doubly linked list of values with N iteration cursors and insertion next to a given value.
#pragma once

#include "foundation/KXListBase.h"

template <class T> struct KXDoubleListNode {
    T element;
    KXDoubleListNode* next = nullptr;
    KXDoubleListNode* previous = nullptr;
};

template <class T, int32_t N = 1> class KXDoubleList : public KXListCursors<KXDoubleListNode<T>, N> {
    using Node = KXDoubleListNode<T>;

public:
    KXDoubleList() = default;
    ~KXDoubleList() override {
        while (m_head) {
            Node* next = m_head->next;
            delete m_head;
            m_head = next;
        }
    }

    // After the last node, from the tail, that holds *position; at the tail when position is null; at
    // the head when no node holds it.
    void InsertAfter(const T& element, const T* position) {
        if (!position)
            return Link(element, m_tail, nullptr);
        Node* found = FindFromTail(*position);
        if (found)
            Link(element, found, found->next);
        else
            Link(element, nullptr, m_head);
    }

    // Before the first node, from the head, that holds *position; at the head when position is null;
    // at the tail when no node holds it.
    void InsertBefore(const T& element, const T* position) {
        if (!position)
            return Link(element, nullptr, m_head);
        Node* found = FindFromHead(*position);
        if (found)
            Link(element, found->previous, found);
        else
            Link(element, m_tail, nullptr);
    }

    // Removes the last node, from the tail, whose element equals the given one.
    bool Remove(const T& element) {
        Node* node = FindFromTail(element);
        if (!node)
            return false;
        this->MoveCursorsOff(node, node->previous, node->next);
        (node->previous ? node->previous->next : m_head) = node->next;
        (node->next ? node->next->previous : m_tail) = node->previous;
        delete node;
        --this->m_count;
        return true;
    }

    bool GetFirst(T& element, int32_t cursor) { return Answer(this->StandOn(cursor, m_head), element); }
    bool GetLast(T& element, int32_t cursor) { return Answer(this->StandOn(cursor, m_tail), element); }
    bool GetNext(T& element, int32_t cursor) { return Answer(this->NextFor(cursor, m_head), element); }
    bool GetPrevious(T& element, int32_t cursor) {
        return Answer(this->PreviousFor(cursor, m_tail), element);
    }

private:
    static bool Answer(const Node* node, T& element) {
        if (!node)
            return false;
        element = node->element;
        return true;
    }

    Node* FindFromHead(const T& value) const {
        for (Node* node = m_head; node; node = node->next)
            if (node->element == value)
                return node;
        return nullptr;
    }

    Node* FindFromTail(const T& value) const {
        for (Node* node = m_tail; node; node = node->previous)
            if (node->element == value)
                return node;
        return nullptr;
    }

    void Link(const T& element, Node* before, Node* after) {
        Node* node = new Node{element, after, before};
        (before ? before->next : m_head) = node;
        (after ? after->previous : m_tail) = node;
        ++this->m_count;
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
};
