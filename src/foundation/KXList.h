// The singly linked list of values with N iteration cursors.
#pragma once

#include "foundation/KXListBase.h"

template <class T> struct KXListNode {
    T element;
    KXListNode* next = nullptr;
};

template <class T, int32_t N = 1> class KXList : public KXListCursors<KXListNode<T>, N> {
    using Node = KXListNode<T>;
    using Base = KXListCursors<Node, N>;

public:
    KXList() = default;
    ~KXList() override {
        while (m_head) {
            Node* next = m_head->next;
            delete m_head;
            m_head = next;
        }
    }

    // Walks the links rather than the nodes: in an empty list the link found is m_head itself, so
    // no special case is needed. The cost grows with the length of the list.
    void Append(const T& element) {
        Node* node = new Node{element};
        Node** link = &m_head;
        while (*link)
            link = &(*link)->next;
        *link = node;
        ++this->m_count;
    }

    void AddHead(const T& element) {
        m_head = new Node{element, m_head};
        ++this->m_count;
    }

    // Removes the first node, from the head, whose element equals the given one.
    bool Remove(const T& element) {
        Node* before = nullptr;
        for (Node* node = m_head; node; before = node, node = node->next) {
            if (node->element == element) {
                // Cursors must leave the node while its neighbours are still known and before it
                // is deleted. With A, B, C and a cursor on B, removing B leaves the cursor behind
                // A, and GetNext then answers C.
                this->MoveCursorsOff(node, before, node->next);
                (before ? before->next : m_head) = node->next;
                delete node;
                --this->m_count;
                return true;
            }
        }
        return false;
    }

    bool GetFirst(T& element, int32_t cursor) { return Answer(this->StandOn(cursor, m_head), element); }
    // A cursor just taken stands on nothing, so a walk has to open with GetFirst; GetNext would
    // answer false at once.
    bool GetNext(T& element, int32_t cursor) { return Answer(this->NextFor(cursor, m_head), element); }

    bool GetAt(T& element, int32_t index) const {
        if (index < 0)
            return false;
        Node* node = m_head;
        for (; node && index > 0; --index)
            node = node->next;
        // An index past the end has run node down to null, so the answer is false and element
        // stays untouched.
        return Answer(node, element);
    }

private:
    static bool Answer(const Node* node, T& element) {
        if (!node)
            return false;
        element = node->element;
        return true;
    }

    Node* m_head = nullptr;
};
