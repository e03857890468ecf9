/*
 * Composes a page from bottom to top into an off-screen bitmap and copies the result to a window.
 * PaintRect draws the container's children, whose index is their stacking order. CopyTo blits the
 * buffer or, while a transition effect is held, lets that effect paint. A finished effect stays in
 * place until the next Flush or CopyTo drops it. Without an owner view no object is drawn and
 * nothing is blitted.
 */
#include "render/QRVScreenBuffer.h"

#include "model/QRVRecursiveObjectContainer.h"
#include "render/QRVFX.h"
#include "render/QRVGraphicsContext.h"
#include "render/QRVSurfaceObject.h"
#include "render/QRVSurfaceOwner.h"

namespace {

constexpr COLORREF kWhite = 0x00FFFFFF;

// Right and bottom edges are exclusive, so the last pixel tested is right - 1. For an object
// spanning 0 to 100, a rectangle from 10 to 100 passes (99 < 100) and one from 10 to 101 fails
// (100 is not < 100).
bool CoversWhole(const QRVRect& object, const QRVRect& rect) {
    return rect.left >= object.left && rect.left < object.right && rect.right - 1 >= object.left &&
           rect.right - 1 < object.right && rect.top >= object.top && rect.top < object.bottom &&
           rect.bottom - 1 >= object.top && rect.bottom - 1 < object.bottom;
}

QRVSurfaceObject* AsSurfaceObject(QRVRecursiveObjectContainer* child) {
    return dynamic_cast<QRVSurfaceObject*>(child);
}

// The index of the topmost opaque object that covers the rectangle whole; -1 when none does.
int32_t FindStartObject(QRVRecursiveObjectContainer& container, const QRVRect& rect) {
    for (int32_t index = container.GetChildCount() - 1; index >= 0; --index) {
        QRVSurfaceObject* object = AsSurfaceObject(container.GetChildAt(index));
        if (object && !object->IsNotOpaque() && CoversWhole(object->GetCurrentRect(), rect))
            return index;
    }
    return -1;
}

// Keeps the object list still while the buffer walks it.
class ContainerLock {
public:
    explicit ContainerLock(QRVRecursiveObjectContainer& container) : m_container(container) {
        m_container.Lock();
    }
    ~ContainerLock() { m_container.Unlock(); }
    ContainerLock(const ContainerLock&) = delete;
    ContainerLock& operator=(const ContainerLock&) = delete;

private:
    QRVRecursiveObjectContainer& m_container;
};

} // namespace

QRVScreenBuffer::QRVScreenBuffer(QRVSurfaceOwner* view, const QRVRect& bounds, bool forceDib)
    : QRVBitmapObjectSurface(bounds, false, forceDib, view, view ? view->GetViewSurface() : nullptr) {}

QRVScreenBuffer::~QRVScreenBuffer() = default;

void QRVScreenBuffer::PaintRect(const QRVRect& rect) {
    QRVRecursiveObjectContainer* container = m_ownerView ? m_ownerView->GetShownContainer() : nullptr;
    if (!container)
        return;
    // The start index found next holds only while the list does not change, so the lock comes
    // before the search and lasts until the drawing ends.
    ContainerLock lock(*container);
    int32_t start = FindStartObject(*container, rect);
    QRVGraphicsContext* context = GetContext();
    // No object hides the whole rectangle, so white goes down first; without it, old pixels would
    // remain wherever no object draws.
    if (start < 0) {
        context->SetSolidBrush(kWhite);
        context->SetSolidPen(kWhite);
        context->DrawRectangle(rect);
        start = 0;
    }
    for (int32_t index = start; index < container->GetChildCount(); ++index) {
        // Children that are not surface objects give null from the cast and are passed over.
        if (QRVSurfaceObject* object = AsSurfaceObject(container->GetChildAt(index)))
            object->Draw(rect, *context);
    }
}

void QRVScreenBuffer::DropFinishedTransition() {
    if (m_transition && m_transition->IsDone())
        m_transition.reset();
}

void QRVScreenBuffer::Flush() {
    DropFinishedTransition();
    QRVBitmapObjectSurface::Flush();
}

void QRVScreenBuffer::CopyToWindow(const QRVRect& source, const QRVRect& dest, QRVGraphicsContext* target,
                                   QRVGraphicsContext* secondMask) {
    // Comes before the view check, so a finished transition is dropped even when there is no view
    // to copy to.
    Flush();
    if (!m_ownerView)
        return;
    if (!target)
        target = m_ownerView->GetWindowContext();
    if (target)
        GetContext()->Blit(*target, secondMask, source, dest);
    ReleaseContext();
}

void QRVScreenBuffer::CopyTo(const QRVRect& source, const QRVRect& dest) {
    // Dropping first lets the call that finds the effect finished fall through to the plain copy
    // at once.
    DropFinishedTransition();
    if (m_transition) {
        m_transition->Paint(source, dest);
        return;
    }
    if (m_ownerView)
        CopyToWindow(source, dest, m_ownerView->GetWindowContext(), nullptr);
}

void QRVScreenBuffer::BlitTo(const QRVRect& source, const QRVRect& dest, QRVGraphicsContext& target) {
    if (!m_ownerView)
        return;
    GetContext()->Blit(target, nullptr, source, dest);
    ReleaseContext();
}

// Having no transition counts as done. The effect is left in place here, so a pointer from
// GetTransition stays valid across this call.
bool QRVScreenBuffer::IsTransitionDone() {
    return !m_transition || m_transition->IsDone();
}

// The effect held before is deleted, so a transition still running is cut short; null just ends
// it.
void QRVScreenBuffer::SetTransition(QRVFX* effect) {
    m_transition.reset(effect);
}
