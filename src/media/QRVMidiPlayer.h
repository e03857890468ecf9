// The MIDI channel's player: an MCI "sequencer" device over a MIDI file, times in milliseconds, replays
// on its notices through a hidden window, started and ended reported to the sound manager.
#pragma once

#include "foundation/KXString.h"
#include "platform/WinMM.h"
#include "platform/WinUser.h"

#include <cstdint>

class QRVMidiPlayer {
public:
    static constexpr const char* kWindowClass = "QRVMIDI";

    QRVMidiPlayer();
    ~QRVMidiPlayer();
    QRVMidiPlayer(const QRVMidiPlayer&) = delete;
    QRVMidiPlayer& operator=(const QRVMidiPlayer&) = delete;

    bool OpenFile(const KXString& path);
    bool Play(int32_t loops, uint32_t from, uint32_t to);
    void Stop();
    void Close() { CloseDevice(); }
    int32_t GetDuration() const { return m_duration; }
    void OnNotify();
    bool IsOpen() const { return m_deviceId != 0; }
    bool IsPlaying() const { return m_isPlaying != 0; }

private:
    bool OpenDevice(const KXString& path);
    void CloseDevice();
    bool SendPlay(bool withFrom, uint32_t from, uint32_t to);
    void ReportEnded();

    MCIDEVICEID m_deviceId = 0;
    uint8_t m_isPlaying = 0;
    MIDIOUTCAPSA m_caps{};
    uint32_t m_deviceCount = 0;
    int32_t m_loops = 0;
    uint32_t m_from = 0;
    uint32_t m_to = 0xFFFFFFFFu;
    HWND m_window;
    int32_t m_duration = 0;
    KXString m_path;
};
