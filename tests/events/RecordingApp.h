// Test helper: an application that keeps every posted action and condition and owns the variables.
#pragma once

#include "events/QRVEventCondition.h"
#include "events/QRVObjectAction.h"
#include "interfaces/QRVApp.h"
#include "model/QRVVariableList.h"

#include <memory>
#include <vector>

// Creating one makes it the application that g_pQRVApp points to, so tested code that goes through
// the global reaches it. Only one may live at a time: the destructor of any of them sets the
// global to null, even if a later one has put itself there.
class RecordingApp : public QRVApp {
public:
    // Owns its action and condition, and can therefore be moved but not copied.
    struct Posted {
        DWORD delay;
        std::unique_ptr<QRVObjectAction> action;
        std::unique_ptr<QRVEventCondition> condition;
    };

    RecordingApp() { g_pQRVApp = this; }
    // Runs before the members are destroyed, so the global is already null while the variables and
    // then the posted entries go.
    ~RecordingApp() override { g_pQRVApp = nullptr; }

    // Takes ownership of both pointers, which must come from new and must not be deleted by the
    // caller. Nothing is delivered and no time passes; the delay is only kept for the test to
    // read. A null condition is stored as an empty pointer.
    void PostDelayedAction(DWORD delayMs, QRVObjectAction* action, QRVEventCondition* condition) override {
        m_posted.push_back(Posted{delayMs, std::unique_ptr<QRVObjectAction>(action),
                                  std::unique_ptr<QRVEventCondition>(condition)});
    }
    // Recorded entries stay, so m_posted shows what was posted even if it was cancelled
    // afterwards.
    void CancelDelayedActions(const QRVObjectCode&, const QRVObjectCode&, const QRVObjectCode&,
                              uint32_t) override {}
    QRVVariableList* GetVariableList() override { return &m_variables; }
    // Creates the variable on its first use, so a test can set up names in any order.
    void Set(const char* name, const char* value) { m_variables.FindOrCreate(name)->SetText(value); }

    // The services below answer null, so only code that does without them can be tested with this
    // helper.
    QRVResourceManager* GetResourceManager() override { return nullptr; }
    QRVSoundManager* GetSoundManager() override { return nullptr; }
    QRVReceiverRegistry* GetReceiverRegistry() override { return nullptr; }
    QRVPlayerFXManager* GetEffectManager() override { return nullptr; }
    QRVCompiledFileOpener* GetCompiledFileOpener() override { return nullptr; }
    QRVPlayerFileManager* GetFileManager() override { return nullptr; }
    QRVPageManager* GetPageManager() override { return nullptr; }
    QRVUpdateController* GetUpdateController() override { return nullptr; }
    QRVScoreManager* GetScoreManager() override { return nullptr; }
    HINSTANCE GetInstanceHandle() override { return HINSTANCE{}; }
    DWORD GetLastTickTime() override { return 0; }
    QRVActionReceiver* FindReceiver(const QRVObjectCode&, const QRVObjectCode&,
                                    const QRVObjectCode&) override {
        return nullptr;
    }
    int ReportErrorText(const char*, int32_t) override { return 1; }
    void ReportMissingPage(const QRVObjectCode&) override {}
    void NoOperation() override {}
    void ThrowMidiError(uint32_t) override {}
    void ThrowWaveError(uint32_t) override {}
    void ReportError(int32_t) override {}
    void ReportResourceError(int32_t) override {}
    bool ConfirmInternetConnection() override { return false; }
    // Drops the action: a test finds an action in m_posted only if it came through
    // PostDelayedAction.
    void DeliverAction(QRVObjectAction&) override {}
    int BroadcastAction(QRVObjectAction&) override { return 0; }
    QRVPlayerPublication* GetPublication() override { return nullptr; }
    QRVPalette* GetPalette() override { return nullptr; }
    bool AreViewsIdle() override { return true; }
    bool LaunchSearcher() override { return true; }
    int ShowBookmarksDialog(QRVBookmarkDialogRequest&) override { return 0; }
    void SetCursorMode(int) override {}
    int GetCursorMode() override { return 0; }
    // A constant, so code that depends on it takes the same path in each run.
    DWORD GetPlayerVersion() override { return 0x40000; }
    int GetMmxFlag() const override { return 0; }

    // In the order of posting, not of the delays.
    std::vector<Posted> m_posted;
    QRVVariableList m_variables;
};
