/*
 * Rectangle helpers on plain edge coordinates, half-open: left and top belong to the rectangle,
 * right and bottom do not. IsRectEmpty decides what counts as empty for the intersection, union
 * and subtraction, which report an empty result as FALSE together with an all-zero rectangle. Null
 * pointers yield FALSE, except in IsRectEmpty, where null counts as empty.
 */
#include "platform/WinRect.h"

#include <algorithm>

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(RECT* rect) {
    return SetRect(rect, 0, 0, 0, 0);
}

BOOL CopyRect(RECT* dst, const RECT* src) {
    if (!dst || !src)
        return FALSE;
    *dst = *src;
    return TRUE;
}

// Reversed edges count as empty too, not just zero width or height.
BOOL IsRectEmpty(const RECT* rect) {
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top;
}

BOOL PtInRect(const RECT* rect, POINT pt) {
    return rect && pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b)
        return FALSE;
    // Built in a local first, so dst may be the same object as a or b.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *dst = RECT{};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b)
        return FALSE;
    // An empty operand is left out rather than merged, so its coordinates cannot stretch the
    // bounds: {50,50,50,50} joined with {0,0,10,10} gives {0,0,10,10}.
    const bool emptyA = IsRectEmpty(a), emptyB = IsRectEmpty(b);
    if (emptyA && emptyB) {
        *dst = RECT{};
        return FALSE;
    }
    if (emptyA || emptyB) {
        *dst = emptyA ? *b : *a;
        return TRUE;
    }
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

// Windows subtracts only when the result is still one rectangle: b must cover a whole side of a.
BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b)
        return FALSE;
    RECT result = *a;
    RECT overlap;
    // With no overlap the result stays a copy of a.
    if (IntersectRect(&overlap, a, b)) {
        const bool fullWidth = overlap.left == a->left && overlap.right == a->right;
        const bool fullHeight = overlap.top == a->top && overlap.bottom == a->bottom;
        if (fullWidth && fullHeight) {
            *dst = RECT{};
            return FALSE;
        }
        // Cuts the covered side off. With a {0,0,10,10} and b {-5,-5,20,4} the overlap is
        // {0,0,10,4}, so top moves to 4 and {0,4,10,10} remains. A strip through the middle or a
        // bitten corner matches no branch and leaves a whole.
        if (fullWidth && overlap.top == a->top)
            result.top = overlap.bottom;
        else if (fullWidth && overlap.bottom == a->bottom)
            result.bottom = overlap.top;
        else if (fullHeight && overlap.left == a->left)
            result.left = overlap.right;
        else if (fullHeight && overlap.right == a->right)
            result.right = overlap.left;
    }
    if (IsRectEmpty(&result)) {
        *dst = RECT{};
        return FALSE;
    }
    *dst = result;
    return TRUE;
}

BOOL OffsetRect(RECT* rect, int dx, int dy) {
    if (!rect)
        return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL InflateRect(RECT* rect, int dx, int dy) {
    if (!rect)
        return FALSE;
    // Each side moves by the full amount, so the width changes by twice dx; negative values shrink
    // the rectangle and may leave it empty.
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
