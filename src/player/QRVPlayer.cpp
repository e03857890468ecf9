#include "player/QRVPlayer.h"

#include "foundation/QRVException.h"

QRVApp* g_pQRVApp = nullptr;

namespace {

constexpr int16_t kServiceCategory = 0;
constexpr int16_t kServiceKind = 0;
constexpr int16_t kPublicationKind = 1;
// The class word of category 0, kind 0.
constexpr uint32_t kServiceClassWord = 0;

bool IsServiceCode(const QRVObjectCode& code, int32_t number) {
    return code == QRVObjectCode(kServiceCategory, kServiceKind, number);
}

} // namespace

QRVPlayer::QRVPlayer() : QRVActionReceiver(kServiceClassWord, kPlayerNumber) {
    QRVActionReceiver::SetDirectory(&m_ReceiverRegistry.AsDirectory());
    g_pQRVApp = this;
}

QRVPlayer::~QRVPlayer() {
    QRVActionReceiver::SetDirectory(nullptr);
}

QRVActionReceiver* QRVPlayer::FindReceiver(const QRVObjectCode& target, const QRVObjectCode& viewCode,
                                           const QRVObjectCode& pageCode) {
    if (target.m_Kind == kViewKind) {
        if (QRVActionReceiver* view = FindView(target))
            return view;
    }
    if (IsServiceCode(target, kPlayerNumber))
        return this;
    if (IsServiceCode(target, kSoundManagerNumber))
        return GetSoundManagerReceiver();
    if (IsServiceCode(target, kScoreManagerNumber))
        return GetScoreManagerReceiver();
    if (IsServiceCode(target, kPrinterNumber))
        return GetPrinterReceiver();
    // Launch and bookmark actions reach the publication's launch manager and bookmarks through it.
    const bool isPublication = target.m_Category == kServiceCategory && target.m_Kind == kPublicationKind;
    if (isPublication || IsServiceCode(target, kLaunchNumber) || IsServiceCode(target, kBookmarksNumber))
        return GetPublicationReceiver();
    return m_ReceiverRegistry.Find(target, viewCode, pageCode);
}

void QRVPlayer::ThrowMidiError(uint32_t code) {
    throw new QRVMidiErrorException(code);
}

void QRVPlayer::ThrowWaveError(uint32_t code) {
    throw new QRVWaveErrorException(code);
}

bool QRVPlayer::AreViewsIdle() {
    // With no view the mouse cannot have moved over one.
    return true;
}

void QRVPlayer::SetCursorMode(int mode) {
    m_CursorMode = mode;
    // Every view refreshes its cursor here once views exist.
}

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

void QRVPlayer::PostDelayedAction(DWORD, QRVObjectAction*, QRVEventCondition*) {}

void QRVPlayer::DeliverAction(QRVObjectAction&) {}

int QRVPlayer::BroadcastAction(QRVObjectAction&) {
    return 0;
}
