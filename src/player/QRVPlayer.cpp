#include "player/QRVPlayer.h"

QRVApp* g_pQRVApp = nullptr;

QRVPlayer::QRVPlayer() {
    g_pQRVApp = this;
}

QRVPlayer::~QRVPlayer() = default;

int QRVPlayer::OnTimerTick(DWORD now) {
    m_LastTickTime = now;
    // The delayed actions that fall due here are delivered by the event queue's drain.
    return 1;
}

int QRVPlayer::GotoPage(const QRVObjectCode& pageCode) {
    (void)pageCode;
    // There is no page manager and no view to show a page in.
    return 0;
}

int QRVPlayer::ExitPublication() {
    // No page can be shown, so an exit page is never found and the exit quits at once.
    RequestExit();
    return 1;
}

void QRVPlayer::UpdateAllViews() {
    // No views exist to be updated.
}

void QRVPlayer::DestroyAllViews() {
    // No views exist to be taken down.
}

int QRVPlayer::DetectMmx() {
    // Every x86-64 processor executes EMMS; no other processor has MMX.
#if defined(__x86_64__)
    m_MmxFlag = 1;
#else
    m_MmxFlag = 0;
#endif
    return m_MmxFlag;
}
