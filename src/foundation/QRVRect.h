// The rectangle of the whole system: left, top, right, bottom in signed 32 bits, right and bottom exclusive.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

// Arithmetic wraps in 32 bits as the stored files and the original arithmetic expect, and quotients are
// truncated toward zero. The rectangle reads itself through ReadRect (qrvfile/ReadRect.h).
class QRVRect : public RECT {
public:
    // The unset rectangle.
    QRVRect() : QRVRect(0, 0, -1, -1) {}
    QRVRect(int32_t l, int32_t t, int32_t r, int32_t b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }

    void Assign(const QRVRect& other) { *this = other; }
    QRVRect GetCopy() const { return *this; }

    int32_t GetWidth() const;
    int32_t GetHeight() const;

    void Translate(const POINT& point);
    void TranslateBack(const POINT& point);
    QRVRect GetTranslated(int32_t dx, int32_t dy) const;
    // Moved back by the point: the rectangle relative to it.
    QRVRect GetTranslatedBack(const POINT& point) const;
    void Inflate(int32_t dx, int32_t dy);

    // Touching rectangles do not intersect: an empty result becomes (0, 0, 0, 0) and answers false.
    bool SetIntersection(const QRVRect& a, const QRVRect& b);
    // No special case for empty or unset rectangles: they take part like any other.
    void SetUnion(const QRVRect& a, const QRVRect& b);
    // Shrinks the side that is too long for the model's proportions, optionally keeping it centred.
    void FitAspectRatio(const QRVRect& model, bool centre);

    bool operator==(const QRVRect& other) const {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
};
