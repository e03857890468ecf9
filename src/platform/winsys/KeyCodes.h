// Scan codes of virtual keys, for the lParam of key messages that backends report without their own.
#pragma once

#include "platform/WinTypes.h"

struct KKeyScan {
    UINT scan = 0;
    bool extended = false;
};
KKeyScan ScanCodeForKey(UINT vk);
