/*
 * Ties an object's lifetime to its entry in the update controller: construction schedules it as
 * due at once, destruction removes it. With no controller nothing is scheduled and ScheduleIn does
 * nothing. The controller must outlive its targets, whose destructors still call it.
 */
#include "player/QRVUpdateTarget.h"

#include "interfaces/QRVApp.h"
#include "platform/WinTime.h"
#include "player/QRVUpdateController.h"

namespace {

QRVUpdateController* ApplicationUpdateController() {
    return g_pQRVApp != nullptr ? g_pQRVApp->GetUpdateController() : nullptr;
}

} // namespace

QRVUpdateTarget::QRVUpdateTarget() : QRVUpdateTarget(ApplicationUpdateController()) {}

QRVUpdateTarget::QRVUpdateTarget(QRVUpdateController* controller) : m_UpdateController(controller) {
    if (m_UpdateController != nullptr)
        m_UpdateController->Schedule(this, 0, kTargetPriority);
}

QRVUpdateTarget::~QRVUpdateTarget() {
    if (m_UpdateController != nullptr)
        m_UpdateController->Remove(this);
}

void QRVUpdateTarget::ScheduleIn(DWORD delayMs) {
    if (m_UpdateController == nullptr)
        return;
    // The sum wraps with the clock. At 0xFFFFFFF0 a delay of 15 gives 0xFFFFFFFF, which becomes 0,
    // due at once.
    DWORD due = timeGetTime() + delayMs;
    // The clock passes -1 too, which as a due time would mean never.
    if (due == QRVUpdateController::kNeverDue)
        due = 0;
    m_UpdateController->Schedule(this, due, kTargetPriority);
}
