// The player's table of the nine transition effects, in the order the publications' effect names are
// looked up.
#pragma once

#include "fx/QRVFXManager.h"

class QRVPlayerFXManager : public QRVFXManager {
public:
    QRVPlayerFXManager();
};
