/*
 * Starting an effect marks it running and schedules it on m_UpdateController, if present.
 */
#include "render/QRVFX.h"

#include "player/QRVUpdateController.h"

void QRVFX::Start(int32_t) {
    m_State = kRunning;
    if (m_UpdateController)
        m_UpdateController->Schedule(this, 0, kTargetPriority);
}
