// Moves a dragged graphical object with the pointer, offers it to the objects it is dropped on, and
// glides it home when none takes it.
#pragma once

#include "foundation/QRVRect.h"
#include "player/QRVUpdateTarget.h"

#include <cstdint>

class QRVGraphicalObject;

class QRVDragDropController : public QRVUpdateTarget {
public:
    enum State : int32_t { kIdle = 0, kDragging = 1, kDropped = 2, kReturning = 3 };

    // Home is where the object is now. A negative return time glides home at the first tick.
    QRVDragDropController(QRVGraphicalObject& object, int16_t returnTime);

    void BeginDrag(int32_t x, int32_t y);
    // Follows the pointer while the button is held; on release offers the object to the walk of its
    // parent's objects. Answers true when idle or dropped.
    bool DragTo(int32_t x, int32_t y, bool buttonHeld);
    // The glide home, on the clock.
    void Tick(DWORD& nextDue) override;

    State GetState() const { return m_state; }
    const QRVRect& GetHomeRect() const { return m_home; }

private:
    bool OfferDrop();

    State m_state = kIdle;
    int32_t m_grabX = 0;
    int32_t m_grabY = 0;
    QRVRect m_home;
    QRVRect m_glideStart;
    QRVGraphicalObject& m_object;
    int16_t m_returnTime;
    DWORD m_glideStartTime = 0;
};
