// The video page object: a hot spot that plays a video in its rectangle, either by handing the file to an
// MCI device that draws into a child window over the object, or by decoding the frames of a video stream
// itself, clocked by the video's sound track or by the timer. Play 200, stop 201 and seek 204 drive it; it
// posts the synchronization notices 700 and 701 when it starts and stops.
#pragma once

#include "foundation/QRVRect.h"
#include "objects/QRVHotSpot.h"
#include "objects/QRVPlayerObject.h"
#include "platform/WinGdi.h"
#include "platform/WinMM.h"
#include "platform/WinUser.h"
#include "player/QRVRunView.h"
#include "player/QRVUpdateTarget.h"

#include <cstdint>
#include <memory>

class KXAVI;
class KXVideoStream;
class QRVDIB;
class QRVResourceObject;
class QRVVideoObjectAction;
class QRVWaveSource;

class QRVVideo : public QRVHotSpot, public QRVRunView::ChildWindowCallback, public QRVUpdateTarget {
public:
    static constexpr int16_t kKind = 5;

    // Properties flags.
    static constexpr uint16_t kFitMask = 0x03;
    static constexpr uint16_t kFitNative = 0, kFitTiled = 1, kFitStretched = 2, kFitCentred = 3;
    static constexpr uint16_t kKeepAspect = 0x04;
    static constexpr uint16_t kPlayWhenShown = 0x08;
    static constexpr uint16_t kUseDevice = 0x10;
    static constexpr uint16_t kColourKey = 0x20;
    static constexpr uint16_t kFrameFromElapsedTime = 0x40;
    static constexpr uint16_t kOpenWhilePlaying = 0x80;

    // Video actions.
    static constexpr uint32_t kPlayAction = 200;
    static constexpr uint32_t kStopAction = 201;
    static constexpr uint32_t kSeekAction = 204;
    static constexpr int32_t kSeekFromStart = 0, kSeekFromCurrent = 1, kSeekFromEnd = 2;

    // Codes handed to the application's error report with the file path.
    static constexpr int32_t kErrorDeviceOpen = 3;
    static constexpr int32_t kErrorDeviceSetUp = 4;

    class QRVVideoProperties : public QRVHotSpot::QRVHotSpotProperties {
    public:
        QRVVideoProperties() = default;
        QRVVideoProperties(const QRVVideoProperties& other);
        QRVVideoProperties& operator=(const QRVVideoProperties&) = delete;

        // An unnamed sub-folder whose data record holds the four fields (no sound is 0 when the record
        // ends before it), followed in the same sub-folder by the hot-spot record.
        void Read(QRVCompiledFile& file) override;
        QRVObjectProperties* Clone() const override { return new QRVVideoProperties(*this); }
        void CopyFrom(const QRVObjectProperties& other) override;

        uint16_t m_Flags = 0;
        int16_t m_Repeats = 0;
        COLORREF m_ColourKey = 0xFFFFFFFF;
        uint8_t m_NoSound = 0;

    private:
        void CopyOwnFields(const QRVVideoProperties& source);
    };

    QRVVideo(uint32_t classWord, int32_t number);
    // The media of a copy opens by itself: the copy starts closed.
    QRVVideo(const QRVVideo& other);
    ~QRVVideo() override;

    // ---- Object operations ----
    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override;
    void EnterPageInstance(QRVPageInstance& instance, bool active) override;
    void LeavePageInstance(bool active) override;
    void Start() override;
    void Show(int32_t depth) override;
    void Hide(int32_t depth) override;
    void Draw(const QRVRect& clip, QRVGraphicsContext& context) override;
    // The current frame in place of the picture while a stream is open.
    void PaintPicture(const QRVRect& clip, QRVGraphicsContext& context) override;
    void SetBounds(const QRVRect& rect) override;
    bool IsHorizontallyStretched() override { return IsStretched(); }
    bool IsVerticallyStretched() override { return IsStretched(); }
    bool CanShareSurfaceDepth(int32_t parentDepth) override;
    bool IsTransparent() const override;
    bool NeedsOwnSurface() override;
    bool HasNoPicture(bool withChildren) override;
    bool ChildrenHaveNoPicture() override;
    void UpdateFlags() override;

    // ---- Child window and clock ----
    bool OnChildWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Tick(DWORD& nextDue) override;

    // ---- Playback ----
    void Open();
    void Close();
    // Times in ms; -1 from the current frame, -1 to the end.
    void Play(int32_t from, int32_t to);
    void Stop(bool keepOpen);
    void Seek(int32_t mode, int32_t position);
    void PlaceMCIWindow();

    virtual QRVVideoProperties& GetVideoProperties();
    const QRVVideoProperties& GetVideoProperties() const {
        return const_cast<QRVVideo*>(this)->GetVideoProperties();
    }

    bool IsOpen() const { return m_isOpen != 0; }
    bool IsPlaying() const { return m_isPlaying != 0; }
    bool UsesDevice() const { return m_useDevice != 0; }
    int32_t GetCurrentFrame() const { return m_currentFrame; }
    int32_t GetFromFrame() const { return m_fromFrame; }
    int32_t GetToFrame() const { return m_toFrame; }
    int32_t GetFrameCount() const { return m_frameCount; }
    int32_t GetFrameTime() const { return m_frameTime; }
    int32_t GetRepeatsLeft() const { return m_repeatsLeft; }
    MCIDEVICEID GetDeviceId() const { return m_deviceId; }
    HWND GetChildWindow() const { return m_childWindow; }
    KXVideoStream* GetStream() const { return m_stream.get(); }
    QRVWaveSource* GetWaveSource() const { return m_waveSource.get(); }

protected:
    // Decoded open of the resource child by its resource kind; answers whether a stream was taken.
    virtual bool CreateStream(int32_t kind, QRVResourceObject& child);
    // Takes an opened stream as the video's frame source; a stream without a usable frame format is
    // deleted and the video stays closed. keyMask: the video makes its own colour-key mask.
    bool TakeStream(std::unique_ptr<KXVideoStream> stream, bool keyMask);
    // The sound track of decoded playback (owned from here on).
    void TakeWaveSource(std::unique_ptr<QRVWaveSource> source);

private:
    void OpenDevice();
    void OpenDecoded();
    bool OpenAVI(QRVResourceObject& child);
    bool OpenFlic(QRVResourceObject& child);
    bool OpenInternalVideo(QRVResourceObject& child);
    void PlayDevice(int32_t from, int32_t to);
    void PlayDecoded(int32_t from, int32_t to);
    void SeekDevice(int32_t mode, int32_t position);
    void SeekDecoded(int32_t mode, int32_t position);
    void OnPlaybackEnd();
    // A play of the device that reports its end to the child window.
    bool SendDevicePlay(bool withFrom, DWORD from, bool withTo, DWORD to);
    // The device's play is cut: its notice, when still to come, is swallowed.
    void CutDevicePlay();
    bool DecodeCurrentFrame();
    // Decodes and invalidates when the frame shown is not the current one.
    void ShowCurrentFrame();
    void InvalidateFrame();
    void ApplyColourKey();
    // Starts the sound track at the current frame's time.
    void StartSound(int32_t frame);
    // The range starts again from its first frame, or the video stops at its last.
    void EndOfRange(bool restartSound);
    // The clock of decoded playback in ms since m_fromFrame was shown.
    int64_t ClockNow();
    // The time of a number of frames in ms.
    int64_t FramesToMs(int64_t frames) const;
    int32_t MsToFrame(int64_t ms) const;
    void ReportDeviceError(int32_t code);
    // The stream, its key mask and sound track, and the lock on the resource they read.
    void ReleaseDecodedMedia();
    bool IsStretched() { return GetGraphicalProperties().m_Placement.m_DrawMode != 0; }
    bool IsScreenView() const;
    uint16_t Flags() const { return GetVideoProperties().m_Flags; }
    QRVRect FrameDestination(const QRVRect& area) const;

    MCIDEVICEID m_deviceId = 0;
    HWND m_childWindow = HWND();
    int32_t m_repeatsLeft = 0;
    int32_t m_isOpen = 0;
    int32_t m_isPlaying = 0;
    int32_t m_useDevice = 0;
    int32_t m_fromFrame = 0;
    int32_t m_toFrame = -1;
    DWORD m_lastStepTime = 0;
    int32_t m_soundStartFrame = 0;
    std::unique_ptr<KXVideoStream> m_stream;
    DWORD m_startTime = 0;
    int32_t m_currentFrame = 0;
    std::unique_ptr<QRVWaveSource> m_waveSource;
    QRVRect m_frameRect{0, 0, -1, -1};
    std::unique_ptr<QRVDIB> m_keyMask;
    int32_t m_frameCount = -1;
    int32_t m_frameTime = 0;
    HPALETTE m_palette = HPALETTE();
    uint8_t m_isFlicDevice = 0;
    // Notices of cut device plays still to come: each is swallowed when it arrives.
    uint8_t m_ignoreNextNotify = 0;
    // A notifying play of the device whose notice has not come yet.
    bool m_playNoticePending = false;
    // The frame the frame image shows; -1 when none was decoded since the open.
    int32_t m_decodedFrame = -1;
    // The resource child locked for the stream's memory image.
    QRVResourceObject* m_lockedChild = nullptr;
};

// The stored class (1,5).
using QRVPlayerVideo = QRVPlayerObject<QRVVideo, QRVVideo::QRVVideoProperties>;
