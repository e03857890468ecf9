/*
 * Shows a video in one of two ways, chosen by the kUseDevice flag: an MCI device draws into a
 * child window, or the object decodes the frames itself. Open sets up the device, or a stream for
 * an AVI, FLIC or internal resource plus a wave source for AVI sound. In decoded playing, Tick
 * turns the clock into a frame number, decodes that frame and marks it for repainting by
 * PaintPicture. In device playing, MCI notify messages drive the repeats. m_isOpen tells whether
 * there is anything to release, and Close undoes Open on either path.
 */
#include "media/QRVVideo.h"

#include "events/QRVActionKinds.h"
#include "interfaces/QRVApp.h"
#include "media/KXAVI.h"
#include "media/KXFlic.h"
#include "media/KXVideoStream.h"
#include "media/QRVInternalVideoStream.h"
#include "media/QRVSoundManager.h"
#include "media/QRVVideoWaveSource.h"
#include "media/QRVWaveSource.h"
#include "model/QRVPageInstance.h"
#include "model/QRVPageView.h"
#include "model/QRVResourceObject.h"
#include "objects/QRVExternalResourceObject.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFileFolderGuard.h"
#include "render/QRVDIB.h"
#include "render/QRVDIBImage.h"
#include "render/QRVGraphicsContext.h"
#include "render/QRVPalette.h"
#include "resources/QRVClassRegistry.h"
#include "resources/QRVResourceManager.h"

#include <algorithm>

namespace {

const QRVClassRegistration registration(QRVGraphicalObject::kCategory, QRVVideo::kKind,
                                        QRVCreateObject<QRVPlayerVideo>);

// A key length of 0 opens the next sub-folder of the open folder, whatever its key.
constexpr uint32_t kNextSubFolder = 0;
// Starting value for a stream's frame count. Stored as a signed number it becomes -1, which the
// playing code takes as an unknown length.
constexpr uint32_t kNoFrame = 0xFFFFFFFFu;

QRVSoundManager* SoundManager() {
    return g_pQRVApp ? g_pQRVApp->GetSoundManager() : nullptr;
}

DWORD_PTR WindowCallback(HWND window) {
    return static_cast<DWORD_PTR>(window.id);
}

// MCI returns 0 for success, so callers compare the result with 0.
MCIERROR SendCommand(MCIDEVICEID device, UINT message, DWORD flags, void* parameters) {
    return mciSendCommandA(device, message, flags, reinterpret_cast<DWORD_PTR>(parameters));
}

} // namespace

// ---- Record ----

QRVVideo::QRVVideoProperties::QRVVideoProperties(const QRVVideoProperties& other)
    : QRVHotSpotProperties(other) {
    // Copies the own fields alone, because the base constructor has already copied the rest.
    CopyOwnFields(other);
}

void QRVVideo::QRVVideoProperties::Read(QRVCompiledFile& file) {
    QRVFileFolderGuard folder(file);
    // The video's fields lie in a sub-folder of their own, and they are read before the base
    // record. The guard stays in scope until the base record has been read too.
    folder.Open(QRVObjectCode::None(), kNextSubFolder, false, false, true);
    m_Flags = ReadUInt16(file);
    m_Repeats = static_cast<int16_t>(ReadUInt16(file));
    m_ColourKey = ReadUInt32(file);
    ReadOptional(m_NoSound, uint8_t(0), [&] { return ReadUInt8(file); });
    QRVHotSpotProperties::Read(file);
}

void QRVVideo::QRVVideoProperties::CopyFrom(const QRVObjectProperties& other) {
    const auto* source = dynamic_cast<const QRVVideoProperties*>(&other);
    if (!source || source == this)
        return;
    CopyOwnFields(*source);
    QRVHotSpotProperties::CopyFrom(other);
}

void QRVVideo::QRVVideoProperties::CopyOwnFields(const QRVVideoProperties& source) {
    m_Flags = source.m_Flags;
    m_Repeats = source.m_Repeats;
    m_ColourKey = source.m_ColourKey;
    m_NoSound = source.m_NoSound;
}

// ---- Life cycle ----

QRVVideo::QRVVideo(uint32_t classWord, int32_t number) : QRVHotSpot(classWord, number) {}

// Takes over only the hot-spot part. Stream, device and window stay with the original, so the copy
// has to open media of its own.
QRVVideo::QRVVideo(const QRVVideo& other)
    : QRVHotSpot(other), QRVRunView::ChildWindowCallback(), QRVUpdateTarget() {}

// A video destroyed while open gives its device, window and sound back without stopping: no notice is
// sent for an object that is going.
QRVVideo::~QRVVideo() {
    if (!m_isOpen)
        return;
    // The device is closed before the window it draws into is destroyed.
    if (m_useDevice) {
        MCI_GENERIC_PARMS close{};
        SendCommand(m_deviceId, MCI_CLOSE, MCI_WAIT, &close);
        if (QRVRunView* view = GetRunView(); view && m_childWindow)
            view->DestroyChildWindow(m_childWindow);
    }
    ReleaseDecodedMedia();
    if (m_palette)
        DeleteObject(m_palette);
}

QRVVideo::QRVVideoProperties& QRVVideo::GetVideoProperties() {
    static QRVVideoProperties defaults;
    auto* record = dynamic_cast<QRVVideoProperties*>(GetProperties());
    return record ? *record : defaults;
}

bool QRVVideo::IsScreenView() const {
    return IsViewLive();
}

bool QRVVideo::HandleAction(QRVObjectAction& action, QRVActionContext& context) {
    auto* video = dynamic_cast<QRVVideoObjectAction*>(&action);
    // An action aimed at another object goes on to the base class, even if its code is one of the
    // three below.
    if (video && action.GetTarget() == GetCode()) {
        switch (action.GetActionCode()) {
        case kPlayAction:
            Play(video->m_first, video->m_second);
            return true;
        case kStopAction:
            Stop(false);
            return true;
        case kSeekAction:
            // A seek action carries the position first and the mode second, the reverse of Seek's
            // parameters.
            Seek(video->m_second, video->m_first);
            return true;
        default:
            break;
        }
    }
    return QRVHotSpot::HandleAction(action, context);
}

void QRVVideo::EnterPageInstance(QRVPageInstance& instance, bool active) {
    m_fromFrame = 0;
    // Set before the base call, so that any override reached from it already follows the right
    // path.
    m_useDevice = Flags() & kUseDevice;
    QRVHotSpot::EnterPageInstance(instance, active);
    if (IsScreenView()) {
        // A device video is left to Start, Show or Play, and one with kOpenWhilePlaying to its
        // first play.
        if (active && !m_useDevice && !(Flags() & kOpenWhilePlaying))
            Open();
    } else if (GetView() && !m_useDevice) {
        // A printed page shows the first frame.
        Open();
    }
}

void QRVVideo::LeavePageInstance(bool active) {
    Close();
    QRVHotSpot::LeavePageInstance(active);
}

namespace {

// The play a video posts to itself when it is shown or started with "play when shown".
QRVVideoObjectAction* MakePlayAction() {
    auto* play = new QRVVideoObjectAction();
    play->SetActionCode(QRVVideo::kPlayAction);
    // A range of -1 to -1 leaves both ends open. Play ignores it while the video is running, so a
    // second one posted in the meantime does not restart it.
    play->m_first = -1;
    play->m_second = -1;
    return play;
}

} // namespace

void QRVVideo::Start() {
    // This is where a device video that is visible from the beginning gets its device, since
    // entering the page does not open one.
    if (IsVisible() && m_useDevice)
        Open();
    if ((Flags() & kPlayWhenShown) && IsScreenView() && IsVisible())
        PostToSelf(MakePlayAction(), 0);
    QRVHotSpot::Start();
}

void QRVVideo::Show(int32_t depth) {
    // Only the change from hidden to visible opens and plays; showing a visible video again leaves
    // its playback alone.
    if (IsVisible() || !GetView()) {
        QRVHotSpot::Show(depth);
        return;
    }
    QRVHotSpot::Show(depth);
    if (!(Flags() & kOpenWhilePlaying))
        Open();
    if ((Flags() & kPlayWhenShown) && IsScreenView())
        PostToSelf(MakePlayAction(), 0);
}

void QRVVideo::Hide(int32_t depth) {
    Close();
    QRVHotSpot::Hide(depth);
}

// ---- Drawing ----

void QRVVideo::Draw(const QRVRect& clip, QRVGraphicsContext& context) {
    if (!m_useDevice) {
        QRVHotSpot::Draw(clip, context);
        return;
    }
    // The page painted over the device's window: it paints its frame again.
    if (m_childWindow)
        InvalidateRect(m_childWindow, nullptr, FALSE);
}

void QRVVideo::SetBounds(const QRVRect& rect) {
    QRVHotSpot::SetBounds(rect);
    // The device's window is separate from the page and has to be moved along with the object.
    if (m_useDevice)
        PlaceMCIWindow();
}

bool QRVVideo::CanShareSurfaceDepth(int32_t parentDepth) {
    // The palette matters only when a decoded frame goes onto an 8-bit surface. There the frame
    // must itself have at most 8 bits and match the application palette, or the video cannot share
    // the surface.
    if (!m_stream || parentDepth != 8)
        return true;
    const QRVDIB* image = m_stream->GetFrameImage();
    if (!image || image->GetBitCount() > 8)
        return false;
    return dibMatchesApplicationPalette(image);
}

bool QRVVideo::IsTransparent() const {
    // A closed video covers nothing, so whatever lies below it must still be drawn.
    return !m_isOpen || QRVHotSpot::IsTransparent();
}

bool QRVVideo::NeedsOwnSurface() {
    if (m_useDevice || !IsScreenView())
        return false;
    if (GetDrawFlags().m_Flags & kFlagPartial)
        return true;
    return QRVHotSpot::NeedsOwnSurface();
}

bool QRVVideo::HasNoPicture(bool withChildren) {
    if (m_useDevice)
        return false;
    if (!QRVHotSpot::HasNoPicture(false))
        return false;
    // Of the resource children, only an external one whose path cannot be resolved counts as
    // giving no picture; the answer then depends on the base class and, if asked for, the
    // children.
    if (QRVResourceObject* child = firstResourceChild(*this)) {
        KXString path;
        if (child->GetResourceKind() == resourcekind::kInternalVideo ||
            child->GetResourceKind() == resourcekind::kInternalPicture || child->ResolvePath(path))
            return false;
        if (!dynamic_cast<QRVExternalResourceObject*>(child))
            return false;
    }
    return QRVHotSpot::HasNoPicture(withChildren);
}

bool QRVVideo::ChildrenHaveNoPicture() {
    return m_useDevice || QRVHotSpot::ChildrenHaveNoPicture();
}

void QRVVideo::UpdateFlags() {
    // With a colour key, parts of the frame let the background through. The partial flag also
    // makes NeedsOwnSurface answer true for a decoded video on screen.
    if (Flags() & kColourKey)
        GetDrawFlags().m_Flags |= kFlagPartial | kFlagMask;
    QRVHotSpot::UpdateFlags();
}

QRVRect QRVVideo::FrameDestination(const QRVRect& area) const {
    const int32_t width = m_frameRect.GetWidth();
    const int32_t height = m_frameRect.GetHeight();
    switch (Flags() & kFitMask) {
    case kFitStretched: {
        if (!(Flags() & kKeepAspect))
            return area;
        QRVRect fitted = area;
        // The fitted rectangle keeps the proportions of the frame, so it may cover less than the
        // area.
        fitted.FitAspectRatio(m_frameRect, true);
        return fitted;
    }
    case kFitCentred: {
        // A 160 by 120 frame in an area of 320 by 240 at the origin is placed at 80, 60. A frame
        // 400 wide gets a left edge of -40 and hangs over on both sides.
        const int32_t left = area.left + (area.GetWidth() - width) / 2;
        const int32_t top = area.top + (area.GetHeight() - height) / 2;
        return QRVRect(left, top, left + width, top + height);
    }
    default:
        // The frame keeps its native size at the top left corner; the tiled fit also lands here,
        // as PaintPicture lays out its tiles itself.
        return QRVRect(area.left, area.top, area.left + width, area.top + height);
    }
}

void QRVVideo::PaintPicture(const QRVRect& clip, QRVGraphicsContext& context) {
    if (m_useDevice)
        return;
    if (!m_stream) {
        QRVHotSpot::PaintPicture(clip, context);
        return;
    }
    const QRVDIB* image = m_stream->GetFrameImage();
    // A mask built from the colour key goes before one supplied by the stream.
    const QRVDIB* mask = m_keyMask ? m_keyMask.get() : m_stream->GetFrameMask();
    const QRVRect& area = GetBounds();
    QRVRect visible;
    if (!image || !image->GetBits() || !visible.SetIntersection(clip, area))
        return;
    const int32_t width = image->GetWidth();
    const int32_t height = image->GetHeight();
    if (width <= 0 || height <= 0)
        return;
    const QRVRect source(0, 0, width, height);
    auto drawAt = [&](const QRVRect& dest) {
        if (mask && mask->GetBits())
            context.DrawMaskedDIB(dest, source, image->GetHeader(), mask->GetHeader(), image->GetBits(),
                                  mask->GetBits());
        else
            context.StretchDIBits(dest, 0, 0, width, height, image->GetHeader(), image->GetBits(),
                                  DIB_RGB_COLORS, SRCCOPY);
    };
    if ((Flags() & kFitMask) != kFitTiled) {
        drawAt(FrameDestination(area));
        return;
    }
    // Rounds up so that the last tile covers the remainder: an area 100 wide with frames 30 wide
    // needs (100 + 29) / 30 = 4 columns. The 64-bit sum cannot overflow for large areas.
    const int64_t columns = (int64_t(area.GetWidth()) + width - 1) / width;
    const int64_t rows = (int64_t(area.GetHeight()) + height - 1) / height;
    for (int64_t row = 0; row < rows; ++row)
        for (int64_t column = 0; column < columns; ++column) {
            const int32_t left = area.left + static_cast<int32_t>(column * width);
            const int32_t top = area.top + static_cast<int32_t>(row * height);
            const QRVRect tile(left, top, left + width, top + height);
            QRVRect shown;
            // Tiles that lie wholly outside the part being repainted are skipped.
            if (shown.SetIntersection(tile, visible))
                drawAt(tile);
        }
}

// ---- Opening ----

void QRVVideo::Open() {
    // Whatever is still open is released first, so Open can be called again at any time. The
    // notice counters below belong to the old device and start afresh.
    Close();
    m_ignoreNextNotify = 0;
    m_playNoticePending = false;
    m_useDevice = Flags() & kUseDevice;
    if (!m_useDevice) {
        OpenDecoded();
        return;
    }
    // A device needs a window to draw into, so there is none for a printed page.
    if (IsScreenView())
        OpenDevice();
}

void QRVVideo::ReportDeviceError(int32_t code) {
    KXString path;
    QRVResourceObject* child = firstResourceChild(*this);
    // The file path goes into the report to tell which video failed; it stays empty when it cannot
    // be resolved.
    if (child)
        child->ResolvePath(path);
    if (g_pQRVApp)
        g_pQRVApp->ReportErrorText(path.GetBuffer() ? path.GetBuffer() : "", code);
}

void QRVVideo::OpenDevice() {
    // MCI opens the video by file name, so only an external resource will do.
    auto* child = dynamic_cast<QRVExternalResourceObject*>(firstResourceChild(*this));
    QRVRunView* view = GetRunView();
    if (!child || !view)
        return;
    m_isFlicDevice = child->GetResourceKind() == resourcekind::kFlic;
    KXString path;
    if (!child->ResolvePath(path) || path.GetLength() == 0)
        return;
    MCI_ANIM_OPEN_PARMSA open{};
    open.lpstrElementName = path.GetBuffer();
    DWORD flags = MCI_OPEN_ELEMENT | MCI_WAIT;
    if (m_isFlicDevice) {
        // A FLIC device is opened as a child of the run view's window, with the parent and style
        // given in the open call.
        flags |= MCI_ANIM_OPEN_PARENT | MCI_ANIM_OPEN_WS;
        open.hWndParent = view->GetWindow();
        open.dwStyle = WS_CHILD;
    }
    if (SendCommand(0, MCI_OPEN, flags, &open) != 0) {
        ReportDeviceError(kErrorDeviceOpen);
        return;
    }
    m_deviceId = open.wDeviceID;
    // Set as soon as the device exists. The set-up steps below report their errors but do not give
    // up, and Close can release the device whatever they return.
    m_isOpen = 1;
    // On an 8-bit view the device is told to use the application's colours. The palette handle is
    // kept in m_palette and deleted only after the device has been closed.
    if (!m_isFlicDevice && view->GetViewDepth() == 8) {
        if (m_palette)
            DeleteObject(m_palette);
        m_palette = HPALETTE();
        QRVPalette* palette = g_pQRVApp ? g_pQRVApp->GetPalette() : nullptr;
        if (palette && palette->IsValid()) {
            m_palette = CreatePalette(palette->GetLogPalette());
            MCI_DGV_SETVIDEO_PARMSA setVideo{};
            setVideo.dwItem = MCI_DGV_SETVIDEO_PALHANDLE;
            setVideo.dwValue = static_cast<DWORD>(m_palette.id);
            if (SendCommand(m_deviceId, MCI_SETVIDEO,
                            MCI_WAIT | MCI_DGV_SETVIDEO_ITEM | MCI_DGV_SETVIDEO_VALUE, &setVideo) != 0)
                ReportDeviceError(kErrorDeviceSetUp);
        }
    }
    if (!m_isFlicDevice) {
        MCI_SET_PARMS set{};
        // From here on the play range, seek positions and lengths of this device are in
        // milliseconds. A FLIC device is left with its own time format.
        set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
        if (SendCommand(m_deviceId, MCI_SET, MCI_WAIT | MCI_SET_TIME_FORMAT, &set) != 0)
            ReportDeviceError(kErrorDeviceSetUp);
    }
    // Passing this object as the callback brings the window's paint and notify messages to
    // OnChildWindowMessage.
    m_childWindow = view->CreateChildWindow(view->PageToWindowRect(GetBounds()), this);
    if (!m_isFlicDevice) {
        MCI_DGV_WINDOW_PARMSA window{};
        window.hWnd = m_childWindow;
        // The window stays hidden until PlaceMCIWindow has put it in position, so it does not
        // appear in the wrong place first.
        window.nCmdShow = SW_HIDE;
        if (SendCommand(m_deviceId, MCI_WINDOW, MCI_WAIT | MCI_DGV_WINDOW_HWND | MCI_DGV_WINDOW_STATE,
                        &window) != 0)
            ReportDeviceError(kErrorDeviceSetUp);
    }
    PlaceMCIWindow();
    if (!m_isFlicDevice && m_childWindow)
        ShowWindow(m_childWindow, SW_SHOW);
}

void QRVVideo::OpenDecoded() {
    ReleaseDecodedMedia();
    QRVResourceObject* child = firstResourceChild(*this);
    if (!child)
        return;
    QRVResourceManager* manager = g_pQRVApp ? g_pQRVApp->GetResourceManager() : nullptr;
    // Without a resource manager the kind is kNone: no stream is made and the video stays closed.
    CreateStream(manager ? manager->GetResourceKind(child->GetResource()) : resourcekind::kNone, *child);
}

bool QRVVideo::CreateStream(int32_t kind, QRVResourceObject& child) {
    switch (kind) {
    case resourcekind::kAvi:
        return OpenAVI(child);
    case resourcekind::kFlic:
        return OpenFlic(child);
    case resourcekind::kInternalPicture:
    case resourcekind::kInternalVideo:
        return OpenInternalVideo(child);
    default:
        return false;
    }
}

bool QRVVideo::OpenAVI(QRVResourceObject& child) {
    KXString path;
    if (!dynamic_cast<QRVExternalResourceObject*>(&child) || !child.ResolvePath(path) ||
        path.GetLength() == 0)
        return false;
    QRVRunView* view = GetRunView();
    auto avi = std::make_unique<KXAVI>();
    // The stream is opened for the depth of the view, or for 24 bits when there is no run view.
    if (!avi->Open(path.GetBuffer(), view ? view->GetViewDepth() : 24))
        return false;
    // Ownership moves to m_stream in TakeStream, but the object stays where it is, so this
    // reference is still good for the wave source. The pointer itself is empty after the move,
    // hence the audio question beforehand.
    KXAVI& opened = *avi;
    const bool withSound = avi->HasAudio() && !GetVideoProperties().m_NoSound;
    if (!TakeStream(std::move(avi), true))
        return false;
    if (withSound)
        TakeWaveSource(std::make_unique<QRVVideoWaveSource>(opened));
    return true;
}

bool QRVVideo::OpenFlic(QRVResourceObject& child) {
    QRVResourceManager* manager = g_pQRVApp ? g_pQRVApp->GetResourceManager() : nullptr;
    // The FLIC is read from the resource's memory, so the lock must last as long as the stream.
    // Failures below unlock at once; on success m_lockedChild remembers the lock for
    // ReleaseDecodedMedia.
    if (!manager || !child.LockResource())
        return false;
    void* memory = nullptr;
    uint32_t size = 0;
    manager->GetFirstBlockInfo(child.GetResource(), memory, size);
    auto flic = std::make_unique<KXFlic>();
    if (!memory || !flic->Open(memory, size) || !TakeStream(std::move(flic), true)) {
        child.UnlockResource();
        return false;
    }
    m_lockedChild = &child;
    return true;
}

bool QRVVideo::OpenInternalVideo(QRVResourceObject& child) {
    // The stream gets the key itself, with COLORREF(-1) for none, and TakeStream is therefore told
    // not to build a mask.
    const COLORREF key = (Flags() & kColourKey) ? GetVideoProperties().m_ColourKey : COLORREF(-1);
    if (!child.LockResource())
        return false;
    auto stream = std::make_unique<QRVInternalVideoStream>(child.GetResource(), key);
    if (!stream->Open() || !TakeStream(std::move(stream), false)) {
        child.UnlockResource();
        return false;
    }
    m_lockedChild = &child;
    return true;
}

bool QRVVideo::TakeStream(std::unique_ptr<KXVideoStream> stream, bool keyMask) {
    // The format is checked before any member changes, so a rejected stream leaves the object as
    // it was. AbsHeight is needed because the height of a top-down bitmap is negative.
    const BITMAPINFOHEADER* format = stream ? stream->GetFormat() : nullptr;
    if (!format || format->biWidth <= 0 || QRVDIB::AbsHeight(*format) <= 0)
        return false;
    Invalidate();
    m_currentFrame = 0;
    // Equal to the current frame, so ShowCurrentFrame does nothing until another frame is chosen.
    m_decodedFrame = 0;
    m_isOpen = 1;
    uint32_t count = kNoFrame, time = 0;
    stream->GetTiming(count, time);
    m_frameCount = static_cast<int32_t>(count);
    // Held in microseconds per frame, 40000 for 25 frames a second, and capped to fit the signed
    // member.
    m_frameTime = static_cast<int32_t>(std::min<uint32_t>(KXVideoStream::UsableFrameTime(time), INT32_MAX));
    m_frameRect = QRVRect(0, 0, format->biWidth, QRVDIB::AbsHeight(*format));
    m_stream = std::move(stream);
    if (keyMask && (Flags() & kColourKey)) {
        m_keyMask = std::make_unique<QRVDIB>();
        m_keyMask->CreateMask(format);
        // Builds the mask at once, so the opening frame is already painted with its transparent
        // parts.
        ApplyColourKey();
    }
    return true;
}

void QRVVideo::TakeWaveSource(std::unique_ptr<QRVWaveSource> source) {
    m_waveSource = std::move(source);
}

// ---- Frames ----

bool QRVVideo::DecodeCurrentFrame() {
    if (!m_stream)
        return false;
    int32_t frameTime = -1;
    if (!m_stream->DecodeFrame(static_cast<uint32_t>(m_currentFrame), frameTime))
        return false;
    // Moves on only after success; after a failure the two numbers still differ and a later tick
    // tries again.
    m_decodedFrame = m_currentFrame;
    // A stream may give a time for a single frame in milliseconds: 40 becomes 40000 microseconds.
    // With 0 or -1 the previous time stays in force.
    if (frameTime > 0)
        m_frameTime = frameTime * 1000;
    if (m_keyMask)
        ApplyColourKey();
    return true;
}

void QRVVideo::ShowCurrentFrame() {
    if (m_currentFrame == m_decodedFrame)
        return;
    if (DecodeCurrentFrame())
        InvalidateFrame();
}

// A new frame changes only the pixels the frame covers, unless it is tiled over the whole rectangle or a
// shadow repeats its shape beside it.
void QRVVideo::InvalidateFrame() {
    const QRVGraphicalObjectProperties& properties = GetGraphicalProperties();
    if ((Flags() & kFitMask) == kFitTiled || properties.m_ShadowX != 0 || properties.m_ShadowY != 0) {
        Invalidate();
        return;
    }
    QRVRect changed;
    QRVDrawingSurface* surface = GetPrimarySurface();
    if (surface && changed.SetIntersection(GetUpdateRect(), FrameDestination(GetBounds())))
        surface->AddDirtyRect(changed);
}

void QRVVideo::ApplyColourKey() {
    const QRVDIB* image = m_stream ? m_stream->GetFrameImage() : nullptr;
    if (m_keyMask && image)
        m_keyMask->BuildMask(*image, GetVideoProperties().m_ColourKey);
}

int64_t QRVVideo::FramesToMs(int64_t frames) const {
    // Both conversions round down, so a round trip can lose a frame: at 33333 microseconds frame
    // 30 gives 999 ms, and 999 ms gives frame 29. The 64-bit product leaves room for long videos.
    return frames * m_frameTime / 1000;
}

int32_t QRVVideo::MsToFrame(int64_t ms) const {
    // m_frameTime must be above 0 here.
    return static_cast<int32_t>(ms * 1000 / m_frameTime);
}

// ---- Playing ----

void QRVVideo::Play(int32_t from, int32_t to) {
    if (m_isPlaying) {
        // A play without a range does not disturb one that is running; with a range, the running
        // one is stopped and the new range begins.
        if (from == -1 && to == -1)
            return;
        Stop(true);
    }
    if (!m_isOpen)
        Open();
    // Opening can fail or find no media, and then there is nothing to play.
    if (!m_isOpen)
        return;
    if (m_useDevice)
        PlayDevice(from, to);
    else
        PlayDecoded(from, to);
}

bool QRVVideo::SendDevicePlay(bool withFrom, DWORD from, bool withTo, DWORD to) {
    MCI_PLAY_PARMS play{};
    // MCI_NOTIFY makes the call return at once; the end of the play is reported to the child
    // window.
    play.dwCallback = WindowCallback(m_childWindow);
    DWORD flags = MCI_NOTIFY;
    if (withFrom) {
        flags |= MCI_FROM;
        play.dwFrom = from;
    }
    if (withTo) {
        flags |= MCI_TO;
        play.dwTo = to;
    }
    if (SendCommand(m_deviceId, MCI_PLAY, flags, &play) != 0)
        return false;
    // Set only when the command was accepted, as a refused play has no end to report.
    m_playNoticePending = true;
    return true;
}

void QRVVideo::CutDevicePlay() {
    if (!m_playNoticePending)
        return;
    m_playNoticePending = false;
    // A play that is cut short can still have its notice on the way. Counting it lets
    // OnChildWindowMessage drop it instead of taking it for the end of the video and starting a
    // repeat.
    ++m_ignoreNextNotify;
}

void QRVVideo::PlayDevice(int32_t from, int32_t to) {
    if (m_childWindow)
        ShowWindow(m_childWindow, SW_SHOW);
    // A range that runs backwards is refused; -1 at either end means open and is not compared.
    if (from != -1 && to != -1 && uint32_t(from) > uint32_t(to))
        return;
    m_repeatsLeft = GetVideoProperties().m_Repeats;
    m_fromFrame = from;
    m_toFrame = to;
    // A FLIC device ignores the range and plays from position 1 to its end.
    const bool played = m_isFlicDevice ? SendDevicePlay(true, 1, false, 0)
                                       : SendDevicePlay(from != -1, DWORD(from), to != -1, DWORD(to));
    if (!played)
        return;
    m_isPlaying = 1;
    PostSyncStarted();
}

void QRVVideo::StartSound(int32_t frame) {
    QRVSoundManager* sound = SoundManager();
    if (!m_waveSource || !sound)
        return;
    sound->PlayVideoSound(m_waveSource.get(), this, 0, static_cast<uint32_t>(FramesToMs(frame)),
                          uint32_t(-1));
    // ClockNow needs this to turn a position in the sound back into a position in the play range.
    m_soundStartFrame = frame;
}

void QRVVideo::PlayDecoded(int32_t from, int32_t to) {
    m_repeatsLeft = GetVideoProperties().m_Repeats;
    // With an unknown length this is -1, the largest value in the unsigned comparisons below, so
    // nothing is cut. With 100 frames of 40 ms, a range of 1000 to 9000 gives frames 25 to 225,
    // and the end is cut to 99.
    const int32_t last = m_frameCount == -1 ? -1 : m_frameCount - 1;
    if (from != -1)
        m_fromFrame = MsToFrame(from);
    m_toFrame = to != -1 ? MsToFrame(to) : last;
    if (uint32_t(m_fromFrame) > uint32_t(last))
        m_fromFrame = last;
    if (uint32_t(m_toFrame) > uint32_t(last))
        m_toFrame = last;
    // Without a start position, playing goes on from the current frame.
    if (from != -1)
        m_currentFrame = m_fromFrame;
    // The range must not begin after the frame being played, or the elapsed time set below would
    // be negative.
    if (m_currentFrame < m_fromFrame)
        m_fromFrame = m_currentFrame;
    StartSound(m_currentFrame);
    ShowCurrentFrame();
    Invalidate();
    ScheduleIn(0);
    // Sets the start back by the part of the range already passed: at frame 10 of a range from 0
    // with 40 ms frames, the clock begins at 400 ms.
    m_startTime = timeGetTime() - static_cast<DWORD>(FramesToMs(int64_t(m_currentFrame) - m_fromFrame));
    m_lastStepTime = 0;
    m_isPlaying = 1;
    PostSyncStarted();
}

int64_t QRVVideo::ClockNow() {
    if (m_waveSource) {
        QRVSoundManager* sound = SoundManager();
        const int32_t position = sound ? sound->GetWavePosition(m_waveSource.get()) : -1;
        // The sound leads and the picture follows. If it was started at frame 50 in a range from
        // 25, a position of 200 ms gives 200 + 1000 = 1200 ms, which is 30 frames into the range,
        // or frame 55.
        if (position >= 0)
            return position + FramesToMs(int64_t(m_soundStartFrame) - m_fromFrame);
    }
    // The unsigned difference stays right when the system's millisecond counter wraps to 0.
    return static_cast<DWORD>(timeGetTime() - m_startTime);
}

void QRVVideo::EndOfRange(bool restartSound) {
    // Repeats count the extra passes: a value of 2 plays the range three times, and -1 repeats
    // without end.
    if (m_repeatsLeft == -1 || m_repeatsLeft > 0) {
        m_currentFrame = m_fromFrame;
        if (m_repeatsLeft != -1)
            --m_repeatsLeft;
        if (restartSound)
            StartSound(m_fromFrame);
        // The clock restarts together with the frame number; with the old start time the next tick
        // would be past the end again.
        m_startTime = timeGetTime();
        m_lastStepTime = 0;
        return;
    }
    // May close the video when kOpenWhilePlaying is set, so callers test m_stream again
    // afterwards.
    Stop(false);
    m_isPlaying = 0;
    m_currentFrame = m_toFrame;
}

void QRVVideo::Tick(DWORD& nextDue) {
    if (!m_stream || !m_isPlaying) {
        nextDue = kNoFurtherTick;
        return;
    }
    // Asks for the next tick as soon as possible; the clock below decides whether a new frame is
    // due.
    nextDue = 0;
    const int64_t clock = ClockNow();
    if (Flags() & kFrameFromElapsedTime) {
        // Goes straight to the frame that belongs to the time, leaving out frames when ticks come
        // late: with 40 ms frames, 500 ms is frame 12 of the range.
        m_currentFrame = MsToFrame(clock) + m_fromFrame;
    } else if (uint64_t(clock) > uint64_t(m_lastStepTime) + uint64_t(m_frameTime / 1000) && clock >= 0) {
        // This mode moves on by one frame at most per tick, so late ticks slow the picture down
        // but skip nothing.
        ++m_currentFrame;
        m_lastStepTime = static_cast<DWORD>(clock);
    }
    // An end of -1 is the largest unsigned number, so a video of unknown length does not end here.
    if (uint32_t(m_currentFrame) > uint32_t(m_toFrame))
        EndOfRange(true);
    if (!m_stream)
        return;
    if (m_currentFrame == m_decodedFrame)
        return;
    if (DecodeCurrentFrame()) {
        InvalidateFrame();
        return;
    }
    // A source that does not know its length has ended at the frame it cannot give.
    if (m_frameCount == -1 && m_currentFrame > 0 && m_isPlaying) {
        // The failed frame number becomes the end of the range. The sound is not restarted in this
        // case.
        m_toFrame = m_currentFrame;
        EndOfRange(false);
        if (m_stream)
            ShowCurrentFrame();
    }
}

void QRVVideo::Stop(bool keepOpen) {
    if (!m_isOpen)
        return;
    PostSyncEnded();
    if (m_useDevice) {
        MCI_GENERIC_PARMS pause{};
        // The device is paused rather than closed, so its picture can stay in the window.
        SendCommand(m_deviceId, MCI_PAUSE, MCI_WAIT, &pause);
        CutDevicePlay();
    } else if (m_waveSource) {
        if (QRVSoundManager* sound = SoundManager())
            sound->StopWave(m_waveSource.get());
    }
    // Cleared before Close, which would otherwise call Stop again.
    m_isPlaying = 0;
    // keepOpen spares decoded media that are about to be played again; a device with this flag is
    // closed regardless.
    if ((Flags() & kOpenWhilePlaying) && (m_useDevice || !keepOpen)) {
        Close();
        Invalidate();
    }
}

// ---- Seeking ----

void QRVVideo::Seek(int32_t mode, int32_t position) {
    if (!m_isOpen)
        return;
    if (m_useDevice)
        SeekDevice(mode, position);
    else
        SeekDecoded(mode, position);
}

void QRVVideo::SeekDevice(int32_t mode, int32_t position) {
    DWORD target = 0;
    if (mode == kSeekFromStart) {
        target = DWORD(position);
    } else if (mode == kSeekFromCurrent || mode == kSeekFromEnd) {
        MCI_STATUS_PARMS status{};
        // For these two modes the device supplies the base value. From the end of a 10000 ms
        // video, a position of -2000 gives 8000, as the unsigned sum wraps back into range.
        status.dwItem = mode == kSeekFromCurrent ? MCI_STATUS_POSITION : MCI_STATUS_LENGTH;
        SendCommand(m_deviceId, MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM, &status);
        target = DWORD(status.dwReturn) + DWORD(position);
    }
    MCI_SEEK_PARMS seek{};
    seek.dwTo = target;
    SendCommand(m_deviceId, MCI_SEEK, MCI_WAIT | MCI_TO, &seek);
    // The seek interrupts a running play, so its notice is written off and a new play is sent,
    // without a range, from the new position.
    CutDevicePlay();
    if (m_isPlaying)
        SendDevicePlay(false, 0, false, 0);
}

void QRVVideo::SeekDecoded(int32_t mode, int32_t position) {
    // With 40 ms frames, -1000 ms is -25 frames; from the end of 100 frames that gives 100 - 25 -
    // 1 = frame 74.
    const int64_t offset = int64_t(position) * 1000 / m_frameTime;
    int64_t frame = 0;
    if (mode == kSeekFromStart)
        frame = offset;
    else if (mode == kSeekFromCurrent)
        frame = m_currentFrame + offset;
    else if (mode == kSeekFromEnd)
        frame = int64_t(m_frameCount) + offset - 1;
    // With an unknown length only the lower limit of 0 applies.
    if (m_frameCount > 0)
        frame = std::min<int64_t>(frame, m_frameCount - 1);
    frame = std::max<int64_t>(frame, 0);
    if (m_isPlaying) {
        // Sound and clock are moved to the new frame, or the next tick would work out its frame
        // from the old position and undo the seek.
        m_lastStepTime = 0;
        StartSound(static_cast<int32_t>(frame));
        m_startTime = timeGetTime() - static_cast<DWORD>(FramesToMs(frame - m_fromFrame));
        ScheduleIn(0);
    }
    m_currentFrame = static_cast<int32_t>(frame);
    ShowCurrentFrame();
}

// ---- Device notices ----

bool QRVVideo::OnChildWindowMessage(UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_PAINT && m_deviceId) {
        PAINTSTRUCT paint;
        // BeginPaint marks the window as painted; without it Windows would keep sending WM_PAINT.
        // MCI_UPDATE then has the device draw its current picture.
        HDC dc = BeginPaint(m_childWindow, &paint);
        MCI_DGV_UPDATE_PARMS update{};
        update.hDC = dc;
        update.rc = paint.rcPaint;
        SendCommand(m_deviceId, MCI_UPDATE, MCI_WAIT | MCI_DGV_UPDATE_HDC, &update);
        EndPaint(m_childWindow, &paint);
        return true;
    }
    // The notice carries the device number in lParam, so one from another device is left alone.
    if (message != MM_MCINOTIFY || m_deviceId == 0 || static_cast<MCIDEVICEID>(lParam) != m_deviceId)
        return false;
    // Notices of plays that were cut short are used up here, one for each count.
    if (m_ignoreNextNotify) {
        --m_ignoreNextNotify;
        return true;
    }
    m_playNoticePending = false;
    OnPlaybackEnd();
    return true;
}

void QRVVideo::OnPlaybackEnd() {
    if (m_repeatsLeft == 0 || !m_isOpen) {
        Stop(false);
        return;
    }
    // As in decoded playing, -1 is not counted down and repeats without end.
    if (m_repeatsLeft != -1)
        --m_repeatsLeft;
    // The device stands at the end of its last play, so each form of repeat names a starting
    // position.
    bool played;
    if (m_isFlicDevice)
        played = SendDevicePlay(true, 1, false, 0);
    else if (m_toFrame == -1)
        played = SendDevicePlay(true, m_fromFrame == -1 ? 0 : DWORD(m_fromFrame), false, 0);
    else if (uint32_t(m_fromFrame) < uint32_t(m_toFrame))
        played = SendDevicePlay(true, DWORD(m_fromFrame), true, DWORD(m_toFrame));
    else
        played = SendDevicePlay(true, 0, false, 0);
    if (!played)
        ReportDeviceError(kErrorDeviceSetUp);
}

// ---- Closing ----

void QRVVideo::Close() {
    if (!m_isOpen)
        return;
    // Stopping comes first, while the device or the sound still exists to be stopped.
    if (m_isPlaying)
        Stop(true);
    if (m_useDevice) {
        MCI_GENERIC_PARMS close{};
        SendCommand(m_deviceId, MCI_CLOSE, MCI_WAIT, &close);
        if (QRVRunView* view = GetRunView(); view && m_childWindow)
            view->DestroyChildWindow(m_childWindow);
        // Clearing the handle and the device number makes later paint, notify and placing calls do
        // nothing.
        m_childWindow = HWND();
        m_deviceId = 0;
        m_playNoticePending = false;
        m_ignoreNextNotify = 0;
    } else {
        ReleaseDecodedMedia();
    }
    if (m_palette) {
        DeleteObject(m_palette);
        m_palette = HPALETTE();
    }
    m_decodedFrame = -1;
    m_isOpen = 0;
}

void QRVVideo::ReleaseDecodedMedia() {
    // The order matters: the sound manager lets go of the source before it is destroyed, the
    // source goes before the stream it may read from, and the resource is unlocked only when no
    // stream uses its memory.
    if (m_waveSource)
        if (QRVSoundManager* sound = SoundManager())
            sound->ReleaseWaveSource(m_waveSource.get());
    m_waveSource.reset();
    m_keyMask.reset();
    m_stream.reset();
    if (m_lockedChild) {
        m_lockedChild->UnlockResource();
        m_lockedChild = nullptr;
    }
}

// ---- Device window ----

void QRVVideo::PlaceMCIWindow() {
    QRVRunView* view = GetRunView();
    if (!view || !m_childWindow || !m_deviceId)
        return;
    const QRVRect& area = GetBounds();
    MCI_DGV_RECT_PARMS where{};
    int32_t x = 0, y = 0, width = area.GetWidth(), height = area.GetHeight();
    // MCI returns the width and height of the source picture in right and bottom. If the question
    // fails, the size of the object's own area is used.
    if (SendCommand(m_deviceId, MCI_WHERE, MCI_WAIT | MCI_DGV_WHERE_SOURCE, &where) == 0) {
        x = where.rc.left;
        y = where.rc.top;
        width = where.rc.right;
        height = where.rc.bottom;
    }
    const uint16_t fit = Flags() & kFitMask;
    QRVRect dest;
    if (fit == kFitStretched) {
        dest = area;
        if (Flags() & kKeepAspect)
            dest.FitAspectRatio(QRVRect(0, 0, width, height), true);
    } else if (fit == kFitCentred) {
        dest = QRVRect(area.left + (area.GetWidth() - width) / 2, area.top + (area.GetHeight() - height) / 2,
                       0, 0);
        dest.right = dest.left + width;
        dest.bottom = dest.top + height;
    } else {
        // A device draws into one window and cannot tile: a tiled video is placed at its native size.
        dest = QRVRect(area.left, area.top, area.left + width - x, area.top + height - y);
    }
    QRVRect clipped;
    // A video wholly outside its area gets an empty window instead of a rectangle with negative
    // sides.
    if (!clipped.SetIntersection(dest, area))
        clipped = QRVRect(0, 0, 0, 0);
    const QRVRect onWindow = clipped.GetWidth() > 0 ? view->PageToWindowRect(clipped) : clipped;
    MoveWindow(m_childWindow, onWindow.left, onWindow.top, onWindow.GetWidth(), onWindow.GetHeight(), TRUE);
    if (fit == kFitStretched || fit == kFitCentred) {
        MCI_DGV_RECT_PARMS put{};
        // The destination is given in the coordinates of the child window, so it starts at 0, 0
        // wherever the window lies on the page.
        put.rc = RECT{0, 0, clipped.GetWidth(), clipped.GetHeight()};
        SendCommand(m_deviceId, MCI_PUT, MCI_WAIT | MCI_DGV_PUT_DESTINATION, &put);
    }
}
