// The SDL2 backend: real windows, keyboard and mouse, the monotonic clock.
#include "platform/backends/sdl/SdlBackend.h"

#include "platform/WinCrt.h"
#include "platform/WinUser.h"
#include "platform/backends/sdl/SdlAudio.h"
#include "platform/backends/sdl/SdlBeep.h"
#include "platform/backends/sdl/SdlKeys.h"
#include "platform/backends/NativeWindows.h"
#include "platform/backends/sdl/SdlNative.h"
#include "platform/backends/sdl/SdlText.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace {

[[noreturn]] void FailWithoutWindow() {
    std::fprintf(stderr, "qrvplayer: cannot open a window: %s\n", SDL_GetError());
    std::exit(2);
}

// Without a display SDL falls back to drivers that draw nowhere; a player nobody can see is no use, so
// they count as no display unless asked for by name (SDL_VIDEODRIVER).
void RequireVisibleDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    bool drawsNowhere = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0 ||
                                   SDL_strcmp(driver, "evdev") == 0);
    if (drawsNowhere && !SDL_getenv("SDL_VIDEODRIVER")) {
        SDL_SetError("no display (neither DISPLAY nor WAYLAND_DISPLAY leads to one)");
        FailWithoutWindow();
    }
}

// A top-level window once it has been shown: its SDL window and the texture its surface is copied into.
struct KSdlWindow {
    HWND hwnd;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    RECT client; // on the virtual screen, where the window system believes it is
    RECT frame;  // the same with its frame
    bool shown = false;
    bool fullScreen = false;
    // How the client area shows in the SDL window: each virtual pixel zoom SDL pixels wide, the first one
    // at (offsetX, offsetY).
    double zoom = 1;
    int offsetX = 0;
    int offsetY = 0;

    ~KSdlWindow() {
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
    }
};

int Width(const RECT& r) {
    return std::max<int>(1, r.right - r.left);
}
int Height(const RECT& r) {
    return std::max<int>(1, r.bottom - r.top);
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT ClipToSurface(const RECT& r, const KSurface& surface) {
    RECT clipped{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, surface.width),
                 std::min<LONG>(r.bottom, surface.height)};
    return clipped;
}

// Our surfaces are blue, green, red bytes; the texture takes whole 32-bit pixels of red, green, blue and
// opaque alpha bytes, the order GL uploads without converting again. Each pixel is read as four bytes, the
// last one bytewise so that nothing past the row is read.
void CopyRowToTexture(const uint8_t* bgr, uint32_t* rgba, int count) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are packed little-endian");
    int x = 0;
    for (; x + 1 < count; ++x) {
        uint32_t v;
        std::memcpy(&v, bgr + 3 * x, 4);
        rgba[x] = (__builtin_bswap32(v) >> 8) | 0xFF000000u;
    }
    for (; x < count; ++x)
        rgba[x] =
            0xFF000000u | (uint32_t(bgr[3 * x]) << 16) | (uint32_t(bgr[3 * x + 1]) << 8) | bgr[3 * x + 2];
}

SDL_SystemCursor SystemCursorFor(uint32_t id) {
    static const struct {
        LPCSTR windowsId;
        SDL_SystemCursor sdl;
    } kCursors[] = {
        {IDC_IBEAM, SDL_SYSTEM_CURSOR_IBEAM},       {IDC_WAIT, SDL_SYSTEM_CURSOR_WAIT},
        {IDC_CROSS, SDL_SYSTEM_CURSOR_CROSSHAIR},   {IDC_SIZENWSE, SDL_SYSTEM_CURSOR_SIZENWSE},
        {IDC_SIZENESW, SDL_SYSTEM_CURSOR_SIZENESW}, {IDC_SIZEWE, SDL_SYSTEM_CURSOR_SIZEWE},
        {IDC_SIZENS, SDL_SYSTEM_CURSOR_SIZENS},     {IDC_SIZE, SDL_SYSTEM_CURSOR_SIZEALL},
        {IDC_SIZEALL, SDL_SYSTEM_CURSOR_SIZEALL},   {IDC_NO, SDL_SYSTEM_CURSOR_NO},
        {IDC_HAND, SDL_SYSTEM_CURSOR_HAND},         {IDC_APPSTARTING, SDL_SYSTEM_CURSOR_WAITARROW},
    };
    for (const auto& cursor : kCursors) {
        if (reinterpret_cast<uintptr_t>(cursor.windowsId) == id)
            return cursor.sdl;
    }
    // IDC_ARROW, and the ones SDL has no picture for (IDC_UPARROW, IDC_HELP, IDC_ICON).
    return SDL_SYSTEM_CURSOR_ARROW;
}

// Where the virtual screen shows on the desktop while a window covers all of it: scaled to fit with its
// proportions, centred, black around it.
struct KScreenMapping {
    double zoom = 1;
    int originX = 0;
    int originY = 0;
};

bool CoversScreen(const RECT& frame, int width, int height) {
    return frame.left <= 0 && frame.top <= 0 && frame.right >= width && frame.bottom >= height;
}

KScreenMapping FitScreenOnDesktop(int screenWidth, int screenHeight, int desktopWidth, int desktopHeight) {
    KScreenMapping m;
    m.zoom = std::min(double(desktopWidth) / screenWidth, double(desktopHeight) / screenHeight);
    m.originX = int((desktopWidth - screenWidth * m.zoom) / 2);
    m.originY = int((desktopHeight - screenHeight * m.zoom) / 2);
    return m;
}

int Scaled(int value, double zoom) {
    return int(std::lround(value * zoom));
}

class KSdlBackend : public KBackend, public KNativeWindowSource {
public:
    explicit KSdlBackend(const KBackendConfig& config) : scale_(std::max(1, config.scale)) {
        // The program's own signal handling stands; SDL would turn Ctrl+C into an event nobody reads.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // A click that activates a window also reaches it, as on Windows.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            FailWithoutWindow();
        RequireVisibleDisplay();
        // Characters come from SDL's text input, which follows the desktop's keyboard layout (AltGr, dead
        // keys); TranslateMessage then adds only the control characters (TypesCharacters).
        SDL_StartTextInput();
        wakeEvent_ = SDL_RegisterEvents(1);
    }

    ~KSdlBackend() override {
        windows_.clear();
        for (auto& [id, cursor] : cursors_)
            SDL_FreeCursor(cursor);
        if (imageCursor_)
            SDL_FreeCursor(imageCursor_);
        beeper_.reset();
        audio_.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        // The last user of SDL also lets go of what SDL keeps beside its subsystems (its bus connection).
        if (SDL_WasInit(0) == 0)
            SDL_Quit();
    }

    const char* Name() const override { return "sdl"; }

    DWORD Now() override { return static_cast<DWORD>(SDL_GetTicks64()); }
    void Sleep(DWORD ms) override { SDL_Delay(ms); }

    void PumpInput(KInputSink& sink) override {
        if (held_) {
            SDL_Event event = *held_;
            held_.reset();
            Handle(event, sink);
        }
        SDL_Event event;
        while (SDL_PollEvent(&event))
            Handle(event, sink);
    }

    void WaitForInput(std::optional<DWORD> deadline) override {
        if (held_)
            return;
        SDL_Event event;
        int got = 0;
        if (deadline) {
            int32_t remaining = static_cast<int32_t>(*deadline - Now());
            if (remaining <= 0)
                return;
            got = SDL_WaitEventTimeout(&event, remaining);
        } else {
            got = SDL_WaitEvent(&event);
        }
        if (!got)
            return;
        if (event.type == wakeEvent_)
            wakePending_ = false;
        else
            held_ = event;
    }

    void Wake() override {
        // One wake event in the queue is enough; the flag keeps a busy poster from flooding it.
        if (wakePending_.exchange(true))
            return;
        SDL_Event event{};
        event.type = wakeEvent_;
        if (SDL_PushEvent(&event) != 1)
            wakePending_ = false;
    }

    void WindowShown(const KWindowNotice& notice) override {
        KSdlWindow* w = Find(notice.hwnd);
        if (!w)
            w = Create(notice);
        Note(*w, notice);
        w->shown = true;
        PlaceAll();
        SDL_ShowWindow(w->window);
    }

    void WindowMoved(const KWindowNotice& notice) override {
        if (KSdlWindow* w = Find(notice.hwnd)) {
            Note(*w, notice);
            PlaceAll();
        }
    }

    void WindowTitleChanged(const KWindowNotice& notice) override {
        if (KSdlWindow* w = Find(notice.hwnd))
            SDL_SetWindowTitle(w->window, TitleFromCp1252(notice.title).c_str());
    }

    void WindowHidden(const KWindowNotice& notice) override {
        if (KSdlWindow* w = Find(notice.hwnd)) {
            w->shown = false;
            SDL_HideWindow(w->window);
            PlaceAll();
        }
    }

    void WindowDestroyed(const KWindowNotice& notice) override {
        windows_.erase(notice.hwnd.id);
        PlaceAll();
    }

    void Present(HWND topLevel, const KSurface& surface, const RECT* rects, size_t count) override {
        KSdlWindow* w = Find(topLevel);
        if (!w || surface.width <= 0 || surface.height <= 0)
            return;
        if (w->textureWidth != surface.width || w->textureHeight != surface.height) {
            MakeTexture(*w, surface.width, surface.height);
            Upload(*w, surface, RECT{0, 0, surface.width, surface.height});
        } else {
            for (size_t i = 0; i < count; ++i)
                Upload(*w, surface, ClipToSurface(rects[i], surface));
        }
        Render(*w);
        SDL_RenderPresent(w->renderer);
    }

    bool DialogAnswerMayArrive() override { return true; }

    void CursorImageChanged(const KCursorImage& image, bool visible) override {
        if (!visible || image.width <= 0 || image.height <= 0) {
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        // SDL copies the pixels into the cursor, so the surface only borrows them for the call.
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(image.argb.data()), image.width,
                                               image.height, 32, image.width * 4, SDL_PIXELFORMAT_ARGB8888);
        SDL_Cursor* cursor = surface ? SDL_CreateColorCursor(surface, image.hotX, image.hotY) : nullptr;
        if (surface)
            SDL_FreeSurface(surface);
        if (cursor) {
            SDL_SetCursor(cursor);
            if (imageCursor_)
                SDL_FreeCursor(imageCursor_);
            imageCursor_ = cursor;
        }
        SDL_ShowCursor(SDL_ENABLE);
    }

    void CursorChanged(uint32_t systemCursorId, bool visible) override {
        if (!visible || systemCursorId == 0) {
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        if (SDL_Cursor* cursor = SystemCursor(SystemCursorFor(systemCursorId)))
            SDL_SetCursor(cursor);
        SDL_ShowCursor(SDL_ENABLE);
    }

    void WarpPointer(POINT screen) override {
        for (auto& [id, w] : windows_) {
            const RECT& c = w->client;
            bool inside =
                screen.x >= c.left && screen.x < c.right && screen.y >= c.top && screen.y < c.bottom;
            if (inside && (SDL_GetWindowFlags(w->window) & SDL_WINDOW_SHOWN)) {
                SDL_WarpMouseInWindow(w->window, w->offsetX + Scaled(screen.x - c.left, w->zoom),
                                      w->offsetY + Scaled(screen.y - c.top, w->zoom));
                return;
            }
        }
        const KScreenMapping m = mapping_.value_or(KScreenMapping{double(scale_), 0, 0});
        SDL_WarpMouseGlobal(m.originX + Scaled(screen.x, m.zoom), m.originY + Scaled(screen.y, m.zoom));
    }

    // MessageBeep asks for no frequency (0): its own short tone; Beep gives its frequency and duration.
    void SetClipboardText(const std::string& text) override {
        SDL_SetClipboardText(Utf8FromCp1252(text).c_str());
    }

    bool GetClipboardText(std::string& text) override {
        char* utf8 = SDL_HasClipboardText() ? SDL_GetClipboardText() : nullptr;
        text = utf8 ? Cp1252FromUtf8Dropping(utf8) : std::string();
        SDL_free(utf8);
        return !text.empty();
    }

    void ClearClipboard() override { SDL_SetClipboardText(""); }

    bool TypesCharacters() const override { return true; }

    void Beep(UINT, DWORD frequency, DWORD durationMs) override {
        if (!beeper_)
            beeper_ = std::make_unique<KSdlBeeper>();
        if (frequency == 0)
            beeper_->Sound(KSdlBeeper::kMessageFrequency, KSdlBeeper::kMessageDurationMs);
        else
            beeper_->Sound(frequency, durationMs);
    }

    bool OpenAudioOutput() override {
        if (!audio_)
            audio_ = std::make_unique<KSdlAudioOutput>();
        return audio_->Open();
    }
    void QueueAudioOutput(const int16_t* stereo, size_t frames) override {
        if (audio_)
            audio_->Queue(stereo, frames);
    }
    size_t QueuedAudioOutputFrames() override { return audio_ ? audio_->QueuedFrames() : 0; }

    bool ReadPixels(HWND topLevel, KSurface& pixels) {
        KSdlWindow* w = Find(topLevel);
        if (!w || !w->texture)
            return false;
        Render(*w);
        // The whole SDL window: the client area at its zoom, and what lies around it when it covers the
        // desktop.
        if (SDL_GetRendererOutputSize(w->renderer, &pixels.width, &pixels.height) != 0)
            return false;
        pixels.stride = KSurface::StrideFor(pixels.width);
        pixels.pixels.assign(static_cast<size_t>(pixels.stride) * pixels.height, 0);
        SDL_Rect all{0, 0, pixels.width, pixels.height};
        return SDL_RenderReadPixels(w->renderer, &all, SDL_PIXELFORMAT_BGR24, pixels.pixels.data(),
                                    pixels.stride) == 0;
    }

    bool NativeWindowOf(HWND hwnd, KNativeWindow& native) override {
        KSdlWindow* w = Find(hwnd);
        if (!w || !SdlX11WindowOf(w->window, native.display, native.window))
            return false;
        native.zoom = w->zoom;
        native.offsetX = w->offsetX;
        native.offsetY = w->offsetY;
        return true;
    }

private:
    KSdlWindow* Find(HWND hwnd) {
        auto it = windows_.find(hwnd.id);
        return it == windows_.end() ? nullptr : it->second.get();
    }

    KSdlWindow* FindBySdlId(Uint32 windowId) {
        for (auto& [id, w] : windows_) {
            if (SDL_GetWindowID(w->window) == windowId)
                return w.get();
        }
        return nullptr;
    }

    KSdlWindow* Create(const KWindowNotice& notice) {
        auto w = std::make_unique<KSdlWindow>();
        w->hwnd = notice.hwnd;
        // The SDL window shows the client area with the scroll bars beside it, as the surface holds them.
        w->client = notice.innerRect;
        // A window without a frame (a cover, a popup) gets none from the window manager either.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (SameRect(notice.windowRect, notice.innerRect))
            flags |= SDL_WINDOW_BORDERLESS;
        if (notice.topmost)
            flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        w->window = SDL_CreateWindow(TitleFromCp1252(notice.title).c_str(), notice.innerRect.left * scale_,
                                     notice.innerRect.top * scale_, Width(notice.innerRect) * scale_,
                                     Height(notice.innerRect) * scale_, flags);
        if (!w->window)
            FailWithoutWindow();
        // No vertical sync: a transition effect presents many steps in a row and must not wait for each.
        w->renderer = SDL_CreateRenderer(w->window, -1, 0);
        if (!w->renderer)
            FailWithoutWindow();
        KSdlWindow* made = w.get();
        windows_[notice.hwnd.id] = std::move(w);
        return made;
    }

    // What the window system says of the window; placing it on the desktop follows in PlaceAll.
    void Note(KSdlWindow& w, const KWindowNotice& notice) {
        w.client = notice.innerRect;
        w.frame = notice.windowRect;
        SDL_SetWindowAlwaysOnTop(w.window, notice.topmost ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowTitle(w.window, TitleFromCp1252(notice.title).c_str());
    }

    // While a shown window covers the whole virtual screen (a full-screen publication, at the display mode
    // it asked for or not), the virtual screen is mapped onto the desktop: that window fills the desktop
    // with black around the screen's picture, and the others are placed and scaled alike. Otherwise each
    // window shows where it is at the backend's own zoom.
    void PlaceAll() {
        const int screenWidth = std::max(1, GetSystemMetrics(SM_CXSCREEN));
        const int screenHeight = std::max(1, GetSystemMetrics(SM_CYSCREEN));
        KSdlWindow* cover = nullptr;
        for (auto& [id, w] : windows_)
            if (w->shown && CoversScreen(w->frame, screenWidth, screenHeight))
                cover = w.get();
        SDL_DisplayMode desktop{};
        mapping_.reset();
        if (cover && SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
            mapping_ = FitScreenOnDesktop(screenWidth, screenHeight, desktop.w, desktop.h);
            desktopWidth_ = desktop.w;
            desktopHeight_ = desktop.h;
        }
        for (auto& [id, w] : windows_)
            Place(*w, w.get() == cover);
    }

    void Place(KSdlWindow& w, bool coversScreen) {
        const bool fullScreen = coversScreen && mapping_;
        if (fullScreen != w.fullScreen) {
            // The window first takes the desktop's place itself: without a window manager (a bare X
            // server) nobody else would resize it.
            if (fullScreen) {
                SDL_SetWindowPosition(w.window, 0, 0);
                SDL_SetWindowSize(w.window, desktopWidth_, desktopHeight_);
            }
            SDL_SetWindowFullscreen(w.window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            w.fullScreen = fullScreen;
        }
        if (fullScreen) {
            w.zoom = mapping_->zoom;
            w.offsetX = mapping_->originX + Scaled(w.client.left, w.zoom);
            w.offsetY = mapping_->originY + Scaled(w.client.top, w.zoom);
            return;
        }
        const KScreenMapping m = mapping_.value_or(KScreenMapping{double(scale_), 0, 0});
        w.zoom = m.zoom;
        w.offsetX = w.offsetY = 0;
        SDL_SetWindowPosition(w.window, m.originX + Scaled(w.client.left, m.zoom),
                              m.originY + Scaled(w.client.top, m.zoom));
        SDL_SetWindowSize(w.window, std::max(1, Scaled(Width(w.client), m.zoom)),
                          std::max(1, Scaled(Height(w.client), m.zoom)));
    }

    void MakeTexture(KSdlWindow& w, int width, int height) {
        if (w.texture)
            SDL_DestroyTexture(w.texture);
        w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                      width, height);
        if (!w.texture)
            FailWithoutWindow();
        w.textureWidth = width;
        w.textureHeight = height;
    }

    void Upload(KSdlWindow& w, const KSurface& surface, const RECT& r) {
        if (r.right <= r.left || r.bottom <= r.top)
            return;
        SDL_Rect area{r.left, r.top, r.right - r.left, r.bottom - r.top};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(w.texture, &area, &pixels, &pitch) != 0)
            return;
        auto* out = static_cast<uint8_t*>(pixels);
        for (int y = 0; y < area.h; ++y) {
            const uint8_t* in = surface.Row(r.top + y) + 3 * r.left;
            CopyRowToTexture(in, reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * pitch), area.w);
        }
        SDL_UnlockTexture(w.texture);
    }

    void Render(KSdlWindow& w) {
        // The whole window, at the size it has now: SDL learns of a change of size only from the event
        // queue, which a full-screen switch outruns.
        SDL_RenderSetViewport(w.renderer, nullptr);
        SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
        SDL_RenderClear(w.renderer);
        if (!w.texture)
            return;
        SDL_Rect zoomed{w.offsetX, w.offsetY, Scaled(w.textureWidth, w.zoom), Scaled(w.textureHeight, w.zoom)};
        SDL_RenderCopy(w.renderer, w.texture, nullptr, &zoomed);
    }

    SDL_Cursor* SystemCursor(SDL_SystemCursor which) {
        auto it = cursors_.find(which);
        if (it != cursors_.end())
            return it->second;
        SDL_Cursor* cursor = SDL_CreateSystemCursor(which);
        if (cursor)
            cursors_[which] = cursor;
        return cursor;
    }

    // From SDL's pixels in the window back to the virtual screen; points left of or above the client area
    // (during a drag) stay outside it.
    POINT ToScreen(const KSdlWindow& w, int x, int y) const {
        return POINT{w.client.left + LONG(std::floor((x - w.offsetX) / w.zoom)),
                     w.client.top + LONG(std::floor((y - w.offsetY) / w.zoom))};
    }

    void HandleKey(const SDL_KeyboardEvent& key, KInputSink& sink) {
        KSdlKey mapped = MapSdlKey(key.keysym.scancode, key.keysym.sym, key.keysym.mod);
        if (mapped.vk == 0)
            return;
        if (key.type == SDL_KEYUP) {
            sink.KeyUp(mapped.vk, mapped.scanCode, mapped.extended);
            return;
        }
        sink.KeyDown(mapped.vk, mapped.scanCode, mapped.extended);
    }

    // Typed text as characters of code page 1252; what the code page lacks is dropped. With the left Alt
    // alone held the keys are system keys, whose characters TranslateMessage makes.
    static void HandleText(const SDL_TextInputEvent& input, KInputSink& sink) {
        const SDL_Keymod mods = SDL_GetModState();
        if ((mods & KMOD_LALT) && !(mods & KMOD_CTRL))
            return;
        for (char c : Cp1252FromUtf8Dropping(input.text)) {
            const auto ch = static_cast<BYTE>(c);
            if (ch >= 0x20 && ch != 0x7F)
                sink.Char(ch);
        }
    }

    void HandleMouseButton(const SDL_MouseButtonEvent& button, KInputSink& sink) {
        KSdlWindow* w = FindBySdlId(button.windowID);
        if (!w)
            return;
        KMouseButton which;
        switch (button.button) {
        case SDL_BUTTON_LEFT:
            which = KMouseButton::Left;
            break;
        case SDL_BUTTON_RIGHT:
            which = KMouseButton::Right;
            break;
        case SDL_BUTTON_MIDDLE:
            which = KMouseButton::Middle;
            break;
        default:
            return;
        }
        sink.MouseButton(which, button.type == SDL_MOUSEBUTTONDOWN, ToScreen(*w, button.x, button.y));
    }

    void HandleWheel(const SDL_MouseWheelEvent& wheel, KInputSink& sink) {
        KSdlWindow* w = FindBySdlId(wheel.windowID);
        if (!w || wheel.y == 0)
            return;
        // A flipped ("natural") wheel stays flipped: Windows, too, reports the turn as the user set it up.
        sink.MouseWheel(ToScreen(*w, wheel.mouseX, wheel.mouseY), wheel.y * 120);
    }

    void HandleWindowEvent(const SDL_WindowEvent& event, KInputSink& sink) {
        KSdlWindow* w = FindBySdlId(event.windowID);
        if (!w)
            return;
        switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            sink.CloseRequested(w->hwnd);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            sink.FocusChanged(w->hwnd, true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            sink.FocusChanged(w->hwnd, false);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: // as on a switch to full screen, which the display makes later
            Render(*w);
            SDL_RenderPresent(w->renderer);
            break;
        default:
            break;
        }
    }

    void Handle(const SDL_Event& event, KInputSink& sink) {
        if (event.type == wakeEvent_) {
            wakePending_ = false;
            return;
        }
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            HandleKey(event.key, sink);
            break;
        case SDL_TEXTINPUT:
            HandleText(event.text, sink);
            break;
        case SDL_MOUSEMOTION:
            if (KSdlWindow* w = FindBySdlId(event.motion.windowID))
                sink.MouseMove(ToScreen(*w, event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            HandleMouseButton(event.button, sink);
            break;
        case SDL_MOUSEWHEEL:
            HandleWheel(event.wheel, sink);
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(event.window, sink);
            break;
        default:
            break;
        }
    }

    int scale_;
    std::optional<KScreenMapping> mapping_; // while a window covers the virtual screen
    int desktopWidth_ = 0, desktopHeight_ = 0;
    Uint32 wakeEvent_ = 0;
    std::atomic<bool> wakePending_{false};
    std::optional<SDL_Event> held_; // taken off the queue by WaitForInput, handed out by the next pump
    std::map<uint32_t, std::unique_ptr<KSdlWindow>> windows_;
    std::map<SDL_SystemCursor, SDL_Cursor*> cursors_;
    std::unique_ptr<KSdlBeeper> beeper_;     // opened with the first beep
    std::unique_ptr<KSdlAudioOutput> audio_; // opened with the first sound device
    SDL_Cursor* imageCursor_ = nullptr;      // the file cursor set last; freed once another replaces it
};

} // namespace

std::unique_ptr<KBackend> CreateSdlBackend(const KBackendConfig& config) {
    return std::make_unique<KSdlBackend>(config);
}

bool ReadSdlWindowPixels(KBackend& backend, HWND topLevel, KSurface& pixels) {
    auto* sdl = dynamic_cast<KSdlBackend*>(&backend);
    return sdl && sdl->ReadPixels(topLevel, pixels);
}
