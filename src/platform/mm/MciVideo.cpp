/*
 * Plays AVI, film and FLIC files as MCI devices: Open turns a path into a frame source, from which
 * Command, ShowAt and Play draw. Play ends the run before it, starts the wave-out sound and enters
 * DrawDue, which derives the frame from the mixer clock, draws it and schedules itself again until
 * the end position. Positions travel in ms and become frame numbers just before drawing.
 * m_shownFrame keeps the last decoded frame, so that window, destination and update commands can
 * repaint it. The animation maker must be registered before a FLIC file is opened.
 */
#include "platform/mm/MciVideo.h"

#include "platform/WinBase.h"
#include "platform/WinUser.h"
#include "platform/mm/AudioMix.h"
#include "platform/mm/AviSource.h"
#include "platform/mm/FilmSource.h"
#include "platform/winsys/WindowSystem.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// Returned by reference, so SetMciAnimationMaker writes the same slot that Open reads; null until
// a maker is registered.
KMciAnimationMaker& AnimationMaker() {
    static KMciAnimationMaker maker = nullptr;
    return maker;
}

// The largest FLIC file the animation device reads into memory.
constexpr DWORD kMaxAnimationBytes = 256u << 20;

// Ignores case, so "A.AVI" matches ".avi". The length test keeps the pointer from starting before
// a path shorter than the extension.
bool EndsWith(const char* path, const char* extension) {
    const size_t length = std::strlen(path);
    const size_t tail = std::strlen(extension);
    return length >= tail && strcasecmp(path + length - tail, extension) == 0;
}

} // namespace

// A short read counts as failure. `bytes` may already be resized by then, so its contents mean
// something only when this returns true.
bool ReadMciElement(const char* path, DWORD limit, std::vector<uint8_t>& bytes) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, HANDLE());
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const DWORD size = GetFileSize(file, nullptr);
    bool read = size != INVALID_FILE_SIZE && size <= limit;
    if (read) {
        bytes.resize(size);
        DWORD got = 0;
        read = ReadFile(file, bytes.data(), size, &got, nullptr) && got == size;
    }
    CloseHandle(file);
    return read;
}

namespace {

bool IsReadableFile(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, HANDLE());
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

} // namespace

void SetMciAnimationMaker(KMciAnimationMaker maker) {
    AnimationMaker() = maker;
}

// Goes by the name alone and does not open the file. Null or an unknown extension gives None,
// which Open answers with MCIERR_INVALID_FILE.
KMciVideoKind MciVideoKindOfFile(const char* path) {
    if (!path)
        return KMciVideoKind::None;
    if (EndsWith(path, ".avi"))
        return KMciVideoKind::Avi;
    if (EndsWith(path, ".mpg") || EndsWith(path, ".mpeg") || EndsWith(path, ".mov"))
        return KMciVideoKind::Film;
    if (EndsWith(path, ".flc") || EndsWith(path, ".fli"))
        return KMciVideoKind::Animation;
    return KMciVideoKind::None;
}

KMciVideoKind MciVideoKindOfType(const char* type) {
    if (!type)
        return KMciVideoKind::None;
    if (strcasecmp(type, "avivideo") == 0)
        return KMciVideoKind::Avi;
    if (strcasecmp(type, "mpegvideo") == 0)
        return KMciVideoKind::Film;
    if (strcasecmp(type, "animation") == 0)
        return KMciVideoKind::Animation;
    return KMciVideoKind::None;
}

std::unique_ptr<KMciVideo> KMciVideo::Open(KMciVideoKind kind, const char* path, HWND parent,
                                           MCIERROR& error) {
    error = 0;
    // Tested before any source is made, so that a missing file is told apart from one that opens
    // but cannot be decoded.
    if (!path || !IsReadableFile(path)) {
        error = MCIERR_FILE_NOT_FOUND;
        return nullptr;
    }
    std::unique_ptr<KMciVideo> video(new KMciVideo());
    video->m_kind = kind;
    switch (kind) {
    case KMciVideoKind::Avi:
        video->m_source = OpenAviSource(path);
        break;
    case KMciVideoKind::Film:
        video->m_source = OpenFilmSource(path);
        break;
    case KMciVideoKind::Animation: {
        std::vector<uint8_t> bytes;
        if (AnimationMaker() && ReadMciElement(path, kMaxAnimationBytes, bytes))
            video->m_source = AnimationMaker()(std::move(bytes));
        // Only an animation takes the parent at once; the other kinds have no window until
        // MCI_WINDOW gives one.
        video->m_window = parent;
        break;
    }
    case KMciVideoKind::None:
        break;
    }
    // Past this point m_source is never null, which the other methods rely on without testing it.
    if (!video->m_source) {
        error = MCIERR_INVALID_FILE;
        return nullptr;
    }
    return video;
}

// The scheduled event holds a bare `this`, so it must be cancelled before the object goes; the
// wave device must let go of m_sound before that buffer is freed.
KMciVideo::~KMciVideo() {
    CancelFrameEvent();
    StopSound();
}

double KMciVideo::LengthMs() const {
    return double(m_source->FrameCount()) * m_source->FrameTime() / 1000.0;
}

// A frame's start rounded up to the next whole ms, so that the ms come back as the same frame (frame 3 of
// 15 a second begins at 199.998 ms: 199 would be frame 2).
DWORD KMciVideo::FramesToMs(DWORD frames) const {
    // The product is taken in 64 bits, and the result is capped at 0xFFFFFFFE instead of wrapping.
    return static_cast<DWORD>(
        std::min<uint64_t>((uint64_t(frames) * m_source->FrameTime() + 999) / 1000, 0xFFFFFFFEu));
}

// Rounds down, so each ms inside a frame gives that frame: at 66666 microseconds a frame, 200 ms
// gives 3 and 199 ms gives 2.
DWORD KMciVideo::MsToFrames(DWORD ms) const {
    return static_cast<DWORD>(uint64_t(ms) * 1000 / m_source->FrameTime());
}

RECT KMciVideo::Destination() const {
    if (m_destinationSet)
        return m_destination;
    return RECT{0, 0, m_source->Width(), m_source->Height()};
}

MCIERROR KMciVideo::Command(MCIDEVICEID, UINT message, DWORD_PTR flags, void* block) {
    if (!block)
        return MCIERR_NULL_PARAMETER_BLOCK;
    switch (message) {
    case MCI_WINDOW: {
        const auto* window = static_cast<const MCI_DGV_WINDOW_PARMSA*>(block);
        if (flags & MCI_DGV_WINDOW_HWND) {
            m_window = window->hWnd;
            // From now on Play leaves the window alone, even for an animation.
            m_windowGiven = true;
        }
        if ((flags & MCI_DGV_WINDOW_STATE) && m_window)
            ShowWindow(m_window, static_cast<int>(window->nCmdShow));
        // 0xFFFFFFFF means that no frame has been drawn yet, so there is nothing to repaint.
        if (m_shownFrame != 0xFFFFFFFFu)
            DrawFrame(m_shownFrame);
        return 0;
    }
    case MCI_WHERE: {
        auto* where = static_cast<MCI_DGV_RECT_PARMS*>(block);
        if (flags & MCI_DGV_WHERE_SOURCE)
            where->rc = RECT{0, 0, m_source->Width(), m_source->Height()};
        else if (flags & MCI_DGV_WHERE_DESTINATION)
            where->rc = Destination();
        else
            return MCIERR_MISSING_PARAMETER;
        return 0;
    }
    case MCI_PUT: {
        const auto* put = static_cast<const MCI_DGV_RECT_PARMS*>(block);
        if (flags & MCI_DGV_PUT_DESTINATION) {
            m_destination = put->rc;
            m_destinationSet = true;
            if (m_shownFrame != 0xFFFFFFFFu)
                DrawFrame(m_shownFrame);
        } else if (!(flags & MCI_DGV_PUT_SOURCE)) {
            return MCIERR_MISSING_PARAMETER;
        }
        return 0;
    }
    case MCI_UPDATE: {
        const auto* update = static_cast<const MCI_DGV_UPDATE_PARMS*>(block);
        // With a device context given, the repaint works even when the device has no window.
        if (m_shownFrame != 0xFFFFFFFFu)
            DrawFrame(m_shownFrame, (flags & MCI_DGV_UPDATE_HDC) ? update->hDC : HDC());
        return 0;
    }
    case MCI_SETVIDEO: {
        const auto* set = static_cast<const MCI_DGV_SETVIDEO_PARMSA*>(block);
        if (!(flags & MCI_DGV_SETVIDEO_ITEM) || set->dwItem != MCI_DGV_SETVIDEO_PALHANDLE ||
            !(flags & MCI_DGV_SETVIDEO_VALUE))
            return MCIERR_UNSUPPORTED_FUNCTION;
        m_palette = HPALETTE(set->dwValue);
        return 0;
    }
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

void KMciVideo::DrawFrame(uint32_t frame, HDC given) {
    if (!given && (!m_window || !IsWindow(m_window)))
        return;
    const BITMAPINFO* info = nullptr;
    const void* bits = nullptr;
    if (!m_source->Frame(frame, info, bits))
        return;
    // Recorded only after the frame decodes, so a failed frame leaves the earlier one for
    // repaints.
    m_shownFrame = frame;
    const RECT dest = Destination();
    HDC dc = given ? given : GetDC(m_window);
    if (!dc)
        return;
    // A palette handed to the device is drawn through on a palette screen only.
    HPALETTE previous = HPALETTE();
    const bool withPalette = m_palette && GetDeviceCaps(dc, BITSPIXEL) == 8;
    if (withPalette) {
        previous = SelectPalette(dc, m_palette, FALSE);
        RealizePalette(dc);
    }
    // The destination's right and bottom serve as width and height: {10, 20, 320, 240} paints 320
    // by 240 pixels from (10, 20).
    StretchDIBits(dc, dest.left, dest.top, dest.right, dest.bottom, 0, 0, m_source->Width(),
                  m_source->Height(), bits, info, DIB_RGB_COLORS, SRCCOPY);
    if (withPalette)
        SelectPalette(dc, previous, FALSE);
    if (!given)
        ReleaseDC(m_window, dc);
}

void KMciVideo::ShowAt(DWORD atMs) {
    const uint32_t count = m_source->FrameCount();
    // The position at the very end is one frame too far: ten frames of 40 ms at 400 ms give 10,
    // held to 9.
    DrawFrame(std::min(MsToFrames(atMs), count ? count - 1 : 0));
}

void KMciVideo::CancelFrameEvent() {
    if (m_frameEvent)
        CancelClockEvent(m_frameEvent);
    m_frameEvent = 0;
}

void KMciVideo::DrawDue(MCIDEVICEID id) {
    m_frameEvent = 0;
    if (!m_playing)
        return;
    // The position comes from the clock and not from a count of events, so a late event skips
    // frames and does not fall behind. With 40 ms frames, a play from 200 and 300 ms elapsed, the
    // position is 500, frame 12; the next frame begins at 520, which is m_playStart + 320.
    const DWORD elapsed = MixNow() - m_playStart;
    const DWORD position = std::min<DWORD>(m_playTo, m_playFrom + elapsed);
    ShowAt(position);
    const uint32_t frameTime = m_source->FrameTime();
    const uint64_t next = (uint64_t(MsToFrames(position)) + 1) * frameTime / 1000;
    // No further event is armed, and the last frame drawn stays on screen.
    if (next >= m_playTo)
        return;
    const DWORD when = m_playStart + static_cast<DWORD>(next - m_playFrom);
    m_frameEvent = ScheduleClockEvent(when, [this, id] { DrawDue(id); });
}

void KMciVideo::Play(MCIDEVICEID id, DWORD fromMs, DWORD toMs, DWORD start, HWND noticeWindow) {
    // Clears the earlier run's event and wave device first, since both handles are overwritten
    // below.
    Stop(fromMs);
    if (IsAnimation() && noticeWindow && !m_windowGiven)
        m_window = noticeWindow;
    m_playing = true;
    m_playFrom = fromMs;
    m_playTo = toMs;
    m_playStart = start;
    StartSound(fromMs, toMs);
    DrawDue(id);
}

void KMciVideo::Stop(DWORD) {
    CancelFrameEvent();
    StopSound();
    m_playing = false;
}

void KMciVideo::StartSound(DWORD fromMs, DWORD toMs) {
    if (!m_soundRead) {
        // Set before the read, so a file without usable sound is not asked again at the next play.
        m_soundRead = true;
        if (!m_source->ReadSound(m_soundFormat, m_sound) || m_soundFormat.size() < sizeof(WAVEFORMATEX))
            m_sound.clear();
    }
    if (m_sound.empty())
        return;
    const auto* format = reinterpret_cast<const WAVEFORMATEX*>(m_soundFormat.data());
    if (!format->nAvgBytesPerSec || !format->nBlockAlign)
        return;
    const WORD align = format->nBlockAlign;
    // Both ends are cut down to whole sample blocks. At 176400 bytes a second and blocks of 4, 15
    // ms is byte 2646, which becomes 2644.
    const uint64_t first = uint64_t(fromMs) * format->nAvgBytesPerSec / 1000 / align * align;
    const uint64_t last =
        std::min<uint64_t>(uint64_t(toMs) * format->nAvgBytesPerSec / 1000 / align * align, m_sound.size());
    if (first >= last)
        return;
    if (waveOutOpen(&m_waveOut, WAVE_MAPPER, format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        m_waveOut = HWAVEOUT();
        return;
    }
    // The header and the sound bytes are used by wave-out while it plays, so they live in members
    // and must not move until StopSound.
    m_soundHeaders.assign(1, WAVEHDR{});
    WAVEHDR& header = m_soundHeaders[0];
    header.lpData = reinterpret_cast<LPSTR>(m_sound.data() + first);
    header.dwBufferLength = static_cast<DWORD>(last - first);
    if (waveOutPrepareHeader(m_waveOut, &header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR)
        waveOutWrite(m_waveOut, &header, sizeof(WAVEHDR));
}

void KMciVideo::StopSound() {
    if (!m_waveOut)
        return;
    // The reset comes first because a header still queued cannot be unprepared; the device is
    // closed only after that.
    waveOutReset(m_waveOut);
    for (WAVEHDR& header : m_soundHeaders)
        waveOutUnprepareHeader(m_waveOut, &header, sizeof(WAVEHDR));
    waveOutClose(m_waveOut);
    m_waveOut = HWAVEOUT();
    m_soundHeaders.clear();
}
