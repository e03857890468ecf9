// The base of every transition effect: an update target that is idle until started, then runs until done,
// either ticked by the update controller or run to its end in a modal loop of its own.
#pragma once

#include "foundation/QRVRect.h"
#include "player/QRVUpdateTarget.h"

#include <cstdint>

class QRVFX : public QRVUpdateTarget {
public:
    enum State : int32_t { kIdle = 0, kRunning = 1, kDone = 2 };

    QRVFX() = default;
    // The update target's destructor takes the effect off the update controller.
    ~QRVFX() override = default;

    void Tick(DWORD& nextDue) override = 0;
    // While it runs the effect paints the owner in place of the target's plain copy.
    virtual void Paint(const QRVRect& source, const QRVRect& dest) = 0;
    // Direction 0 reveals the target's picture, 1 takes it away.
    virtual void Start(int32_t direction);
    virtual bool IsDone() { return m_State == kDone; }
    // wholeView: a page transition over the whole view rather than an object's effect on the view.
    virtual bool CanRunModal(bool) { return false; }
    virtual void RunModal(const QRVRect&, int32_t, int32_t) {}

    int32_t GetState() const { return m_State; }

protected:
    int32_t m_State = kIdle;
};
