// Raising and restoring the stacking order, dragging and the drop tests of graphical objects.
#include "objects/QRVGraphicalObject.h"

#include "events/QRVTrigger.h"
#include "objects/QRVDragDropController.h"
#include "player/QRVRunView.h"

namespace {

// The right and bottom edges are exclusive, so the last pixel of inner is tested instead of its
// edge. With outer running from 0 to 100, an inner of 90 to 100 tests 99 and passes, while 90 to
// 101 tests 100 and fails.
bool InsideOf(const QRVRect& inner, const QRVRect& outer) {
    auto within = [](int32_t value, int32_t low, int32_t high) { return value >= low && value < high; };
    return within(inner.left, outer.left, outer.right) && within(inner.right - 1, outer.left, outer.right) &&
           within(inner.top, outer.top, outer.bottom) && within(inner.bottom - 1, outer.top, outer.bottom);
}

} // namespace

void QRVGraphicalObject::RaiseToTop() {
    QRVRecursiveObjectContainer* parent = GetParent();
    // An index of -1 means the object is not raised. A second raise is ignored, otherwise it would
    // overwrite the saved index and RestoreOrder could not put the object back.
    if (m_savedOrderIndex != -1 || !parent)
        return;
    m_savedOrderIndex = parent->MoveChild(this, -1);
    Invalidate();
}

void QRVGraphicalObject::RestoreOrder() {
    QRVRecursiveObjectContainer* parent = GetParent();
    if (m_savedOrderIndex == -1 || !parent)
        return;
    parent->MoveChild(this, m_savedOrderIndex);
    Invalidate();
    m_savedOrderIndex = -1;
}

void QRVGraphicalObject::BeginDrag(int32_t x, int32_t y) {
    // The controller is made at the first drag and kept, so the return time read here also serves
    // later drags.
    if (!m_dragController)
        m_dragController =
            std::make_unique<QRVDragDropController>(*this, GetGraphicalProperties().m_ReturnTime);
    if (QRVRunView* view = GetRunView())
        view->SetCaptureObject(this);
    m_dragController->BeginDrag(x, y);
}

bool QRVGraphicalObject::DragTo(int32_t x, int32_t y, bool buttonHeld) {
    return m_dragController ? m_dragController->DragTo(x, y, buttonHeld) : false;
}

void QRVGraphicalObject::ReleaseDragCapture() {
    if (QRVRunView* view = GetRunView())
        view->ReleaseCaptureObject(this);
}

bool QRVGraphicalObject::AcceptDrop(QRVGraphicalObject& dropped) {
    const QRVGraphicalObjectProperties& properties = GetGraphicalProperties();
    // The dropped object must lie wholly inside this one; overlapping is not enough. Then both
    // sides can refuse: an empty list restricts nothing, but this object must be marked as a drop
    // target. The trigger fires only once every test has passed.
    if (!m_visible || !InsideOf(dropped.GetBounds(), m_bounds))
        return false;
    const QRVGraphicalObjectProperties& droppedProperties = dropped.GetGraphicalProperties();
    if (!droppedProperties.m_AllowedTargets.empty() &&
        !QRVGraphicalObjectProperties::ListHolds(droppedProperties.m_AllowedTargets, GetCode()))
        return false;
    if (!properties.m_DropTarget)
        return false;
    if (!properties.m_AcceptedSources.empty() &&
        !QRVGraphicalObjectProperties::ListHolds(properties.m_AcceptedSources, dropped.GetCode()))
        return false;
    FireDropTrigger(dropped);
    return true;
}

void QRVGraphicalObject::FireDropTrigger(const QRVGraphicalObject& dropped) {
    FireEvents(QRVDropTrigger(dropped.GetCode()));
}
