// The core of the application object: the service interface, the player's own actions and the views.
#pragma once

#include "player/QRVApp.h"
#include "player/QRVEventQ.h"
#include "player/QRVPlayerPageManager.h"
#include "player/QRVReceiverRegistry.h"
#include "player/QRVTimerTickReceiver.h"
#include "player/QRVUpdateController.h"
#include "qrvfile/QRVActionReceiver.h"
#include "qrvfile/QRVObjectCode.h"
#include "services/QRVScoreManager.h"

#include <memory>

class QRVPlayerGotoPageAction;
class QRVPage;
class QRVPageView;
class QRVRunView;
class QRVTimerWindow;

class QRVPlayer : public QRVActionReceiver, public QRVTimerTickReceiver, public QRVApp {
public:
    static constexpr int32_t kPlayerNumber = 1;
    static constexpr int32_t kSoundManagerNumber = 2;
    static constexpr int32_t kScoreManagerNumber = 4;
    static constexpr int32_t kPrinterNumber = 12;
    static constexpr int32_t kLaunchNumber = 13;
    static constexpr int32_t kBookmarksNumber = 14;
    static constexpr int16_t kViewKind = 3;
    static constexpr DWORD kPlayerVersion = 0x40000;
    // Action codes the player takes; 104 closes a view and goes to the view.
    static constexpr uint32_t kBeepAction = 100;
    static constexpr uint32_t kGotoPageAction = 101;
    static constexpr uint32_t kExitAction = 102;
    static constexpr uint32_t kQuitAction = 103;
    static constexpr uint32_t kSearchAction = 105;

    QRVPlayer();
    ~QRVPlayer() override;
    QRVPlayer(const QRVPlayer&) = delete;
    QRVPlayer& operator=(const QRVPlayer&) = delete;

    // The services; those not built yet answer null.
    QRVResourceManager* GetResourceManager() override { return nullptr; }
    QRVSoundManager* GetSoundManager() override { return nullptr; }
    QRVReceiverRegistry* GetReceiverRegistry() override { return &m_ReceiverRegistry; }
    QRVPlayerFXManager* GetEffectManager() override { return nullptr; }
    QRVPlayerFileManager* GetFileManager() override { return nullptr; }
    QRVPlayerPageManager* GetPageManager() override { return &m_PageManager; }
    QRVUpdateController* GetUpdateController() override { return &m_UpdateController; }
    QRVVariableList* GetVariableList() override { return m_ScoreManager.GetVariableList(); }
    QRVScoreManager* GetScoreManager() override { return &m_ScoreManager; }
    DWORD GetLastTickTime() override { return m_LastTickTime; }
    QRVActionReceiver* FindReceiver(const QRVObjectCode& target, const QRVObjectCode& viewCode,
                                    const QRVObjectCode& pageCode) override;
    int ReportErrorText(const char*, int32_t) override { return 1; }
    void ReportMissingPage(const QRVObjectCode&) override {}
    void NoOperation() override {}
    void ThrowMidiError(uint32_t code) override;
    void ThrowWaveError(uint32_t code) override;
    void ReportError(int32_t) override {}
    void ReportResourceError(int32_t) override {}
    QRVPalette* GetPalette() override { return nullptr; }
    bool AreViewsIdle() override;
    // Seam of the search library: without it the search does nothing.
    void LaunchSearcher() override {}
    void SetCursorMode(int mode) override;
    int GetCursorMode() override { return m_CursorMode; }
    DWORD GetPlayerVersion() override { return kPlayerVersion; }
    void PostDelayedAction(DWORD delayMs, QRVObjectAction* action, QRVEventCondition* condition) override;
    void DeliverAction(QRVObjectAction& action) override;
    int BroadcastAction(QRVObjectAction& action) override;

    // The drain of the event queue: delivers what is due; answers 1.
    int OnTimerTick(DWORD now) override;

    // The player's own actions: beep, goto page, exit, quit and search.
    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override;
    // Finds the action's receiver and hands the action over; answers what the receiver answered, 0 without
    // one.
    int RouteAction(QRVObjectAction& action);

    // Shows the action's page in its chapter's view; answers 1 when it was shown or will be retried.
    virtual int GotoPage(QRVPlayerGotoPageAction& action);
    // The exit action (102): the exit page when the publication has one, else the quit.
    virtual int ExitPublication(QRVPlayerGotoPageAction& action);
    // The quit action (103); answers 1 when the quit message was posted.
    virtual int RequestExit(QRVObjectAction& action) = 0;

    // The queue exists from its step of the start-up on; null before.
    QRVEventQ* GetEventQueue() { return m_EventQueue.get(); }

    void UpdateAllViews();
    void DestroyAllViews();

    // Sets the MMX flag that the blending code reads; answers it.
    int DetectMmx();
    int GetMmxFlag() const { return m_MmxFlag; }

protected:
    void CreateEventQueue();
    void CreateTimerWindow(HINSTANCE instance);

    // Seams of the views: until they exist no page is ever shown.
    virtual bool IsPageShownInAnyView(const QRVObjectCode&) { return false; }
    virtual bool PageExists(const QRVObjectCode& pageCode);
    // The goto's page, which exists, in the view of its chapter: the page shown there before is released
    // first. A page that cannot be shown is reported missing.
    int ShowPageInChapterView(QRVPlayerGotoPageAction& action);
    // Seam of the views: the view in which the page's chapter shows its pages; null while there is none.
    virtual QRVPageView* GetChapterView(QRVPage&) { return nullptr; }
    QRVRunView* FindRunView(const QRVObjectCode&) { return nullptr; }
    bool HasAnyView() const { return false; }

    // The receivers found by fixed codes; each answers null while its service does not exist.
    QRVActionReceiver* FindView(const QRVObjectCode&) { return nullptr; }
    QRVActionReceiver* GetSoundManagerReceiver() { return nullptr; }
    QRVActionReceiver* GetScoreManagerReceiver() { return &m_ScoreManager; }
    QRVActionReceiver* GetPrinterReceiver() { return nullptr; }
    // The publication's receiver part, which passes launch and bookmark actions on.
    QRVActionReceiver* GetPublicationReceiver();

    int m_MmxFlag = 0;
    DWORD m_LastTickTime = 0;
    int m_CursorMode = 0;
    QRVUpdateController m_UpdateController;
    QRVReceiverRegistry m_ReceiverRegistry;
    // Holds the publication's variables for the whole run.
    QRVScoreManager m_ScoreManager;
    QRVPlayerPageManager m_PageManager;
    std::unique_ptr<QRVEventQ> m_EventQueue;
    std::unique_ptr<QRVTimerWindow> m_TimerWindow;

private:
    // Releases the page the view shows and cancels the queued actions of that view and page.
    void ReleaseShownPage(QRVPageView& view);
    // Delivers a popped entry when it has no condition or its condition holds.
    void DeliverQueuedEntry(QRVEventQ::Entry& entry);
    void PostQuitAfterExitDelay(uint32_t exitDelaySeconds);
};
