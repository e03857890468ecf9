/*
 * Plays a MIDI file through an MCI sequencer device. OpenFile readies the device and reads its
 * length, then Play starts a pass. The notice MCI posts when a pass ends comes through a hidden
 * window to OnNotify, which replays while m_loops allows and otherwise stops. m_isPlaying decides
 * whether a notice still counts, and the sound manager hears of each start and end that Play and
 * Stop report.
 */
#include "media/QRVMidiPlayer.h"

#include "interfaces/QRVApp.h"
#include "media/QRVPlayerWindow.h"
#include "media/QRVSoundManager.h"

namespace {

QRVSoundManager* SoundManager() {
    return g_pQRVApp ? g_pQRVApp->GetSoundManager() : nullptr;
}

} // namespace

QRVMidiPlayer::QRVMidiPlayer() {
    m_deviceCount = midiOutGetNumDevs();
    // A mapper that cannot be queried counts as no device at all, and then no window is made.
    if (m_deviceCount != 0 && midiOutGetDevCapsA(MIDI_MAPPER, &m_caps, sizeof(m_caps)) != MMSYSERR_NOERROR)
        m_deviceCount = 0;
    if (m_deviceCount != 0)
        m_window = CreatePlayerWindow(
            kWindowClass, &PlayerWindowProc<QRVMidiPlayer, MM_MCINOTIFY, &QRVMidiPlayer::OnNotify>, 4, this);
}

QRVMidiPlayer::~QRVMidiPlayer() {
    // The window goes first, so that closing the device cannot bring a notice back into this
    // object.
    DestroyPlayerWindow(m_window);
    if (m_deviceId != 0) {
        m_isPlaying = 0;
        mciSendCommandA(m_deviceId, MCI_CLOSE, MCI_WAIT, 0);
        m_deviceId = 0;
    }
}

bool QRVMidiPlayer::OpenFile(const KXString& path) {
    m_path = path;
    return OpenDevice(path);
}

bool QRVMidiPlayer::OpenDevice(const KXString& path) {
    if (m_isPlaying || m_deviceId != 0)
        CloseDevice();
    MCI_OPEN_PARMSA open{};
    open.lpstrDeviceType = "sequencer";
    open.lpstrElementName = path.GetBuffer();
    if (mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)) !=
        0)
        return false;
    m_deviceId = open.wDeviceID;
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    MCI_STATUS_PARMS port{};
    port.dwItem = MCI_SEQ_STATUS_PORT;
    MCI_STATUS_PARMS length{};
    length.dwItem = MCI_STATUS_LENGTH;
    length.dwTrack = 1;
    // The order matters: the length comes back in the time format in force, so milliseconds are
    // set first. The port query only has to succeed; its answer is not read.
    if (mciSendCommandA(m_deviceId, MCI_SET, MCI_SET_TIME_FORMAT, reinterpret_cast<DWORD_PTR>(&set)) != 0 ||
        mciSendCommandA(m_deviceId, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&port)) != 0 ||
        mciSendCommandA(m_deviceId, MCI_STATUS, MCI_STATUS_ITEM | MCI_TRACK,
                        reinterpret_cast<DWORD_PTR>(&length)) != 0) {
        CloseDevice();
        return false;
    }
    m_duration = static_cast<int32_t>(length.dwReturn);
    return true;
}

bool QRVMidiPlayer::SendPlay(bool withFrom, uint32_t from, uint32_t to) {
    MCI_PLAY_PARMS play{};
    play.dwCallback = static_cast<DWORD_PTR>(m_window.id);
    DWORD_PTR flags = MCI_NOTIFY;
    // Without MCI_FROM the device plays on from its current position. Play leaves it out for a
    // start of 0, but a replay must name it because the last pass ended elsewhere.
    if (withFrom) {
        flags |= MCI_FROM;
        play.dwFrom = from;
    }
    if (to != 0xFFFFFFFFu) {
        flags |= MCI_TO;
        play.dwTo = to;
    }
    return mciSendCommandA(m_deviceId, MCI_PLAY, flags, reinterpret_cast<DWORD_PTR>(&play)) == 0;
}

void QRVMidiPlayer::ReportEnded() {
    if (QRVSoundManager* manager = SoundManager())
        manager->NotifyMidiEnded();
}

bool QRVMidiPlayer::Play(int32_t loops, uint32_t from, uint32_t to) {
    // With no loops left and m_isPlaying cleared, the old notices that Stop dispatches do nothing
    // in OnNotify.
    m_loops = 0;
    Stop();
    if (QRVSoundManager* manager = SoundManager())
        manager->NotifyMidiStarted();
    m_loops = loops;
    m_from = from;
    m_to = to;
    if (m_deviceId == 0 || !SendPlay(from != 0, from, to)) {
        CloseDevice();
        // The started notice went out: its ended one follows, so that the object's triggers pair up.
        ReportEnded();
        return false;
    }
    m_isPlaying = 1;
    if (to != 0xFFFFFFFFu)
        m_duration = static_cast<int32_t>(to - from);
    else if (from != 0)
        m_duration -= static_cast<int32_t>(from);
    // loops counts the replays after the first pass: 1000 to 5000 with 2 loops is 4000 * 3 = 12000
    // ms. Endless play gives -1.
    m_duration = loops == -1 ? -1 : m_duration * (loops + 1);
    return true;
}

void QRVMidiPlayer::Stop() {
    if (!m_isPlaying)
        return;
    // Cleared before the stop command and the message loop, so that a notice handled meanwhile
    // neither replays nor stops again.
    m_isPlaying = 0;
    if (mciSendCommandA(m_deviceId, MCI_STOP, 0, 0) != 0)
        CloseDevice(); // a device that cannot stop is closed; the play has ended all the same
    ReportEnded();
    MSG msg;
    // Empties the window's queue; a notice left there would be taken for the end of a pass in the
    // next play.
    while (m_window && PeekMessageA(&msg, m_window, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void QRVMidiPlayer::OnNotify() {
    // With m_loops at 2, two notices each start a replay and the third, finding 0, stops: three
    // passes in all.
    if (m_loops == -1 || m_loops > 0) {
        if (m_isPlaying && !SendPlay(true, m_from, m_to)) {
            mciSendCommandA(m_deviceId, MCI_CLOSE, 0, 0);
            m_deviceId = 0;
            // m_isPlaying is still set here, so Stop goes through and reports the end although the
            // device is already closed.
            Stop();
        }
        if (m_loops != -1)
            --m_loops;
        return;
    }
    if (m_isPlaying)
        Stop();
}

// Harmless when nothing is open. It reports no end itself; Play and Stop do that after calling it.
void QRVMidiPlayer::CloseDevice() {
    m_isPlaying = 0;
    if (m_deviceId != 0)
        mciSendCommandA(m_deviceId, MCI_CLOSE, MCI_WAIT, 0);
    m_deviceId = 0;
}
