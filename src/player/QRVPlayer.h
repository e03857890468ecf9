// The core of the application object: the service interface, the player's own actions and the views.
#pragma once

#include "player/QRVApp.h"
#include "player/QRVReceiverRegistry.h"
#include "player/QRVTimerTickReceiver.h"
#include "player/QRVUpdateController.h"
#include "qrvfile/QRVActionReceiver.h"
#include "qrvfile/QRVObjectCode.h"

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
    QRVPlayerPageManager* GetPageManager() override { return nullptr; }
    QRVUpdateController* GetUpdateController() override { return &m_UpdateController; }
    QRVVariableList* GetVariableList() override { return nullptr; }
    QRVScoreManager* GetScoreManager() override { return nullptr; }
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

    int OnTimerTick(DWORD now) override;

    // Shows the page in its chapter's view; answers 1 when it was shown.
    virtual int GotoPage(const QRVObjectCode& pageCode);
    // The exit action (102): the exit page when the publication has one, else the quit.
    int ExitPublication();
    // The quit action (103); answers 1 when the quit message was posted.
    virtual int RequestExit() = 0;

    void UpdateAllViews();
    void DestroyAllViews();

    // Sets the MMX flag that the blending code reads; answers it.
    int DetectMmx();
    int GetMmxFlag() const { return m_MmxFlag; }

protected:
    // The receivers found by fixed codes; each answers null while its service does not exist.
    QRVActionReceiver* FindView(const QRVObjectCode&) { return nullptr; }
    QRVActionReceiver* GetSoundManagerReceiver() { return nullptr; }
    QRVActionReceiver* GetScoreManagerReceiver() { return nullptr; }
    QRVActionReceiver* GetPrinterReceiver() { return nullptr; }
    // The publication's receiver part, which passes launch and bookmark actions on.
    QRVActionReceiver* GetPublicationReceiver() { return nullptr; }

    int m_MmxFlag = 0;
    DWORD m_LastTickTime = 0;
    int m_CursorMode = 0;
    QRVUpdateController m_UpdateController;
    QRVReceiverRegistry m_ReceiverRegistry;
};
