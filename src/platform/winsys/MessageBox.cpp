// MessageBoxA: our own modal loop that keeps dispatching every message until the box is answered.
#include "platform/WinUser.h"
#include "platform/winsys/EventLog.h"
#include "platform/winsys/WinSysState.h"
#include "platform/winsys/WindowSystem.h"

#include <vector>

namespace {

std::vector<int> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

int DefaultButton(UINT type) {
    std::vector<int> buttons = ButtonsOf(type);
    size_t index = (type & MB_DEFMASK) >> 8;
    return buttons[index < buttons.size() ? index : 0];
}

const char* IconName(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return "error";
    case MB_ICONQUESTION:
        return "question";
    case MB_ICONEXCLAMATION:
        return "warning";
    case MB_ICONASTERISK:
        return "information";
    default:
        return "none";
    }
}

// An answer for a button the box does not have takes the default, as pressing nothing would.
int AnswerFor(UINT type, int button) {
    for (int b : ButtonsOf(type)) {
        if (b == button) {
            return button;
        }
    }
    LogEvent(KLogRecord("error")
                 .Str("what", "answer names a button the message box does not have")
                 .Int("button", button));
    return DefaultButton(type);
}

// Disables the owner for the box's life and gives it back enabled, however the loop ends.
class KModalOwner {
public:
    explicit KModalOwner(HWND owner) : owner_(owner) {
        if (owner_ && IsWindowEnabled(owner_)) {
            EnableWindow(owner_, FALSE);
            disabled_ = true;
        }
    }
    ~KModalOwner() {
        if (disabled_ && IsWindow(owner_)) {
            EnableWindow(owner_, TRUE);
        }
    }
    KModalOwner(const KModalOwner&) = delete;
    KModalOwner& operator=(const KModalOwner&) = delete;

private:
    HWND owner_;
    bool disabled_ = false;
};

// Tells the backend and the log that the box closed, also when a window procedure threw inside it.
class KOpenBox {
public:
    explicit KOpenBox(const KMessageBoxNotice& box) : box_(box) { WinSys().backend->MessageBoxOpened(box_); }
    ~KOpenBox() {
        WinSys().backend->MessageBoxClosed(box_, answer_);
        LogEvent(KLogRecord("message_box")
                     .Str("text", box_.text)
                     .Str("caption", box_.caption)
                     .Str("icon", IconName(box_.type))
                     .Int("answer", answer_));
    }
    void Answer(int answer) { answer_ = answer; }

private:
    KMessageBoxNotice box_;
    int answer_ = 0;
};

} // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    KMessageBoxNotice notice;
    notice.owner = owner;
    notice.text = text ? text : "";
    notice.caption = caption ? caption : "Error";
    notice.type = type;
    notice.defaultAnswer = DefaultButton(type);

    const HWND root = owner ? GetAncestor(owner, GA_ROOT) : HWND();
    bool quitTaken = false;
    int quitCode = 0;
    int answer = 0;
    {
        KModalOwner modal(root);
        KOpenBox box(notice);
        for (;;) {
            int button = 0;
            std::string ignoredText;
            if (TakeDialogAnswer(button, ignoredText)) {
                answer = AnswerFor(type, button);
                break;
            }
            if (!DialogAnswerMayArrive()) {
                answer = notice.defaultAnswer;
                break;
            }
            MSG msg;
            if (!GetMessageA(&msg, HWND(), 0, 0)) {
                quitTaken = true;
                quitCode = static_cast<int>(msg.wParam);
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        box.Answer(answer);
    }
    if (quitTaken) {
        PostQuitMessage(quitCode); // the loop that runs the program must see the quit too
    }
    return answer;
}
