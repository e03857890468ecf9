// The message queue: posted messages, the quit flag, input, paint and timer synthesis, and dispatching.
#include "platform/WinTime.h"
#include "platform/WindowSurfaces.h"
#include "platform/winsys/EventLog.h"
#include "platform/winsys/InputRouter.h"
#include "platform/winsys/NativeHost.h"
#include "platform/winsys/ScrollBars.h"
#include "platform/winsys/WinSysState.h"
#include "platform/winsys/WindowSystem.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// The longest sleep while a native pump hook is set; NextDeadline applies it.
constexpr DWORD kNativePumpIntervalMs = 10;

// As a filter window, this value asks for messages that belong to no window.
const HWND kThreadMessagesOnly = HWND(0xFFFFFFFFu);

// One retrieval's conditions. A range of 0 to 0 means any message and a null window means any
// target; a real window also admits messages for its children.
struct KFilter {
    HWND hwnd;
    UINT min = 0;
    UINT max = 0;
    bool Unfiltered() const { return !hwnd && min == 0 && max == 0; }
    bool Matches(HWND target, UINT message) const {
        if (!(min == 0 && max == 0) && (message < min || message > max)) {
            return false;
        }
        if (!hwnd) {
            return true;
        }
        if (hwnd == kThreadMessagesOnly) {
            return !target;
        }
        return target == hwnd || IsChild(hwnd, target);
    }
};

// Stamps the message with the clock and pointer position of this moment. It reads the pointer
// without a lock, so PostMessageA, which other threads may call, fills in its message itself.
MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    KWinSys& sys = WinSys();
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = sys.backend->Now();
    msg.pt = sys.cursorPos;
    return msg;
}

// Takes the oldest match, so messages that pass the filter keep their order while others stay
// where they are.
bool TakeFromList(std::deque<MSG>& list, const KFilter& filter, bool remove, MSG& out) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (filter.Matches(it->hwnd, it->message)) {
            out = *it;
            if (remove) {
                list.erase(it);
            }
            return true;
        }
    }
    return false;
}

bool TakeInput(const KFilter& filter, bool remove, MSG& out) {
    auto& queue = WinSys().inputQueue;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (filter.Matches(it->msg.hwnd, it->msg.message)) {
            out = it->msg;
            if (remove) {
                // Taking the message moves the program's view of the keyboard forward to the
                // snapshot stored with it. A mere peek must not do this, or GetKeyState would run
                // ahead of the messages.
                WinSys().syncKeys = it->keys;
                queue.erase(it);
            }
            return true;
        }
    }
    return false;
}

bool TakePosted(const KFilter& filter, bool remove, MSG& out) {
    KWinSys& sys = WinSys();
    // Other threads post into this list, so it is touched only under the mutex; the input queue
    // has no such lock.
    std::lock_guard lock(sys.postedMutex);
    return TakeFromList(sys.posted, filter, remove, out);
}

// The quit is handed out only to an unfiltered retrieval, and only once no posted message is left.
bool TakeQuit(const KFilter& filter, bool remove, MSG& out) {
    if (!filter.Unfiltered()) {
        return false;
    }
    KWinSys& sys = WinSys();
    int code;
    {
        std::lock_guard lock(sys.postedMutex);
        // Checked again under the lock, because another thread may have posted since TakePosted
        // found nothing.
        if (!sys.quitPending || !sys.posted.empty()) {
            return false;
        }
        code = sys.quitCode;
        if (remove) {
            sys.quitPending = false;
        }
    }
    out = MakeMessage(HWND(), WM_QUIT, static_cast<WPARAM>(code), 0);
    return true;
}

// Has no `remove` argument because nothing is queued: the message is made up anew for as long as
// the window has an invalid area. A handler that does not validate it, as BeginPaint does, gets
// WM_PAINT again and again.
bool TakePaint(const KFilter& filter, MSG& out) {
    for (auto& [id, w] : WinSys().windows) {
        if (w->hasInvalid && !w->destroying && IsVisibleOnScreen(w.get()) &&
            filter.Matches(w->hwnd, WM_PAINT)) {
            out = MakeMessage(w->hwnd, WM_PAINT, 0, 0);
            return true;
        }
    }
    return false;
}

bool TakeTimer(const KFilter& filter, bool remove, MSG& out) {
    KWinSys& sys = WinSys();
    const DWORD now = sys.backend->Now();
    KTimer* earliest = nullptr;
    // Picks the matching timer that has been due the longest; of two due at the same time, the one
    // earlier in the list wins.
    for (KTimer& t : sys.timers) {
        if (TimeIsDue(now, t.due) && filter.Matches(t.hwnd, WM_TIMER) &&
            (!earliest || TimeBefore(t.due, earliest->due))) {
            earliest = &t;
        }
    }
    if (!earliest) {
        return false;
    }
    out = MakeMessage(earliest->hwnd, WM_TIMER, earliest->id, reinterpret_cast<LPARAM>(earliest->proc));
    if (remove) {
        // A 50 ms timer due at 100 and taken at 270 is next due at 320.
        earliest->due = now + earliest->interval; // a late timer fires once, not once per missed interval
    }
    return true;
}

// Asks the window to choose its cursor before the program handles the mouse message. While a
// window has the capture nothing is asked, so the cursor set by that window stays.
void SendSetCursorFor(const MSG& msg) {
    const bool pointerMessage = msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONDOWN ||
                                msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN;
    const bool nonClient =
        msg.message == WM_NCMOUSEMOVE || msg.message == WM_NCLBUTTONDOWN || msg.message == WM_NCRBUTTONDOWN;
    if ((!pointerMessage && !nonClient) || WinSys().capture) {
        return;
    }
    const WORD hit = nonClient ? static_cast<WORD>(msg.wParam) : static_cast<WORD>(HTCLIENT);
    // The mouse message the cursor is set for: a non-client one names its client counterpart.
    const WORD mouse =
        static_cast<WORD>(nonClient ? msg.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE : msg.message);
    if (KWindow* w = LookupWindow(msg.hwnd)) {
        CallProc(w, WM_SETCURSOR, static_cast<WPARAM>(msg.hwnd), MAKELPARAM(hit, mouse));
    }
}

// One pass of the queue, shared by peeking, getting and waiting. Input is pumped and due clock
// events run before the search, so what they post can be found in this same pass. Both the pump
// hook and the clock events may run other code, even when the caller only peeks.
bool PeekCore(MSG& out, const KFilter& filter, bool remove, bool countsAsEmptyPeek) {
    KWinSys& sys = WinSys();
    sys.backend->PumpInput(*sys.input);
    RunNativePumpHook();
    RunDueClockEvents();
    PresentDamagedWindows();
    // The order of the terms is the priority, and the first hit stops the search: posted messages,
    // quit, input, paint, timers. Painting and timers therefore wait until no matching posted
    // message or input is left.
    bool found = TakePosted(filter, remove, out) || TakeQuit(filter, remove, out) ||
                 TakeInput(filter, remove, out) || TakePaint(filter, out) || TakeTimer(filter, remove, out);
    if (!found) {
        // Only PeekMessageA counts here; the blocking calls go on to wait by themselves.
        if (countsAsEmptyPeek) {
            sys.backend->NoteEmptyPeek();
        }
        return false;
    }
    if (remove) {
        // GetMessageTime and GetMessagePos report the last message removed, so a peek leaves them
        // alone.
        sys.lastMessageTime = static_cast<LONG>(out.time);
        sys.lastMessagePos = MAKELONG(static_cast<WORD>(out.pt.x), static_cast<WORD>(out.pt.y));
        if (out.message == WM_QUIT) {
            LogEvent(KLogRecord("quit").Int("code", static_cast<int64_t>(static_cast<int>(out.wParam))));
        }
        // Calls the window procedure directly, so program code runs here before the retrieval
        // returns.
        SendSetCursorFor(out);
    }
    return true;
}

// The earliest clock time at which something may become ready for a filter (timers, clock events).
std::optional<DWORD> NextDeadline(const KFilter& filter) {
    KWinSys& sys = WinSys();
    std::optional<DWORD> deadline;
    auto consider = [&](DWORD when) {
        if (!deadline || TimeBefore(when, *deadline)) {
            deadline = when;
        }
    };
    for (const KTimer& t : sys.timers) {
        if (filter.Matches(t.hwnd, WM_TIMER)) {
            consider(t.due);
        }
    }
    // Clock events count whatever the filter is, because PeekCore runs them on each pass.
    for (const KClockEvent& e : sys.clockEvents) {
        consider(e.when);
    }
    // A loaded library's event loop gets its turns while the program waits.
    if (HasNativePumpHook()) {
        consider(sys.backend->Now() + kNativePumpIntervalMs);
    }
    return deadline;
}

DWORD CurrentThreadNumber() {
    static std::atomic<DWORD> counter{0};
    // Each thread draws its number on its first call and keeps it: 1 for the first thread to ask,
    // 2 for the next.
    thread_local DWORD number = ++counter;
    return number;
}

} // namespace

void PostInputMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    KWinSys& sys = WinSys();
    MSG msg = MakeMessage(hwnd, message, wParam, lParam);
    // Only the newest entry is replaced, so a move is not merged across a button or key message
    // and the order of events is kept.
    if (message == WM_MOUSEMOVE && !sys.inputQueue.empty() &&
        sys.inputQueue.back().msg.message == WM_MOUSEMOVE) {
        sys.inputQueue.back() = KInputMessage{msg, sys.keys}; // moves in a row are coalesced into the last
        return;
    }
    // The key table is copied with each message, because the live one may have changed by the time
    // the program takes it.
    sys.inputQueue.push_back(KInputMessage{msg, sys.keys});
}

void RunDueClockEvents() {
    KWinSys& sys = WinSys();
    const DWORD now = sys.backend->Now();
    // Due events are moved out before any runs, since an action may schedule or cancel events and
    // so change the list being walked. An event scheduled by an action waits for the next pass,
    // even if it is already due.
    std::vector<KClockEvent> due;
    auto& events = sys.clockEvents;
    for (auto it = events.begin(); it != events.end();) {
        if (TimeIsDue(now, it->when)) {
            due.push_back(std::move(*it));
            it = events.erase(it);
        } else {
            ++it;
        }
    }
    // Runs them in order of their times; events with equal times keep the order in which they were
    // scheduled.
    std::stable_sort(due.begin(), due.end(),
                     [](const KClockEvent& a, const KClockEvent& b) { return TimeBefore(a.when, b.when); });
    for (KClockEvent& e : due) {
        e.action();
    }
}

uint64_t ScheduleClockEvent(DWORD when, std::function<void()> action) {
    KWinSys& sys = WinSys();
    const uint64_t id = sys.nextClockEventId++;
    sys.clockEvents.push_back(KClockEvent{id, when, std::move(action)});
    return id;
}

void CancelClockEvent(uint64_t id) {
    auto& events = WinSys().clockEvents;
    events.erase(
        std::remove_if(events.begin(), events.end(), [id](const KClockEvent& e) { return e.id == id; }),
        events.end());
}

void PushDialogAnswer(int button, const std::string& text) {
    // The answer is stored before the wake-up message is queued, so the loop that wakes finds it.
    WinSys().answers.push_back(KDialogAnswer{button, text});
    PostInputMessage(HWND(), WM_NULL, 0, 0); // wakes the modal loop that waits for it
}

// Hands out answers oldest first; with none waiting, both outputs are left unchanged.
bool TakeDialogAnswer(int& button, std::string& text) {
    auto& answers = WinSys().answers;
    if (answers.empty()) {
        return false;
    }
    button = answers.front().button;
    text = answers.front().text;
    answers.pop_front();
    return true;
}

bool DialogAnswerMayArrive() {
    return WinSys().backend->DialogAnswerMayArrive();
}

// ---- Retrieval ----

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    MSG local;
    if (!PeekCore(local, KFilter{hwnd, filterMin, filterMax}, (removeFlags & PM_REMOVE) != 0, true)) {
        return FALSE;
    }
    // A null `msg` is accepted; with PM_REMOVE the message is removed all the same.
    if (msg) {
        *msg = local;
    }
    return TRUE;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg || (hwnd && hwnd != kThreadMessagesOnly && !IsWindow(hwnd))) {
        // An invalid window gives -1, which is neither TRUE nor FALSE; a loop that tests only for
        // nonzero treats it as a message.
        return -1;
    }
    const KFilter filter{hwnd, filterMin, filterMax};
    KWinSys& sys = WinSys();
    while (!PeekCore(*msg, filter, true, false)) {
        // Sleeps until the next timer or clock event at the latest, then makes a full new pass;
        // waking up does not by itself mean that a message fits the filter.
        sys.backend->WaitForInput(NextDeadline(filter));
    }
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
    MSG msg;
    const KFilter any{};
    KWinSys& sys = WinSys();
    // Looks without removing, so the message that ends the wait is still there for the next
    // retrieval.
    while (!PeekCore(msg, any, false, false)) {
        sys.backend->WaitForInput(NextDeadline(any));
    }
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) {
        return FALSE;
    }
    const BYTE ch = CharacterForKey(static_cast<UINT>(msg->wParam));
    // A backend that types characters itself gives every printable one; the key table adds the rest.
    const bool typedByBackend = msg->message == WM_KEYDOWN && WinSys().backend->TypesCharacters() &&
                                ch >= 0x20 && ch != 0x7F;
    if (ch && !typedByBackend) {
        // Posted messages go ahead of input, so the character reaches the program before the next
        // key that is already waiting.
        PostMessageA(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, msg->lParam);
    }
    // TRUE says that the message was a key press, even if it gave no character.
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) {
        return 0;
    }
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only the procedure of a live timer is called, never an address a message merely carries.
        for (const KTimer& t : WinSys().timers) {
            if (t.hwnd == msg->hwnd && t.id == msg->wParam &&
                reinterpret_cast<LPARAM>(t.proc) == msg->lParam) {
                // Copied first and followed by an immediate return, because the procedure may set
                // or kill timers and so invalidate the loop's reference.
                TIMERPROC proc = t.proc;
                proc(msg->hwnd, WM_TIMER, msg->wParam, WinSys().backend->Now());
                return 0;
            }
        }
        return 0;
    }
    KWindow* w = LookupWindow(msg->hwnd);
    return w ? CallProc(w, msg->message, msg->wParam, msg->lParam) : 0;
}

// Calls the window procedure at once, past the queue, and returns its result; a missing window
// gives 0.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    KWindow* w = LookupWindow(hwnd);
    return w ? CallProc(w, message, wParam, lParam) : 0;
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    KWinSys& sys = WinSys();
    // Only the queue's own thread checks the window. A message posted from another thread is
    // queued unchecked, and DispatchMessageA drops it if no such window is found.
    if (std::this_thread::get_id() == sys.queueThread && hwnd && !IsWindow(hwnd)) {
        return FALSE;
    }
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = sys.backend->Now();
    {
        std::lock_guard lock(sys.postedMutex);
        // The pointer position belongs to the queue's thread, so a post from elsewhere carries (0,
        // 0).
        msg.pt = std::this_thread::get_id() == sys.queueThread ? sys.cursorPos : POINT{};
        sys.posted.push_back(msg);
    }
    // Wakes the backend after the lock is released, so a waiting queue thread can take the message
    // without blocking on the mutex.
    sys.backend->Wake();
    return TRUE;
}

DWORD GetCurrentThreadId() {
    return CurrentThreadNumber();
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    // There is one message queue, so any thread number but that of its owner is refused.
    if (threadId != WinSys().queueThreadNumber) {
        return FALSE;
    }
    return PostMessageA(HWND(), message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    KWinSys& sys = WinSys();
    {
        std::lock_guard lock(sys.postedMutex);
        // A flag and not a queued message, which lets messages posted after this call still go out
        // before WM_QUIT. A second call before that replaces the exit code.
        sys.quitPending = true;
        sys.quitCode = exitCode;
    }
    sys.backend->Wake();
}

LONG GetMessageTime() {
    return WinSys().lastMessageTime;
}
DWORD GetMessagePos() {
    return WinSys().lastMessagePos;
}

DWORD GetQueueStatus(UINT flags) {
    KWinSys& sys = WinSys();
    DWORD status = 0;
    {
        std::lock_guard lock(sys.postedMutex);
        if (!sys.posted.empty()) {
            status |= QS_POSTMESSAGE;
        }
    }
    for (const KInputMessage& input : sys.inputQueue) {
        const MSG& m = input.msg;
        // Keys and moves are sorted out first; what remains in the mouse range counts as button
        // input, the wheel included.
        if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) {
            status |= QS_KEY;
        } else if (m.message == WM_MOUSEMOVE) {
            status |= QS_MOUSEMOVE;
        } else if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
            status |= QS_MOUSEBUTTON;
        }
    }
    for (auto& [id, w] : sys.windows) {
        if (w->hasInvalid && IsVisibleOnScreen(w.get())) {
            status |= QS_PAINT;
        }
    }
    const DWORD now = sys.backend->Now();
    for (const KTimer& t : sys.timers) {
        if (TimeIsDue(now, t.due)) {
            status |= QS_TIMER;
        }
    }
    status &= flags;
    return MAKELONG(static_cast<WORD>(status), static_cast<WORD>(status));
}

BOOL GetInputState() {
    return GetQueueStatus(QS_INPUT) ? TRUE : FALSE;
}

// ---- Timers ----

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    KWinSys& sys = WinSys();
    if (hwnd && !IsWindow(hwnd)) {
        return 0;
    }
    // An elapse of 0 becomes the minimum interval, and the cap keeps the due time within half the
    // range of the 32-bit clock.
    const DWORD interval = std::clamp<DWORD>(elapseMs, USER_TIMER_MINIMUM, 0x7FFFFFFFu);
    const DWORD due = sys.backend->Now() + interval;
    for (KTimer& t : sys.timers) {
        // Setting a timer that exists restarts it with the new interval and procedure instead of
        // adding a second one. With neither window nor id there is nothing to match, so a new
        // timer is made.
        if (t.hwnd == hwnd && t.id == id && (hwnd || id)) {
            t.interval = interval;
            t.due = due;
            t.proc = proc;
            return hwnd ? (id ? id : 1) : id;
        }
    }
    if (!hwnd) {
        // Without a window the queue chooses the id, and the caller must keep the returned one to
        // kill the timer.
        id = sys.nextTimerId++;
    }
    sys.timers.push_back(KTimer{hwnd, id, interval, due, proc});
    // Zero means failure, so a window's timer with id 0 is answered as 1, though it is stored
    // under 0.
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto& timers = WinSys().timers;
    // The window and id must be the pair under which the timer is stored.
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const KTimer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers.end()) {
        return FALSE;
    }
    timers.erase(it);
    return TRUE;
}

void KillTimersOf(HWND hwnd) {
    auto& timers = WinSys().timers;
    timers.erase(
        std::remove_if(timers.begin(), timers.end(), [&](const KTimer& t) { return t.hwnd == hwnd; }),
        timers.end());
}

// ---- Default processing ----

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    KWindow* w = LookupWindow(hwnd);
    if (!w) {
        return 0;
    }
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are not part of it and are masked off before the
        // comparison.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            SendMessageA(hwnd, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 says that Alt is held. It is needed because a key sent to an active window
        // without focus is also a system key, and plain F4 must not close that window.
        if (wParam == VK_F4 && (static_cast<DWORD>(lParam) & (1u << 29))) {
            SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Beginning and ending a paint validates the area; without it the queue would produce
        // WM_PAINT for this window forever.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        const KWindowPaintHooks& hooks = GetWindowPaintHooks();
        HBRUSH brush = w->cls ? w->cls->background : HBRUSH();
        // Zero reports that the background was not erased, here for want of a hook, a class brush
        // or a device context.
        if (!hooks.eraseBackground || !brush || !wParam) {
            return 0;
        }
        return hooks.eraseBackground(hwnd, HDC(static_cast<uint32_t>(wParam)), brush);
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !w->minimized) {
            SetFocus(hwnd);
        }
        return 0;
    case WM_MOUSEACTIVATE:
        return 1; // MA_ACTIVATE
    case WM_SETCURSOR: {
        // The parent is asked first and may settle the cursor for its child by answering TRUE.
        if ((w->style & WS_CHILD) && SendMessageA(w->parent, WM_SETCURSOR, wParam, lParam)) {
            return TRUE;
        }
        // Looked up again, because the parent's procedure may have destroyed this window and left
        // `w` dangling.
        KWindow* still = LookupWindow(hwnd);
        const WORD hit = LOWORD(static_cast<uintptr_t>(lParam));
        if (still && hit == HTCLIENT && still->cls && still->cls->cursor) {
            SetCursor(still->cls->cursor);
            return TRUE;
        }
        // Scroll bars and the size box between them show the arrow, whatever the client area shows.
        if (still && (hit == HTVSCROLL || hit == HTHSCROLL || hit == HTSIZE)) {
            SetCursor(LoadCursorA(HINSTANCE(), IDC_ARROW));
            return TRUE;
        }
        return FALSE;
    }
    case WM_NCLBUTTONDOWN:
        if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
            // The point is in screen coordinates, and the macros restore the sign of each half.
            TrackScrollBar(hwnd, static_cast<int>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        }
        return 0;
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->title.size());
    case WM_GETTEXT:
        return GetWindowTextA(hwnd, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_SETTEXT:
        return SetWindowTextA(hwnd, reinterpret_cast<LPCSTR>(lParam));
    default:
        return 0;
    }
}
