// What the timer window and the main loop hand the multimedia time to after each tick or message.
#pragma once

#include "platform/WinTypes.h"

class QRVTimerTickReceiver {
public:
    virtual ~QRVTimerTickReceiver() = default;
    // Always answers 1.
    virtual int OnTimerTick(DWORD now) = 0;
};
