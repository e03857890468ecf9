// The CD-audio channel's player: an MCI "cdaudio" device over a range of tracks given as packed
// track/minute/second/frame positions, opened for each play and closed when it ends, replays on its
// notices through a hidden window, started and ended reported to the sound manager.
#pragma once

#include "platform/WinMM.h"
#include "platform/WinUser.h"

#include <cstdint>

class QRVCDAudioPlayer {
public:
    static constexpr const char* kWindowClass = "CD_PLAYER";
    static constexpr MCIDEVICEID kNoDevice = static_cast<MCIDEVICEID>(-1);
    static constexpr uint32_t kNoPosition = 0xFFFFFFFFu;
    // A track byte of 99 in an end position: to the end of the disc.
    static constexpr uint32_t kEndOfDiscTrack = 99;
    // The player counts a frame as 13 ms.
    static constexpr uint32_t kFrameMs = 13;

    QRVCDAudioPlayer();
    ~QRVCDAudioPlayer();
    QRVCDAudioPlayer(const QRVCDAudioPlayer&) = delete;
    QRVCDAudioPlayer& operator=(const QRVCDAudioPlayer&) = delete;

    // False when the play could not start.
    bool Play(int32_t loops, uint32_t from, uint32_t to);
    void Stop();
    int32_t GetDuration() const { return m_duration; }
    bool ComputeDuration(uint32_t from, uint32_t to);
    void OnNotify();
    bool IsOpen() const { return m_deviceId != kNoDevice; }

private:
    bool SendPlay();
    void CloseDevice();
    bool Status(DWORD item, DWORD track, DWORD_PTR& answer, bool withTrack);

    MCIDEVICEID m_deviceId = kNoDevice;
    HWND m_window;
    uint32_t m_from = 0;
    uint32_t m_to = kNoPosition;
    int32_t m_loops = 0;
    int32_t m_duration = 0;
    bool m_startedReported = false; // an ended notice only ever follows a started one
};
