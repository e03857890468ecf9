/*
 * Turns a period without pointer activity into a goto or exit action for the player. Start sets
 * the period and Restart moves the deadline on; Check, run about once a second, fires at the
 * deadline and restarts the period while the views are not idle.
 */
#include "player/QRVInactivityTimer.h"

#include "events/QRVActionKinds.h"
#include "interfaces/QRVApp.h"
#include "model/QRVPlayerPublication.h"
#include "platform/WinTime.h"

#include <algorithm>

namespace {

constexpr DWORD kCheckIntervalMs = 1000;
constexpr uint64_t kLongestPeriodMs = 0x7FFFFFFFu;
constexpr uint32_t kGotoPageAction = 101;
constexpr uint32_t kExitAction = 102;

} // namespace

void QRVInactivityTimer::Start(uint32_t seconds) {
    m_armed = 1;
    // The product is taken in 64 bits, so 5,000,000 seconds become 5,000,000,000 ms and then the
    // cap, not a wrapped value.
    m_period = DWORD(std::min<uint64_t>(uint64_t{seconds} * 1000u, kLongestPeriodMs));
    Restart();
}

void QRVInactivityTimer::Restart() {
    const DWORD now = timeGetTime();
    m_deadline = now + m_period;
    m_nextCheck = now + kCheckIntervalMs;
}

void QRVInactivityTimer::Check() {
    if (!m_armed)
        return;
    const DWORD now = timeGetTime();
    if (TimeIsDue(now, m_deadline)) {
        Fire();
        Restart();
    }
    if (g_pQRVApp && !g_pQRVApp->AreViewsIdle())
        Restart();
    // The clock is read again because Fire may have taken a while.
    m_nextCheck = timeGetTime() + kCheckIntervalMs;
}

void QRVInactivityTimer::Fire() {
    QRVPlayerPublication* publication = g_pQRVApp ? g_pQRVApp->GetPublication() : nullptr;
    if (!publication)
        return;
    if (publication->GetPublicationProperties().m_Flags & QRVPublication::kTimeOutExits)
        ExitOnTimeout();
    else
        GotoTimeoutPage();
}

void QRVInactivityTimer::GotoTimeoutPage() {
    QRVPlayerPublication* publication = g_pQRVApp ? g_pQRVApp->GetPublication() : nullptr;
    if (publication)
        DeliverPlayerGoto(kGotoPageAction, publication->GetPublicationProperties().m_TimeOutPage);
}

void QRVInactivityTimer::ExitOnTimeout() {
    DeliverPlayerGoto(kExitAction, QRVObjectCode::None());
}
