#include "media/QRVCDAudioPlayer.h"

#include "interfaces/QRVApp.h"
#include "media/QRVPlayerWindow.h"
#include "media/QRVSoundManager.h"

namespace {

QRVSoundManager* SoundManager() {
    return g_pQRVApp ? g_pQRVApp->GetSoundManager() : nullptr;
}

uint32_t TrackOf(uint32_t tmsf) {
    return tmsf & 0xFF;
}

// Minutes, seconds and frames of an MSF value (or of a TMSF value shifted by a byte), in the player's ms.
int64_t MsfToMs(uint32_t msf) {
    const int64_t minutes = msf & 0xFF, seconds = (msf >> 8) & 0xFF, frames = (msf >> 16) & 0xFF;
    return (minutes * 60 + seconds) * 1000 + frames * QRVCDAudioPlayer::kFrameMs;
}

} // namespace

QRVCDAudioPlayer::QRVCDAudioPlayer() {
    m_window = CreatePlayerWindow(
        kWindowClass, &PlayerWindowProc<QRVCDAudioPlayer, MM_MCINOTIFY, &QRVCDAudioPlayer::OnNotify>, 4,
        this);
}

QRVCDAudioPlayer::~QRVCDAudioPlayer() {
    try {
        if (IsOpen())
            Stop();
    } catch (...) {
    }
    DestroyPlayerWindow(m_window);
}

bool QRVCDAudioPlayer::Status(DWORD item, DWORD track, DWORD_PTR& answer, bool withTrack) {
    MCI_STATUS_PARMS status{};
    status.dwItem = item;
    status.dwTrack = track;
    const DWORD_PTR flags = MCI_STATUS_ITEM | (withTrack ? MCI_TRACK : 0);
    if (mciSendCommandA(m_deviceId, MCI_STATUS, flags, reinterpret_cast<DWORD_PTR>(&status)) != 0)
        return false;
    answer = status.dwReturn;
    return true;
}

void QRVCDAudioPlayer::CloseDevice() {
    if (m_deviceId != kNoDevice)
        mciSendCommandA(m_deviceId, MCI_CLOSE, 0, 0);
    m_deviceId = kNoDevice;
}

bool QRVCDAudioPlayer::Play(int32_t loops, uint32_t from, uint32_t to) {
    if (IsOpen())
        Stop();
    // Notices of an earlier play are handled now, while no device is open, and so do nothing.
    MSG msg;
    while (m_window && PeekMessageA(&msg, m_window, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    MCI_OPEN_PARMSA open{};
    open.lpstrDeviceType = "cdaudio";
    if (mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE, reinterpret_cast<DWORD_PTR>(&open)) != 0)
        return false;
    m_deviceId = open.wDeviceID;
    if (to == kNoPosition && TrackOf(from) != 0) {
        // A range that names only its first track plays that track.
        DWORD_PTR tracks = 0;
        if (!Status(MCI_STATUS_NUMBER_OF_TRACKS, 0, tracks, false)) {
            CloseDevice();
            return false;
        }
        if (TrackOf(from) < tracks)
            to = TrackOf(from) + 1;
    }
    m_loops = loops;
    m_from = from;
    m_to = to;
    if (!ComputeDuration(from, to))
        m_duration = 0;
    m_duration = loops == -1 ? -1 : m_duration * (loops + 1);
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_TMSF;
    if (mciSendCommandA(m_deviceId, MCI_SET, MCI_SET_TIME_FORMAT, reinterpret_cast<DWORD_PTR>(&set)) != 0) {
        CloseDevice();
        return false;
    }
    if (QRVSoundManager* manager = SoundManager())
        manager->NotifyCDAudioStarted();
    m_startedReported = true;
    if (!SendPlay()) {
        // The started notice went out: its ended one follows, and no device stays open.
        Stop();
        return false;
    }
    return true;
}

bool QRVCDAudioPlayer::SendPlay() {
    MCI_PLAY_PARMS play{};
    play.dwCallback = static_cast<DWORD_PTR>(m_window.id);
    // Every pass names its start (track 1 for a range from 0), so that a replay does not go on from where
    // the last pass ended.
    DWORD_PTR flags = MCI_NOTIFY | MCI_FROM;
    play.dwFrom = m_from != 0 ? m_from : 1;
    if (m_to != kNoPosition && TrackOf(m_to) != kEndOfDiscTrack) {
        flags |= MCI_TO;
        play.dwTo = m_to;
    }
    return mciSendCommandA(m_deviceId, MCI_PLAY, flags, reinterpret_cast<DWORD_PTR>(&play)) == 0;
}

bool QRVCDAudioPlayer::ComputeDuration(uint32_t from, uint32_t to) {
    if (from == 0)
        from = 1;
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_MSF;
    DWORD_PTR tracks = 0;
    if (mciSendCommandA(m_deviceId, MCI_SET, MCI_SET_TIME_FORMAT, reinterpret_cast<DWORD_PTR>(&set)) != 0 ||
        !Status(MCI_STATUS_NUMBER_OF_TRACKS, 0, tracks, false))
        return false;
    DWORD_PTR fromTrackStart = 0;
    if (!Status(MCI_STATUS_POSITION, TrackOf(from), fromTrackStart, true))
        return false;
    const int64_t start = MsfToMs(static_cast<uint32_t>(fromTrackStart)) + MsfToMs(from >> 8);
    int64_t end = 0;
    if (to == kNoPosition || TrackOf(to) > tracks) {
        // The end of the disc: the last track's start and its length.
        DWORD_PTR lastStart = 0, lastLength = 0;
        if (!Status(MCI_STATUS_POSITION, static_cast<DWORD>(tracks), lastStart, true) ||
            !Status(MCI_STATUS_LENGTH, static_cast<DWORD>(tracks), lastLength, true))
            return false;
        end = MsfToMs(static_cast<uint32_t>(lastStart)) + MsfToMs(static_cast<uint32_t>(lastLength));
    } else {
        DWORD_PTR toTrackStart = 0;
        if (!Status(MCI_STATUS_POSITION, TrackOf(to), toTrackStart, true))
            return false;
        end = MsfToMs(static_cast<uint32_t>(toTrackStart)) + MsfToMs(to >> 8);
    }
    m_duration = static_cast<int32_t>(end - start);
    return true;
}

void QRVCDAudioPlayer::Stop() {
    if (!IsOpen())
        return;
    // Each step is tried; the device is closed and the play has ended whatever they answer.
    mciSendCommandA(m_deviceId, MCI_PAUSE, MCI_WAIT, 0);
    mciSendCommandA(m_deviceId, MCI_STOP, MCI_WAIT, 0);
    mciSendCommandA(m_deviceId, MCI_CLOSE, MCI_WAIT, 0);
    m_deviceId = kNoDevice;
    if (m_startedReported) {
        m_startedReported = false;
        if (QRVSoundManager* manager = SoundManager())
            manager->NotifyCDAudioEnded();
    }
}

void QRVCDAudioPlayer::OnNotify() {
    if (!IsOpen())
        return;
    if (m_loops != -1 && m_loops <= 0) {
        Stop();
        return;
    }
    if (!SendPlay())
        Stop();
    if (m_loops != -1)
        --m_loops;
}
