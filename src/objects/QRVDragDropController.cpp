/*
 * Runs the drag of one object as a small state machine: BeginDrag notes the grab point, DragTo
 * follows the pointer and settles the release, and Tick carries a refused object back. m_home is
 * taken once at construction; the dragged position and the end of the glide both rest on it.
 */
#include "objects/QRVDragDropController.h"

#include "model/QRVContainerCursorGuard.h"
#include "objects/QRVGraphicalObject.h"
#include "platform/WinTime.h"

QRVDragDropController::QRVDragDropController(QRVGraphicalObject& object, int16_t returnTime)
    : m_home(object.GetBounds()), m_object(object), m_returnTime(returnTime) {}

void QRVDragDropController::BeginDrag(int32_t x, int32_t y) {
    m_grabX = x;
    m_grabY = y;
    m_state = kDragging;
    m_object.PostRaise();
}

bool QRVDragDropController::OfferDrop() {
    QRVRecursiveObjectContainer* parent = m_object.GetParent();
    if (!parent)
        return false;
    QRVContainerCursorGuard guard(*parent);
    guard.Acquire();
    // The walk ends at the first object whose AcceptDrop answers true, so walk order decides
    // between several takers.
    for (QRVRecursiveObjectContainer* node = parent->GetFirst(guard.GetCursor(), true); node;
         node = parent->GetNext(guard.GetCursor(), true)) {
        auto* candidate = dynamic_cast<QRVGraphicalObject*>(node);
        if (candidate && candidate->AcceptDrop(m_object))
            return true;
    }
    return false;
}

bool QRVDragDropController::DragTo(int32_t x, int32_t y, bool buttonHeld) {
    if (m_state != kDragging)
        return m_state == kIdle || m_state == kDropped;
    if (buttonHeld) {
        // Measured from home, not from the last position, so moves do not add up errors: home left
        // 100, grabbed at 120, pointer at 150 gives left 130.
        m_object.SetBounds(m_home.GetTranslated(x - m_grabX, y - m_grabY));
        return false;
    }
    if (OfferDrop()) {
        m_state = kDropped;
        m_object.PostRestoreOrder();
    } else {
        m_object.PostRestoreOrder();
        m_state = kReturning;
        m_glideStartTime = timeGetTime();
        m_glideStart = m_object.GetBounds();
        ScheduleIn(0);
    }
    m_object.ReleaseDragCapture();
    return m_state == kDropped;
}

void QRVDragDropController::Tick(DWORD& nextDue) {
    nextDue = kNoFurtherTick;
    if (m_state != kReturning)
        return;
    // Unsigned subtraction keeps the elapsed time right when the millisecond clock wraps to 0.
    const DWORD elapsed = timeGetTime() - m_glideStartTime;
    const int64_t returnTime = m_returnTime > 0 ? m_returnTime : 0;
    // A return time of 0 or less fails this test, which also keeps the divisions below from a zero
    // divisor.
    if (elapsed < static_cast<DWORD>(returnTime)) {
        // Home left 100, glide start 300, 250 of 1000 ms gone: -200 * 250 / 1000 = -50, so left is
        // 250.
        const int64_t dx = int64_t{m_home.left - m_glideStart.left} * elapsed / returnTime;
        const int64_t dy = int64_t{m_home.top - m_glideStart.top} * elapsed / returnTime;
        m_object.SetBounds(m_glideStart.GetTranslated(static_cast<int32_t>(dx), static_cast<int32_t>(dy)));
        nextDue = 0;
        return;
    }
    m_object.SetBounds(m_home);
    m_state = kIdle;
}
