// The core of the application object: the service interface, the player's own actions and the views.
#pragma once

#include "fx/QRVPlayerFXManager.h"
#include "interfaces/QRVApp.h"
#include "player/QRVEventQ.h"
#include "player/QRVPlayerPageManager.h"
#include "player/QRVReceiverRegistry.h"
#include "player/QRVTimerTickReceiver.h"
#include "player/QRVUpdateController.h"
#include "qrvfile/QRVActionReceiver.h"
#include "qrvfile/QRVObjectCode.h"
#include "render/QRVPalette.h"
#include "resources/QRVFileManager.h"
#include "resources/QRVResourceManager.h"
#include "services/QRVScoreManager.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QRVPlayerGotoPageAction;
class QRVPage;
class QRVPageView;
class QRVPlayerView;
class QRVPrinter;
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
    QRVResourceManager* GetResourceManager() override { return m_ResourceManager.get(); }
    QRVSoundManager* GetSoundManager() override { return m_SoundManager.get(); }
    QRVReceiverRegistry* GetReceiverRegistry() override { return &m_ReceiverRegistry; }
    QRVPlayerFXManager* GetEffectManager() override { return &m_EffectManager; }
    QRVPlayerFileManager* GetFileManager() override { return m_FileManager.get(); }
    QRVPlayerPageManager* GetPageManager() override { return &m_PageManager; }
    QRVUpdateController* GetUpdateController() override { return &m_UpdateController; }
    QRVVariableList* GetVariableList() override { return m_ScoreManager.GetVariableList(); }
    QRVScoreManager* GetScoreManager() override { return &m_ScoreManager; }
    DWORD GetLastTickTime() override { return m_LastTickTime; }
    QRVActionReceiver* FindReceiver(const QRVObjectCode& target, const QRVObjectCode& viewCode,
                                    const QRVObjectCode& pageCode) override;
    // Shows nothing and answers 1 (for a missing media file: give up at once); the log records it.
    int ReportErrorText(const char* text, int32_t number) override;
    void ReportMissingPage(const QRVObjectCode&) override {}
    void NoOperation() override {}
    void ThrowMidiError(uint32_t code) override;
    void ThrowWaveError(uint32_t code) override;
    void ReportError(int32_t) override {}
    // Shows nothing; the log records it.
    void ReportResourceError(int32_t code) override;
    // Made from the publication's palette record when it has one.
    QRVPalette* GetPalette() override;
    bool AreViewsIdle() override;
    // The application object runs the search library and the bookmarks dialog; a bare player has neither.
    bool LaunchSearcher() override { return true; }
    int ShowBookmarksDialog(QRVBookmarkDialogRequest&) override { return 0; }
    // Seam of the search library: without it the search does nothing.
    void SetCursorMode(int mode) override;
    int GetCursorMode() override { return m_CursorMode; }
    DWORD GetPlayerVersion() override { return kPlayerVersion; }
    void PostDelayedAction(DWORD delayMs, QRVObjectAction* action, QRVEventCondition* condition) override;
    void CancelDelayedActions(const QRVObjectCode& target, const QRVObjectCode& viewCode,
                              const QRVObjectCode& pageCode, uint32_t actionCode) override;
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
    // The views in the order they were made; the first is the main view.
    const std::vector<std::unique_ptr<QRVPlayerView>>& GetViews() const { return m_Views; }
    // A view's window got WM_CLOSE: that view goes, or every view and the run when it is the main view.
    virtual void CloseViewWindow(HWND window);
    // The first page has shown with its entry transition: the application's cover may go.
    virtual void ReleaseCoverWindow() {}
    // -1 restores the display mode of the start of the run; 0 to 5 (more counts as 5) choose
    // 640x480, 800x600, 1024x768, 1152x864, 1280x1024 or 1600x1200.
    void ChangeDisplayMode(int index);
    // The view of the page's chapter, with its window, appended to the list.
    virtual QRVPlayerView* CreateChapterView(QRVPage& page);
    // Idle work of the views: each preloads the pages after its own.
    void PreloadAllViews();

    // Set while a print job runs; the printing dialog's Cancel clears it, and the printer stops then.
    int GetPrintingFlag() const { return m_PrintingFlag; }
    void SetPrintingFlag() { m_PrintingFlag = 1; }
    void ClearPrintingFlag() { m_PrintingFlag = 0; }
    // The application's "Printing" dialog (made hidden) and its end; a bare player has none.
    virtual HWND ShowPrintingDialog() { return HWND(); }
    virtual void ClosePrintingDialog() {}
    // The folder of the publication file, where text files to print are looked for; empty without one.
    virtual std::string GetPublicationDirectory() const { return ""; }

    // Sets the MMX flag that the blending code reads; answers it.
    int DetectMmx();
    int GetMmxFlag() const override { return m_MmxFlag; }

protected:
    void CreateEventQueue();
    void CreateTimerWindow(HINSTANCE instance);

    virtual bool IsPageShownInAnyView(const QRVObjectCode& pageCode);
    virtual bool PageExists(const QRVObjectCode& pageCode);
    // The page in the view of its chapter: the page shown there before is released first, and while that
    // view's transition runs the goto is posted again. A page that cannot be shown is reported missing.
    int ShowPageInChapterView(QRVPage& page, const QRVObjectCode& arisingViewCode, bool fromHistory);
    QRVRunView* FindRunView(const QRVObjectCode& viewCode);

    // The receivers found by fixed codes; each answers null while its service does not exist.
    QRVActionReceiver* FindView(const QRVObjectCode& viewCode);
    QRVActionReceiver* GetSoundManagerReceiver();
    QRVActionReceiver* GetScoreManagerReceiver() { return &m_ScoreManager; }
    QRVActionReceiver* GetPrinterReceiver();
    // The publication's receiver part, which passes launch and bookmark actions on.
    QRVActionReceiver* GetPublicationReceiver();

    std::unique_ptr<QRVPlayerFileManager> m_FileManager;
    std::unique_ptr<QRVResourceManager> m_ResourceManager;
    std::unique_ptr<QRVSoundManager> m_SoundManager;
    int m_MmxFlag = 0;
    int m_PrintingFlag = 0;
    DWORD m_LastTickTime = 0;
    int m_CursorMode = 0;
    QRVUpdateController m_UpdateController;
    QRVReceiverRegistry m_ReceiverRegistry;
    // Holds the publication's variables for the whole run.
    QRVScoreManager m_ScoreManager;
    QRVPlayerFXManager m_EffectManager;
    QRVPlayerPageManager m_PageManager;
    std::unique_ptr<QRVEventQ> m_EventQueue;
    std::unique_ptr<QRVPrinter> m_Printer;
    std::unique_ptr<QRVTimerWindow> m_TimerWindow;
    std::vector<std::unique_ptr<QRVPlayerView>> m_Views;
    // Gotos from back or forward that wait for a transition: (view, page) pairs that are not pushed.
    std::vector<std::pair<QRVObjectCode, QRVObjectCode>> m_HistoryRetries;

private:
    // The palette made from a publication's record, and the colours it was made from.
    std::unique_ptr<QRVPalette> m_Palette;
    std::vector<uint32_t> m_PaletteColours;
    bool m_PaletteIsDefault = false;

    // Releases the page the view shows and cancels the queued actions of that view and page.
    void ReleaseShownPage(QRVPageView& view);
    QRVPlayerView* FindPlayerView(const QRVObjectCode& viewCode) const;
    // The page a goto's code means in the view; null when there is none.
    QRVPage* ResolveGotoPage(QRVPlayerView* view, const QRVObjectCode& code);
    // The page, or the password-failure page, when the chapter may not be entered; null for neither.
    QRVPage* CheckAccess(QRVPage* page, const QRVObjectCode& requested);
    QRVPlayerView* ChooseChapterView(QRVPage& page, const QRVObjectCode& arisingViewCode, bool& created);
    void PostGotoRetry(const QRVPlayerView& view, QRVPage& page, bool fromHistory);
    bool TakeHistoryRetry(const QRVObjectCode& viewCode, const QRVObjectCode& pageCode);
    // Releases the view's page, cancels its actions and deletes the view.
    void TakeDownView(size_t index);
    // Delivers a popped entry when it has no condition or its condition holds.
    void DeliverQueuedEntry(QRVEventQ::Entry& entry);
    void PostQuitAfterExitDelay(uint32_t exitDelaySeconds);
};
