// MessageBoxA: a dialog of its own, laid out from its text, icon and buttons, run by the dialog manager.
#include "platform/WinUser.h"
#include "platform/dialogs/DialogInternal.h"
#include "platform/winsys/EventLog.h"
#include "platform/winsys/WinSysState.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The order is both the order on screen from left to right and the numbering used by the
// MB_DEFBUTTON flags. An unknown type gets a single OK button.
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
    // MB_DEFBUTTON1, 2 and 3 become the indexes 0, 1 and 2. An index beyond the last button falls
    // back to the first: MB_YESNO with MB_DEFBUTTON3 gives index 2 of 2 buttons, so Yes.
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

// The box's log line, written when it closes, also when a window procedure threw inside it.
class KLoggedBox {
public:
    KLoggedBox(const std::string& text, const std::string& caption, UINT type)
        : text_(text), caption_(caption), type_(type) {}
    // Runs on a normal return and while an exception unwinds alike; in the second case Answer was
    // not called and the line shows 0.
    ~KLoggedBox() {
        LogEvent(KLogRecord("message_box")
                     .Str("text", text_)
                     .Str("caption", caption_)
                     .Str("icon", IconName(type_))
                     .Int("answer", answer_));
    }
    // A copy would write a second log line for the same box.
    KLoggedBox(const KLoggedBox&) = delete;
    KLoggedBox& operator=(const KLoggedBox&) = delete;
    void Answer(int answer) { answer_ = answer; }

private:
    std::string text_;
    std::string caption_;
    UINT type_;
    int answer_ = 0;
};

const char* ButtonText(int id) {
    switch (id) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDABORT:
        return "Abort";
    case IDRETRY:
        return "Retry";
    case IDIGNORE:
        return "Ignore";
    case IDYES:
        return "Yes";
    default:
        return "No";
    }
}

// Null means that the box has no icon, which the layout and MessageBoxProc both rely on: the icon
// control exists exactly when this is not null.
LPCSTR IconResource(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return IDI_HAND;
    case MB_ICONQUESTION:
        return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
        return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
        return IDI_ASTERISK;
    default:
        return nullptr;
    }
}

constexpr int kTextId = 0xFFFF;
// Links the icon control made by MessageBoxTemplate to the STM_SETICON message sent by
// MessageBoxProc.
constexpr int kIconId = 20;
constexpr int kIconSize = 32;
constexpr int kMarginPx = 11;
constexpr short kButtonWidthDlu = 50;
constexpr short kButtonHeightDlu = 14;
constexpr short kButtonGapDlu = 4;

// A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the base
// height. Both conversions round up, so a control is not made smaller than its pixels: 11 pixels
// at a base width of 6 give (44 + 5) / 6 = 8 units.
short PixelsToDluX(int px, const SIZE& base) {
    return static_cast<short>((px * 4 + base.cx - 1) / base.cx);
}
short PixelsToDluY(int px, const SIZE& base) {
    return static_cast<short>((px * 8 + base.cy - 1) / base.cy);
}

// The box laid out in the dialog font: icon and text side by side, the buttons centred below them.
KDialogTemplate MessageBoxTemplate(const std::string& text, const std::string& caption, UINT type) {
    KDialogTemplate box;
    box.caption = caption;
    box.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    if (type & (MB_TOPMOST | MB_SYSTEMMODAL)) {
        box.exStyle |= WS_EX_TOPMOST;
    }
    // The base units depend on the template's font, so they are taken before anything is
    // converted. Text and icon are laid out in pixels first and converted afterwards, while the
    // buttons are sized in dialog units from the start.
    const SIZE base = DialogTemplateBaseUnits(box);
    const bool hasIcon = IconResource(type) != nullptr;
    // With an icon the text starts at 11 + 32 + 11 = 54 pixels, without one at 11.
    const int textLeft = kMarginPx + (hasIcon ? kIconSize + kMarginPx : 0);
    // Long text wraps at three eighths of the screen width, which is 384 pixels on a screen 1024
    // wide.
    const SIZE textSize = MeasureDialogText(box, text, GetSystemMetrics(SM_CXSCREEN) * 3 / 8);
    const int textBottom = kMarginPx + std::max<int>(textSize.cy, hasIcon ? kIconSize : 0);

    const std::vector<int> buttons = ButtonsOf(type);
    const short n = static_cast<short>(buttons.size());
    // Three buttons take 3 * 50 + 2 * 4 = 158 units.
    const short buttonsWidth = static_cast<short>(n * kButtonWidthDlu + (n - 1) * kButtonGapDlu);
    const short margin = PixelsToDluX(kMarginPx, base);
    // The wider of the text and the button row decides, so a short text cannot squeeze the buttons
    // out of the box.
    box.cx = std::max<short>(static_cast<short>(PixelsToDluX(textLeft + textSize.cx, base) + margin),
                             static_cast<short>(buttonsWidth + 2 * margin));
    const short buttonsTop = static_cast<short>(PixelsToDluY(textBottom + kMarginPx, base));
    box.cy = static_cast<short>(buttonsTop + kButtonHeightDlu + PixelsToDluY(kMarginPx, base));
    if (hasIcon) {
        box.items.push_back({WC_STATIC, "", kIconId, WS_CHILD | WS_VISIBLE | SS_ICON, 0,
                             PixelsToDluX(kMarginPx, base), PixelsToDluY(kMarginPx, base),
                             PixelsToDluX(kIconSize, base), PixelsToDluY(kIconSize, base)});
    }
    // SS_NOPREFIX shows an ampersand in the text as it is instead of underlining the next letter.
    box.items.push_back({WC_STATIC, text, kTextId, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0,
                         PixelsToDluX(textLeft, base), PixelsToDluY(kMarginPx, base),
                         PixelsToDluX(textSize.cx, base), PixelsToDluY(textSize.cy, base)});
    const int defaultAnswer = DefaultButton(type);
    short x = static_cast<short>((box.cx - buttonsWidth) / 2);
    for (int id : buttons) {
        const DWORD style =
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | (id == defaultAnswer ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        box.items.push_back(
            {WC_BUTTON, ButtonText(id), id, style, 0, x, buttonsTop, kButtonWidthDlu, kButtonHeightDlu});
        x = static_cast<short>(x + kButtonWidthDlu + kButtonGapDlu);
    }
    return box;
}

bool HasButton(UINT type, int id) {
    for (int b : ButtonsOf(type)) {
        if (b == id) {
            return true;
        }
    }
    return false;
}

// Escape and the close box give Cancel, or OK in a box whose only button is OK.
int AnswerForCommand(UINT type, int id) {
    if (HasButton(type, id)) {
        return id;
    }
    // In a box with neither Cancel nor a lone OK, such as Yes and No, the answer is 0 and the box
    // stays open.
    return id == IDCANCEL && (type & MB_TYPEMASK) == MB_OK ? IDOK : 0;
}

INT_PTR CALLBACK MessageBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const UINT type = static_cast<UINT>(lParam);
        // The type is kept with the window because WM_COMMAND arrives without it and needs it to
        // tell which answers are valid.
        SetWindowLongPtrA(box, GWLP_USERDATA, lParam);
        if (LPCSTR icon = IconResource(type)) {
            SendDlgItemMessageA(box, kIconId, STM_SETICON,
                                static_cast<WPARAM>(LoadIconA(HINSTANCE(), icon).id), 0);
        }
        SetFocus(GetDlgItem(box, DefaultButton(type)));
        // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
        // focus to the first control.
        return FALSE;
    }
    case WM_COMMAND: {
        const UINT type = static_cast<UINT>(GetWindowLongPtrA(box, GWLP_USERDATA));
        // Only a nonzero answer closes the box, so 0 remains free to mean that no button was
        // chosen.
        if (int answer = AnswerForCommand(type, LOWORD(static_cast<DWORD>(wParam)))) {
            EndDialog(box, answer);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

} // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const std::string boxText = text ? text : "";
    const std::string boxCaption = caption ? caption : "Error";
    // Before the window system has started, and when it cannot start, the box goes to standard error.
    bool started = false;
    try {
        // The call starts the window system if needed and may throw; the catch turns that into the
        // fallback below, so an error about a failed start can still be reported.
        WinSys();
        started = WinSysIfStarted() != nullptr;
    } catch (...) {
    }
    if (!started) {
        std::fprintf(stderr, "qrvplayer: %s: %s\n", boxCaption.c_str(), boxText.c_str());
        return 0;
    }
    // Created before the dialog runs, so that its destructor also covers an exception from inside
    // the modal loop.
    KLoggedBox logged(boxText, boxCaption, type);
    KModalOptions options;
    // The box writes its own log line through KLoggedBox, so the dialog manager is told not to log
    // it as well.
    options.logged = false;
    options.kind = "message box";
    const KModalRun run = RunModalDialog(HINSTANCE(), MessageBoxTemplate(boxText, boxCaption, type), owner,
                                         &MessageBoxProc, static_cast<LPARAM>(type), options);
    // A quit that ends the loop leaves no button chosen, and the caller gets 0.
    const int answer = run.endedByQuit ? 0 : static_cast<int>(run.result);
    logged.Answer(answer);
    return answer;
}
