// The process-wide state of the window system (classes, windows, queue, timers, input) shared by its parts.
#pragma once

#include "platform/Backend.h"
#include "platform/WinUser.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct KWindowClass {
    ATOM atom = 0;
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance;
    HICON icon;
    HCURSOR cursor;
    HBRUSH background;
    HICON iconSmall;
};

// A standard scroll bar's numbers; a new bar scrolls from 0 to 100, as on Windows.
struct KScrollBarState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    bool tracking = false;         // the thumb is being dragged: it is drawn at trackPos
    UINT disabledArrows = 0;       // ESB_DISABLE_ bits from EnableScrollBar
    bool disabledNoScroll = false; // shown but disabled because SIF_DISABLENOSCROLL left nothing to scroll
    bool exists = false;           // a scroll call made the bar on a window created without its style
};

struct KWindow {
    HWND hwnd;
    std::shared_ptr<KWindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent; // child windows
    HWND owner;  // top-level windows
    bool messageOnly = false;
    HINSTANCE instance;
    UINT_PTR id = 0; // child windows: the control ID given as the menu
    LONG_PTR userData = 0;
    std::vector<uint8_t> extra;
    std::string title;
    RECT rect;               // frame rectangle in the parent's client coordinates (screen for top-level)
    bool hasInvalid = false; // the update region, kept as its bounding rectangle in client coordinates
    RECT invalid;
    bool invalidErase = false;
    std::vector<HWND> children;        // z-order, topmost first
    std::unique_ptr<KSurface> surface; // top-level windows other than message-only ones
    std::vector<RECT> damage;
    int shownIndex = -1;
    bool destroying = false;
    bool minimized = false;
    KScrollBarState scroll[2]; // SB_HORZ, SB_VERT
};

struct KTimer {
    HWND hwnd;
    UINT_PTR id = 0;
    DWORD interval = 0;
    DWORD due = 0;
    TIMERPROC proc = nullptr;
};

struct KClockEvent {
    uint64_t id = 0;
    DWORD when = 0;
    std::function<void()> action;
};

// An input message and the key table as it was when the input happened, which GetKeyState and
// TranslateMessage see once the message is taken.
struct KInputMessage {
    MSG msg;
    std::array<BYTE, 256> keys;
};

struct KDialogAnswer {
    int button = 0;
    std::string text;
};

struct KClickMemory {
    bool valid = false;
    HWND hwnd;
    UINT button = 0;
    DWORD time = 0;
    POINT pt;
};

class KInputRouter;
struct KCaret;
struct KFileCursors;

struct KWinSys {
    KWinSys();
    ~KWinSys();

    std::unique_ptr<KBackend> backend;
    KScreenInfo screen;
    KScreenInfo startScreen;               // the screen before any display-mode change
    int32_t displayModeLimitWidth = 32768; // the largest mode a test accepts (tests narrow it)
    int32_t displayModeLimitHeight = 32768;
    DWORD runStart = 0;
    std::thread::id queueThread;
    DWORD queueThreadNumber = 0;
    std::unique_ptr<KInputRouter> input;

    std::vector<std::shared_ptr<KWindowClass>> classes;
    ATOM nextAtom = 0xC000;
    std::map<uint32_t, std::unique_ptr<KWindow>> windows; // in creation order
    std::vector<HWND> topLevels;                          // z-order, topmost first
    uint32_t nextWindowId = 0x00010000;
    int shownCounter = 0;

    std::mutex postedMutex; // guards posted, quitPending and quitCode
    std::deque<MSG> posted;
    bool quitPending = false;
    int quitCode = 0;
    std::deque<KInputMessage> inputQueue;
    std::vector<KTimer> timers;
    UINT_PTR nextTimerId = 0x7FFF0001; // IDs of timers without a window
    std::vector<KClockEvent> clockEvents;
    uint64_t nextClockEventId = 1;
    std::deque<KDialogAnswer> answers;

    HWND focus;
    HWND capture;
    HWND active;
    std::array<BYTE, 256> keys{};     // live: 0x80 down, 0x01 toggled
    std::array<BYTE, 256> syncKeys{}; // as of the last input message taken
    POINT cursorPos;
    HCURSOR cursor;
    int cursorShowCount = 0;
    KClickMemory lastClick;
    LONG lastMessageTime = 0;
    DWORD lastMessagePos = 0;

    UINT keyboardSpeed = 31;
    UINT keyboardDelay = 1;
    BOOL fontSmoothing = FALSE;
    std::string endReason = "quit";
    std::shared_ptr<KCaret> caret; // the one caret of the queue, null when none was made
    UINT caretBlinkMs = 530;
    std::shared_ptr<KFileCursors> fileCursors; // cursors loaded from files, made on first use
    bool clipboardOpen = false;
    bool clipboardOpenFails = false;          // a test's stand-in for another program holding it
    std::vector<HGLOBAL> clipboardBlocks;     // blocks the clipboard owns until it is closed or emptied
};

// The state, created on first use with the backend chosen by the environment.
KWinSys& WinSys();
// The state without creating a backend (null before first use): for the clock in log lines.
KWinSys* WinSysIfStarted();
// Milliseconds since the run started on the backend's clock (0 before it starts).
uint64_t RunTimeMs();

KWindow* LookupWindow(HWND hwnd);
KWindow* TopLevelOf(KWindow* window);
bool IsVisibleOnScreen(const KWindow* window);
bool IsEnabledForInput(const KWindow* window);
POINT ClientOriginOnScreen(const KWindow* window);
RECT ClientRectInWindow(const KWindow* window); // client area in frame coordinates
// The client area with the window's scroll bars, in frame coordinates: what a top-level surface holds.
RECT InnerRectInWindow(const KWindow* window);
// The scroll bars came or went: the client area changed inside an unchanged frame (WM_SIZE is sent).
void NoteFrameChanged(KWindow* window, const RECT& oldClientInWindow);
LRESULT CallProc(KWindow* window, UINT message, WPARAM wParam, LPARAM lParam);
KWindowNotice NoticeFor(const KWindow* window);
void NoteTopLevelMovedOrResized(KWindow* window);

// Messages and queue.
void PostInputMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PresentDamagedWindows();
void KillTimersOf(HWND hwnd);
void PushDialogAnswer(int button, const std::string& text);
void RunDueClockEvents();
