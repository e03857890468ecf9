// The application's services, reached by every part of the program through one global pointer.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

class QRVActionReceiver;
class QRVCompiledFileOpener;
class QRVEventCondition;
class QRVObjectAction;
class QRVPalette;
struct QRVBookmarkDialogRequest;
class QRVPlayerFileManager;
class QRVPlayerFXManager;
class QRVPageManager;
class QRVPlayerPublication;
class QRVReceiverRegistry;
class QRVResourceManager;
class QRVScoreManager;
class QRVSoundManager;
class QRVUpdateController;
class QRVVariableList;
struct QRVObjectCode;

// A manager that does not exist (yet, or in this run) is answered as null.
class QRVApp {
public:
    virtual ~QRVApp() = default;

    virtual QRVResourceManager* GetResourceManager() = 0;
    virtual QRVSoundManager* GetSoundManager() = 0;
    // Receivers register and unregister themselves here.
    virtual QRVReceiverRegistry* GetReceiverRegistry() = 0;
    virtual QRVPlayerFXManager* GetEffectManager() = 0;
    virtual QRVCompiledFileOpener* GetCompiledFileOpener() = 0;
    virtual QRVPlayerFileManager* GetFileManager() = 0;
    virtual QRVPageManager* GetPageManager() = 0;
    virtual QRVUpdateController* GetUpdateController() = 0;
    // The variable list that the score manager keeps.
    virtual QRVVariableList* GetVariableList() = 0;
    virtual QRVScoreManager* GetScoreManager() = 0;
    virtual HINSTANCE GetInstanceHandle() = 0;
    // Multimedia time of the last tick; the time stamp of least-recently-used bookkeeping.
    virtual DWORD GetLastTickTime() = 0;
    // The receiver of an action addressed by these three codes; null when there is none.
    virtual QRVActionReceiver* FindReceiver(const QRVObjectCode& target, const QRVObjectCode& viewCode,
                                            const QRVObjectCode& pageCode) = 0;
    // Shows nothing; answers 1.
    virtual int ReportErrorText(const char* text, int32_t number) = 0;
    virtual void ReportMissingPage(const QRVObjectCode& pageCode) = 0;
    virtual void NoOperation() = 0;
    // Throw a new QRVMidiErrorException or QRVWaveErrorException by pointer.
    virtual void ThrowMidiError(uint32_t code) = 0;
    virtual void ThrowWaveError(uint32_t code) = 0;
    // Timer, drawing and resource failures are reported here and the work goes on.
    virtual void ReportError(int32_t code) = 0;
    virtual void ReportResourceError(int32_t code) = 0;
    // Asked once per run; the answer is kept.
    virtual bool ConfirmInternetConnection() = 0;
    // Queues the action (and the condition it waits on, or null); the queue owns both from here on.
    virtual void PostDelayedAction(DWORD delayMs, QRVObjectAction* action, QRVEventCondition* condition) = 0;
    // Takes back the queued actions of one code addressed to the target in that view and page.
    virtual void CancelDelayedActions(const QRVObjectCode& target, const QRVObjectCode& viewCode,
                                      const QRVObjectCode& pageCode, uint32_t actionCode) = 0;
    // Routes the action to its receiver now; no exception of the receiver passes on.
    virtual void DeliverAction(QRVObjectAction& action) = 0;
    // Routes a copy to every object of every shown page; answers whether any took it.
    virtual int BroadcastAction(QRVObjectAction& action) = 0;
    // Null before the publication is loaded.
    virtual QRVPlayerPublication* GetPublication() = 0;
    // The publication's palette; null without a publication.
    virtual QRVPalette* GetPalette() = 0;
    // Whether the mouse stayed still over every view since the last asking.
    virtual bool AreViewsIdle() = 0;
    // Opens the search window of the search library; true when it is open or there is nothing to search.
    virtual bool LaunchSearcher() = 0;
    // Runs the bookmarks dialog over the request's copy of the list, which only OK changes; answers 1.
    virtual int ShowBookmarksDialog(QRVBookmarkDialogRequest& request) = 0;
    // Non-zero: the views show the publication's busy cursor.
    virtual void SetCursorMode(int mode) = 0;
    virtual int GetCursorMode() = 0;
    virtual DWORD GetPlayerVersion() = 0;
    // Non-zero when the processor's packed-integer instructions were found at start-up.
    virtual int GetMmxFlag() const = 0;
};

// Set while the application object exists.
extern QRVApp* g_pQRVApp;
