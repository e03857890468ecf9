/*
 * Routes actions to their receivers, drains the queue of delayed actions and carries out the
 * player's own actions. A timer tick pops the due entries, tests their conditions and passes them
 * to DeliverAction, which looks up the receiver by its code and hands the action over with a
 * context. When the target is the player itself, that path ends in HandleAction, which changes the
 * page, shows the exit page or asks for the quit. The event queue is optional throughout: without
 * it, delayed actions are dropped and ticks do nothing.
 */
#include "player/QRVPlayer.h"
#include "player/QRVPrinter.h"

#include "events/QRVActionContext.h"
#include "events/QRVActionKinds.h"
#include "events/QRVEventCondition.h"
#include "events/QRVNoticeActions.h"
#include "foundation/QRVException.h"
#include "media/QRVSoundManager.h"
#include "model/QRVPage.h"
#include "model/QRVPageView.h"
#include "model/QRVPlayerPublication.h"
#include "model/QRVVariable.h"
#include "platform/WinTime.h"
#include "platform/WinUser.h"
#include "platform/winsys/EventLog.h"
#include "player/QRVPlayerView.h"
#include "player/QRVTimerWindow.h"

#include <algorithm>
#include <optional>

namespace {

constexpr int16_t kServiceCategory = 0;
constexpr int16_t kServiceKind = 0;
constexpr int16_t kPublicationKind = 1;
// The class word of category 0, kind 0.
constexpr uint32_t kServiceClassWord = 0;

bool IsServiceCode(const QRVObjectCode& code, int32_t number) {
    return code == QRVObjectCode(kServiceCategory, kServiceKind, number);
}

// The exit delay that posts no quit.
constexpr uint32_t kNoExitDelay = 0xFFFFFFFFu;

bool HasExitPage(const QRVPlayerPublication& publication) {
    return (publication.GetPublicationProperties().m_Flags & QRVPlayerPublication::kExitPage) != 0;
}

// The player's actions are goto-page records; a plain command record with a player code becomes one
// with its base fields and no page of its own.
QRVPlayerGotoPageAction AsGotoAction(const QRVObjectAction& action) {
    if (const auto* gotoAction = dynamic_cast<const QRVPlayerGotoPageAction*>(&action))
        return *gotoAction;
    QRVPlayerGotoPageAction converted;
    converted.SetTarget(action.GetTarget());
    converted.SetActionCode(action.GetActionCode());
    converted.SetViewCode(action.GetViewCode());
    converted.SetPageCode(action.GetPageCode());
    return converted;
}

// Text objects that show a variable refresh themselves when they hear of its change.
void AnnounceVariableChange(const KXString& name) {
    // A variable changed while no application object exists is not announced.
    if (!g_pQRVApp)
        return;
    QRVVariableChangedAction changed(name);
    g_pQRVApp->BroadcastAction(changed);
}

} // namespace

// Sets the global application pointer before the printer is built, and installs the receiver
// directory and the variable listener, both of which the destructor clears again.
QRVPlayer::QRVPlayer() : QRVActionReceiver(kServiceClassWord, kPlayerNumber) {
    QRVActionReceiver::SetDirectory(&m_ReceiverRegistry.AsDirectory());
    g_pQRVApp = this;
    m_Printer = std::make_unique<QRVPrinter>();
    m_Printer->SetOwner(this, HINSTANCE());
    QRVVariable::SetChangeListener(AnnounceVariableChange);
}

int QRVPlayer::ReportErrorText(const char* text, int32_t number) {
    LogEvent(KLogRecord("error").Str("what", "media").Str("file", text ? text : "").Int("code", number));
    return 1;
}

void QRVPlayer::ReportResourceError(int32_t code) {
    LogEvent(KLogRecord("error").Str("what", "resource").Int("code", code));
}

QRVPlayer::~QRVPlayer() {
    // The listener goes first, so a variable changed during the teardown is not broadcast to views
    // that are being destroyed.
    QRVVariable::SetChangeListener(nullptr);
    // Views first, then the window that ticks the queue, then the queue.
    DestroyAllViews();
    m_TimerWindow.reset();
    m_EventQueue.reset();
    QRVActionReceiver::SetDirectory(nullptr);
}

void QRVPlayer::CreateEventQueue() {
    m_EventQueue = std::make_unique<QRVEventQ>();
}

void QRVPlayer::CreateTimerWindow(HINSTANCE instance) {
    m_TimerWindow = std::make_unique<QRVTimerWindow>(this, instance, HWND());
}

QRVActionReceiver* QRVPlayer::GetSoundManagerReceiver() {
    return m_SoundManager.get();
}

// Fixed codes are tried before the registry. A view code that matches no view falls through to the
// later tests and the registry, while a matching service code returns at once, so a service that
// does not exist gives null without a registry search.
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
    // Thrown as a pointer to a heap object, so whoever catches it has to delete it.
    throw new QRVMidiErrorException(code);
}

void QRVPlayer::ThrowWaveError(uint32_t code) {
    throw new QRVWaveErrorException(code);
}

QRVActionReceiver* QRVPlayer::GetPublicationReceiver() {
    return GetPublication();
}

bool QRVPlayer::PageExists(const QRVObjectCode& pageCode) {
    QRVPlayerPublication* publication = GetPublication();
    return publication != nullptr && publication->FindPage(pageCode) != nullptr;
}

// Delivers the due entries in groups. Entries due at 100, 100 and 150 make two groups: the views
// are updated once before the third entry and once after the loop. A tick that delivers nothing
// updates no view.
int QRVPlayer::OnTimerTick(DWORD now) {
    m_LastTickTime = now;
    if (m_EventQueue == nullptr)
        return 1;
    // What is posted during the drain waits for the next tick: an action that posts itself again with a
    // short delay is often already due, and the drain would never end.
    const uint64_t postedBefore = m_EventQueue->GetNextSequence();
    std::optional<DWORD> previousDue;
    QRVEventQ::Entry entry;
    // The last tick time is read before every pop: a tick inside a delivered action may have moved it.
    while (m_EventQueue->PopDue(m_LastTickTime, postedBefore, entry)) {
        // The views show each group of actions that share a due time before the next group runs.
        if (previousDue && *previousDue != entry.m_Due)
            UpdateAllViews();
        previousDue = entry.m_Due;
        DeliverQueuedEntry(entry);
        // Emptied here, so that nothing of a delivered entry is held during the next pop or the
        // final view update.
        entry = QRVEventQ::Entry();
    }
    if (previousDue)
        UpdateAllViews();
    return 1;
}

void QRVPlayer::DeliverQueuedEntry(QRVEventQ::Entry& entry) {
    if (entry.m_Condition == nullptr || entry.m_Condition->Evaluate())
        DeliverAction(*entry.m_Action);
}

// The palette is cached together with the default flag and colours it was made from, and rebuilt
// only when the record differs from them. A returned pointer therefore holds only until a later
// call finds another record or none.
QRVPalette* QRVPlayer::GetPalette() {
    QRVPlayerPublication* publication = GetPublication();
    const QRVPaletteRecord* record = publication ? publication->GetPalette() : nullptr;
    if (!record) {
        m_Palette.reset();
        return nullptr;
    }
    if (m_Palette && m_PaletteIsDefault == record->IsDefault() && m_PaletteColours == record->GetColours())
        return m_Palette.get();
    m_PaletteIsDefault = record->IsDefault();
    m_PaletteColours = record->GetColours();
    if (m_PaletteIsDefault) {
        m_Palette = std::make_unique<QRVPalette>();
        m_Palette->LoadDefault();
        return m_Palette.get();
    }
    std::vector<RGBQUAD> entries;
    // RGBQUAD starts with blue, then green, then red, so the top colour byte is blue: 0x00FF8000
    // gives blue 255, green 128 and red 0.
    for (uint32_t colour : m_PaletteColours)
        entries.push_back(RGBQUAD{static_cast<BYTE>(colour >> 16), static_cast<BYTE>(colour >> 8),
                                  static_cast<BYTE>(colour), 0});
    m_Palette = std::make_unique<QRVPalette>(entries.data(), static_cast<int>(entries.size()));
    return m_Palette.get();
}

void QRVPlayer::CancelDelayedActions(const QRVObjectCode& target, const QRVObjectCode& viewCode,
                                     const QRVObjectCode& pageCode, uint32_t actionCode) {
    if (m_EventQueue != nullptr)
        m_EventQueue->CancelAction(target, viewCode, pageCode, actionCode);
}

// Takes over both pointers, whether or not there is a queue, so the caller must not use or delete
// them afterwards. A null condition means the action is delivered unconditionally.
void QRVPlayer::PostDelayedAction(DWORD delayMs, QRVObjectAction* action, QRVEventCondition* condition) {
    if (m_EventQueue == nullptr) {
        delete action;
        delete condition;
        return;
    }
    // The due time counts from the clock at this moment, not from the last tick, which may be
    // older.
    m_EventQueue->Post(QRVEventQ::DueTime(timeGetTime(), delayMs), action, condition);
}

// No exception leaves this method, so one failing action cannot end the queue's drain or the main
// loop. Exceptions thrown as pointers are deleted here, and the caller is not told of the failure.
void QRVPlayer::DeliverAction(QRVObjectAction& action) {
    try {
        RouteAction(action);
    } catch (QRVException* failure) {
        delete failure;
    } catch (QRVAssertException* failure) {
        delete failure;
    } catch (...) {
    }
}

int QRVPlayer::RouteAction(QRVObjectAction& action) {
    QRVActionContext context(this, FindRunView(action.GetViewCode()), GetResourceManager(),
                             GetSoundManager());
    QRVActionReceiver* receiver =
        FindReceiver(action.GetTarget(), action.GetViewCode(), action.GetPageCode());
    // Answers 0 both when there is no receiver and when the receiver does not take the action.
    return receiver != nullptr && receiver->HandleAction(action, context) ? 1 : 0;
}

bool QRVPlayer::HandleAction(QRVObjectAction& action, QRVActionContext&) {
    switch (action.GetActionCode()) {
    case kBeepAction:
        MessageBeep(0xFFFFFFFFu);
        return true;
    case kGotoPageAction: {
        // A copy is passed on, so what GotoPage or ExitPublication writes into it leaves the
        // delivered action unchanged.
        QRVPlayerGotoPageAction gotoAction = AsGotoAction(action);
        GotoPage(gotoAction);
        return true;
    }
    case kExitAction: {
        QRVPlayerGotoPageAction gotoAction = AsGotoAction(action);
        ExitPublication(gotoAction);
        return true;
    }
    case kQuitAction:
        RequestExit(action);
        return true;
    case kSearchAction:
        LaunchSearcher();
        return true;
    default:
        return false;
    }
}

void QRVPlayer::ReleaseShownPage(QRVPageView& view) {
    QRVPageInstance* shown = view.GetPageInstance();
    if (shown == nullptr || !shown->IsAttached())
        return;
    QRVPage& page = shown->GetPage();
    page.ReleaseFromView(view);
    // Delayed actions of this page in this view are cancelled, as they would otherwise come due
    // after the page has gone. Those of other views stay queued.
    if (m_EventQueue != nullptr)
        m_EventQueue->Cancel(view.GetViewCode(), page.GetCode());
}

// Goes to the exit page when the flag is set, the page exists and no view shows it yet. A second
// exit, made while the exit page is up, therefore goes straight to the quit.
int QRVPlayer::ExitPublication(QRVPlayerGotoPageAction& action) {
    QRVPlayerPublication* publication = GetPublication();
    if (publication != nullptr && HasExitPage(*publication)) {
        const QRVObjectCode exitPage = publication->GetPublicationProperties().m_ExitPage;
        if (!IsPageShownInAnyView(exitPage) && PageExists(exitPage)) {
            action.m_gotoPageCode = exitPage;
            GotoPage(action);
            PostQuitAfterExitDelay(publication->GetPublicationProperties().m_ExitDelaySeconds);
            return 1;
        }
    }
    action.SetActionCode(kQuitAction);
    RequestExit(action);
    return 1;
}

// With no delay set, the exit page stays until another action ends the run. Otherwise the quit
// comes back through the queue as an action to the player: 5 seconds are posted as 5000 ms, and
// long delays are capped at the queue's limit.
void QRVPlayer::PostQuitAfterExitDelay(uint32_t exitDelaySeconds) {
    if (exitDelaySeconds == kNoExitDelay)
        return;
    const uint64_t delayMs =
        std::min<uint64_t>(uint64_t{exitDelaySeconds} * 1000u, QRVEventQ::kLongestDelayMs);
    auto* quit = new QRVPlayerGotoPageAction();
    quit->SetTarget(GetCode());
    quit->SetActionCode(kQuitAction);
    PostDelayedAction(static_cast<DWORD>(delayMs), quit, nullptr);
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

void QRVPlayer::ChangeDisplayMode(int index) {
    // Tested before the clamp, which would turn -1 into 0 and choose 640x480 instead of restoring
    // the mode.
    if (index == -1) {
        ChangeDisplaySettingsA(nullptr, 0);
        return;
    }
    static constexpr DWORD kModes[][2] = {{640, 480},  {800, 600},   {1024, 768},
                                          {1152, 864}, {1280, 1024}, {1600, 1200}};
    // An index of 7 becomes 5 and gives 1600x1200.
    const int chosen = std::clamp(index, 0, 5);
    DEVMODEA mode;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = kModes[chosen][0];
    mode.dmPelsHeight = kModes[chosen][1];
    // Applied for the run only, and only when the test accepts it.
    if (ChangeDisplaySettingsA(&mode, CDS_TEST) == DISP_CHANGE_SUCCESSFUL)
        ChangeDisplaySettingsA(&mode, 0);
}

QRVActionReceiver* QRVPlayer::GetPrinterReceiver() {
    return m_Printer.get();
}
