// The core of the application object: the service interface, the player's own actions and the views.
#pragma once

#include "player/QRVApp.h"
#include "player/QRVTimerTickReceiver.h"
#include "qrvfile/QRVObjectCode.h"

class QRVPlayer : public QRVTimerTickReceiver, public QRVApp {
public:
    QRVPlayer();
    ~QRVPlayer() override;
    QRVPlayer(const QRVPlayer&) = delete;
    QRVPlayer& operator=(const QRVPlayer&) = delete;

    DWORD GetLastTickTime() override { return m_LastTickTime; }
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
    int m_MmxFlag = 0;
    DWORD m_LastTickTime = 0;
};
