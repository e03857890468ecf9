/*
 * Moves, combines and measures rectangles with sums and products taken in 64 bits and cut back to
 * 32, so an overflow wraps instead of being undefined. The GetTranslated forms copy the rectangle
 * and apply the in-place methods to the copy. Edges are not put in order: a right edge before the
 * left one gives a negative width.
 */
#include "foundation/QRVRect.h"

#include <algorithm>

namespace {

int32_t Wrap(int64_t value) {
    // The unsigned step keeps the low 32 bits: 2147483648 becomes -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}
int32_t Add(int32_t a, int32_t b) {
    return Wrap(int64_t{a} + b);
}
int32_t Subtract(int32_t a, int32_t b) {
    return Wrap(int64_t{a} - b);
}
int32_t Multiply(int32_t a, int32_t b) {
    return Wrap(int64_t{a} * b);
}

// Truncates toward zero; the one quotient that does not fit (INT32_MIN / -1) wraps instead of trapping.
int32_t Divide(int32_t a, int32_t b) {
    return b == 0 ? 0 : Wrap(int64_t{a} / b);
}

} // namespace

int32_t QRVRect::GetWidth() const {
    return Subtract(right, left);
}

int32_t QRVRect::GetHeight() const {
    return Subtract(bottom, top);
}

void QRVRect::Translate(const POINT& point) {
    left = Add(left, point.x);
    right = Add(right, point.x);
    top = Add(top, point.y);
    bottom = Add(bottom, point.y);
}

void QRVRect::TranslateBack(const POINT& point) {
    left = Subtract(left, point.x);
    right = Subtract(right, point.x);
    top = Subtract(top, point.y);
    bottom = Subtract(bottom, point.y);
}

QRVRect QRVRect::GetTranslated(int32_t dx, int32_t dy) const {
    QRVRect moved(*this);
    moved.Translate(POINT{dx, dy});
    return moved;
}

QRVRect QRVRect::GetTranslatedBack(const POINT& point) const {
    QRVRect moved(*this);
    moved.TranslateBack(point);
    return moved;
}

void QRVRect::Inflate(int32_t dx, int32_t dy) {
    left = Subtract(left, dx);
    right = Add(right, dx);
    top = Subtract(top, dy);
    bottom = Add(bottom, dy);
}

// The result is built completely before it is assigned, so a or b may be this very rectangle.
bool QRVRect::SetIntersection(const QRVRect& a, const QRVRect& b) {
    *this = QRVRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom));
    if (GetWidth() > 0 && GetHeight() > 0)
        return true;
    *this = QRVRect(0, 0, 0, 0);
    return false;
}

void QRVRect::SetUnion(const QRVRect& a, const QRVRect& b) {
    *this = QRVRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom));
}

void QRVRect::FitAspectRatio(const QRVRect& model, bool centre) {
    const int32_t width = GetWidth();
    const int32_t height = GetHeight();
    // Both fitting sizes come from the dimensions before any edge moves. A 200 by 100 rectangle
    // with a square model gets a fitting width of 100 and a fitting height of 200, so only the
    // width shrinks; centred, left moves by 50. A model with a zero side gives 0 for both, and a
    // rectangle of positive size collapses to nothing.
    const int32_t fittingWidth = Divide(Multiply(height, model.GetWidth()), model.GetHeight());
    const int32_t fittingHeight = Divide(Multiply(width, model.GetHeight()), model.GetWidth());
    if (fittingWidth < width) {
        if (centre)
            left = Add(left, Subtract(width, fittingWidth) / 2);
        right = Add(left, fittingWidth);
    }
    if (fittingHeight < height) {
        if (centre)
            top = Add(top, Subtract(height, fittingHeight) / 2);
        bottom = Add(top, fittingHeight);
    }
}
