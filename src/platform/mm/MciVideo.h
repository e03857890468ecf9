// The MCI video devices: the digital-video devices of AVI files and of MPEG and QuickTime films, and the
// animation device of FLIC files. Each draws its frames with GDI into a window, scaled to its
// destination rectangle, and plays its sound to wave-out, on the device's time line.
#pragma once

#include "platform/WinGdi.h"
#include "platform/WinMM.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The frame time of a file that gives none: 15 frames a second.
constexpr uint32_t kMciDefaultFrameTime = 66666;

// The frames (and sound) of one file.
class KMciFrameSource {
public:
    virtual ~KMciFrameSource() = default;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual uint32_t FrameCount() const = 0;
    // Microseconds, never 0.
    virtual uint32_t FrameTime() const = 0;
    // The frame as a packed-DIB header with its colour table and bits, valid until the next call; false when
    // it cannot be decoded.
    virtual bool Frame(uint32_t index, const BITMAPINFO*& info, const void*& bits) = 0;
    // The whole sound track in a format wave-out plays (the format record with its extra bytes, at least
    // a WAVEFORMATEX); false without one.
    virtual bool ReadSound(std::vector<uint8_t>& format, std::vector<uint8_t>& data) {
        (void)format;
        (void)data;
        return false;
    }
};

// The animation device's frames come from the player's FLIC decoder, which registers its maker here
// before any device opens: a source over the whole file's bytes, which it keeps.
using KMciAnimationMaker = std::unique_ptr<KMciFrameSource> (*)(std::vector<uint8_t> file);
void SetMciAnimationMaker(KMciAnimationMaker maker);

// The whole file of a device's element, when it is a regular file of at most `limit` bytes.
bool ReadMciElement(const char* path, DWORD limit, std::vector<uint8_t>& bytes);

// The device kinds, chosen by the file's extension.
enum class KMciVideoKind { None, Avi, Film, Animation };
KMciVideoKind MciVideoKindOfFile(const char* path);
// The device type name that MCI_OPEN_TYPE names for a kind ("avivideo", "mpegvideo", "animation").
KMciVideoKind MciVideoKindOfType(const char* type);

class KMciVideo {
public:
    // Opens the file's frame source; null, with the MCI error, when it cannot be read or decoded.
    static std::unique_ptr<KMciVideo> Open(KMciVideoKind kind, const char* path, HWND parent,
                                           MCIERROR& error);
    ~KMciVideo();

    double LengthMs() const;
    bool IsAnimation() const { return m_kind == KMciVideoKind::Animation; }
    // Frames of the time format in ms and back.
    DWORD FramesToMs(DWORD frames) const;
    DWORD MsToFrames(DWORD ms) const;

    // MCI_WINDOW, MCI_WHERE, MCI_PUT, MCI_UPDATE, MCI_SETVIDEO.
    MCIERROR Command(MCIDEVICEID id, UINT message, DWORD_PTR flags, void* block);
    // The time line: a play from `fromMs` began at clock `start` and runs to `toMs`; a stop shows `atMs`.
    void Play(MCIDEVICEID id, DWORD fromMs, DWORD toMs, DWORD start, HWND noticeWindow);
    void Stop(DWORD atMs);
    // Shows the frame at a position (a seek, a new window or destination).
    void ShowAt(DWORD atMs);

private:
    KMciVideo() = default;
    // Into the device context given, else into the device's window.
    void DrawFrame(uint32_t frame, HDC given = HDC());
    void DrawDue(MCIDEVICEID id);
    void StartSound(DWORD fromMs, DWORD toMs);
    void StopSound();
    void CancelFrameEvent();
    RECT Destination() const;

    KMciVideoKind m_kind = KMciVideoKind::None;
    std::unique_ptr<KMciFrameSource> m_source;
    HWND m_window = HWND();
    bool m_windowGiven = false;
    RECT m_destination{0, 0, 0, 0};
    bool m_destinationSet = false;
    HPALETTE m_palette = HPALETTE();
    uint32_t m_shownFrame = 0xFFFFFFFFu;
    bool m_playing = false;
    DWORD m_playFrom = 0;
    DWORD m_playTo = 0;
    DWORD m_playStart = 0;
    uint64_t m_frameEvent = 0;
    std::vector<uint8_t> m_soundFormat;
    std::vector<uint8_t> m_sound;
    bool m_soundRead = false;
    HWAVEOUT m_waveOut = HWAVEOUT();
    std::vector<WAVEHDR> m_soundHeaders;
};
