// The kiosk time-out: when nobody has moved the pointer over a view for the publication's time-out, the
// run goes to its time-out page or ends.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

class QRVInactivityTimer {
public:
    // Arms the timer; the period is capped at 2^31 - 1 ms so that due times compare across the clock's wrap.
    void Start(uint32_t seconds);
    void Restart();
    // The main loop's check, called once the next check is due.
    void Check();
    void Fire();
    void GotoTimeoutPage();
    void ExitOnTimeout();

    bool IsArmed() const { return m_armed != 0; }
    DWORD GetNextCheck() const { return m_nextCheck; }
    DWORD GetDeadline() const { return m_deadline; }

private:
    uint8_t m_armed = 0;
    DWORD m_period = 0;
    DWORD m_nextCheck = 0;
    DWORD m_deadline = 0;
};
