// Modal dialogs: the loop that keeps dispatching every message, the answers of the headless script and
// of the keyboard, the log of each dialog, and the clean-up however the loop ends.
#include "platform/dialogs/DialogInternal.h"
#include "platform/winsys/EventLog.h"
#include "platform/winsys/WindowSystem.h"

namespace {

std::string ClassOf(HWND control) {
    char name[64] = {};
    GetClassNameA(control, name, sizeof name);
    return name;
}

// Asks by message, so the control's own procedure supplies the text. The final size is the number
// of characters really copied, which may be less than the length announced.
std::string TextOf(HWND window) {
    const int length = static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const LRESULT copied = SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(length + 1),
                                        reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(copied));
    return text;
}

bool IsPasswordEdit(HWND control) {
    // The class is checked first, because the same style bit means something else in other
    // classes.
    return ClassOf(control) == WC_EDIT &&
           (static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)) & ES_PASSWORD);
}

// First in the order of the child windows; null when the dialog has no edit.
HWND FirstEdit(HWND dialog) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (ClassOf(c) == WC_EDIT) {
            return c;
        }
    }
    return HWND();
}

void LogControls(HWND dialog) {
    int index = 0;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT), ++index) {
        KLogRecord record("dialog_control");
        record.Int("index", index).Str("class", ClassOf(c)).Int("id", GetDlgCtrlID(c));
        if (IsPasswordEdit(c)) {
            // Password text is recorded through Secret instead of Str, as in the closing record
            // below.
            record.Secret("text", TextOf(c));
        } else {
            record.Str("text", TextOf(c));
        }
        LogEvent(record);
    }
}

// Disables the owner for the dialog's life; gives it back enabled and takes the dialog down, however the
// loop ends (an answer, a quit, an exception from a window procedure).
class KModalDialog {
public:
    KModalDialog(HWND dialog, HWND owner, bool logged) : dialog_(dialog), owner_(owner), logged_(logged) {
        // An owner that was disabled already is left alone, and then stays disabled afterwards as
        // well.
        if (owner_ && IsWindowEnabled(owner_)) {
            EnableWindow(owner_, FALSE);
            disabledOwner_ = true;
        }
        if (logged_) {
            LogEvent(KLogRecord("dialog_open").Str("caption", TextOf(dialog_)));
            LogControls(dialog_);
        }
    }
    ~KModalDialog() {
        // The closing record is written while the window still exists, because caption and edit
        // text are read from it. A dialog that has already been destroyed gets no such record.
        if (logged_ && IsWindow(dialog_)) {
            if (HWND edit = FirstEdit(dialog_)) {
                KLogRecord record("dialog_end");
                record.Str("caption", TextOf(dialog_)).Int("result", result_);
                if (IsPasswordEdit(edit)) {
                    record.Secret("edit", TextOf(edit));
                } else {
                    record.Str("edit", TextOf(edit));
                }
                LogEvent(record);
            } else {
                LogEvent(KLogRecord("dialog_end").Str("caption", TextOf(dialog_)).Int("result", result_));
            }
        }
        // The owner comes back first, so that it is the window that becomes active again.
        if (disabledOwner_ && IsWindow(owner_)) {
            EnableWindow(owner_, TRUE);
            SetActiveWindow(owner_);
        }
        if (IsWindow(dialog_)) {
            DestroyWindow(dialog_);
        }
    }
    // A copy would enable the owner and destroy the dialog a second time.
    KModalDialog(const KModalDialog&) = delete;
    KModalDialog& operator=(const KModalDialog&) = delete;
    void SetResult(INT_PTR result) { result_ = result; }

private:
    HWND dialog_;
    HWND owner_;
    bool logged_;
    bool disabledOwner_ = false;
    // Stays 0 in the log when an exception skips SetResult.
    INT_PTR result_ = 0;
};

// A dialog without data has been destroyed, which counts as ended; otherwise the loop would wait
// for a window that is gone.
bool HasEnded(HWND dialog) {
    KDialogData* data = FindDialogData(dialog);
    return !data || data->ended;
}

// Presses the button the way a click does; a button the dialog lacks falls back to the default one.
void PressButton(HWND dialog, int id, const char* kind) {
    HWND button = GetDlgItem(dialog, id);
    if (!button) {
        LogEvent(KLogRecord("error")
                     .Str("what", std::string("answer names a button the ") + kind + " does not have")
                     .Int("button", id));
        // The low word of DM_GETDEFID is the default button's ID. If the answer is IDYES but the
        // box has just an OK button, the error is logged, the default ID IDOK is found and OK is
        // pressed.
        id = static_cast<int>(LOWORD(static_cast<DWORD>(SendMessageA(dialog, DM_GETDEFID, 0, 0))));
        button = GetDlgItem(dialog, id != 0 ? id : IDOK);
    }
    if (button) {
        SendMessageA(button, BM_CLICK, 0, 0);
    } else {
        // With no button to press, the dialog procedure gets the command that an OK button would
        // have sent.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
}

void ApplyAnswer(HWND dialog, int button, const std::string& text, const char* kind) {
    // Filled in before the press, since the button's handler reads the edit. An empty text leaves
    // the edit's contents as they are, and text for a dialog without an edit is dropped.
    if (!text.empty()) {
        if (HWND edit = FirstEdit(dialog)) {
            SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
    }
    PressButton(dialog, button, kind);
}

// With no answer to come, the default button is pressed; a dialog that refuses it is cancelled, since
// nothing else could ever end it.
void TakeDefault(HWND dialog, const char* kind) {
    const LRESULT defId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    // The high word says whether the dialog names a default at all; if not, the low word means
    // nothing and IDOK is taken.
    const int id =
        HIWORD(static_cast<DWORD>(defId)) == DC_HASDEFID ? LOWORD(static_cast<DWORD>(defId)) : IDOK;
    // Checked here so that a missing default button is not logged as a wrong answer by
    // PressButton.
    if (GetDlgItem(dialog, id)) {
        PressButton(dialog, id, kind);
    } else {
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
    }
    if (!HasEnded(dialog)) {
        EndDialog(dialog, IDCANCEL);
    }
}

} // namespace

KModalRun RunModalDialog(HINSTANCE instance, const KDialogTemplate& dialog, HWND owner, DLGPROC proc,
                         LPARAM param, const KModalOptions& options) {
    KModalRun run;
    // The top-level window is the one to disable; disabling just a child would leave the rest of
    // the owner usable.
    const HWND root = owner ? GetAncestor(owner, GA_ROOT) : HWND();
    KDialogTemplate hidden = dialog;
    // Created hidden, so that the owner is disabled and the opening logged before it shows, and a
    // dialog that ends itself while being created is never shown.
    hidden.style &= ~WS_VISIBLE;
    HWND hwnd = CreateDialogIndirectParamA(instance, &hidden, root, proc, param);
    if (!hwnd) {
        run.result = -1;
        return run;
    }
    bool quitTaken = false;
    int quitCode = 0;
    {
        // The inner block bounds this object's life: its clean-up is complete before the quit is
        // posted again below.
        KModalDialog modal(hwnd, root, options.logged);
        if (!HasEnded(hwnd)) {
            ShowWindow(hwnd, SW_SHOW);
            SetActiveWindow(hwnd);
        }
        while (!HasEnded(hwnd)) {
            int button = 0;
            std::string text;
            // A scripted answer goes before waiting messages. Each turn ends by testing HasEnded
            // again, as an answer may be refused and leave the dialog open.
            if (TakeDialogAnswer(button, text)) {
                ApplyAnswer(hwnd, button, text, options.kind);
                continue;
            }
            // If no answer can come, waiting in GetMessageA might never end, so the default is
            // taken instead.
            if (!DialogAnswerMayArrive()) {
                TakeDefault(hwnd, options.kind);
                continue;
            }
            MSG msg;
            // The null window takes messages for all windows of the thread, so the others keep
            // painting. Zero means WM_QUIT.
            if (!GetMessageA(&msg, HWND(), 0, 0)) {
                quitTaken = true;
                quitCode = static_cast<int>(msg.wParam);
                break;
            }
            // Dialog keys such as Tab, Enter and Escape are used up here; dispatching them as well
            // would handle them twice.
            if (!IsDialogMessageA(hwnd, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        if (quitTaken) {
            run.endedByQuit = true;
            run.result = IDCANCEL;
        } else if (KDialogData* data = FindDialogData(hwnd)) {
            // Read while the dialog still exists, since the clean-up destroys it. If its data is
            // gone already, the result stays 0.
            run.result = data->result;
        }
        modal.SetResult(run.result);
    }
    if (quitTaken) {
        PostQuitMessage(quitCode); // the loop that runs the program must see the quit too
    }
    return run;
}

// -1 reports that no dialog could be made, either for lack of a template or because creation
// failed.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const KDialogTemplate* dialog, HWND owner, DLGPROC proc,
                                LPARAM param) {
    if (!dialog) {
        return -1;
    }
    return RunModalDialog(instance, *dialog, owner, proc, param, KModalOptions()).result;
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    // A null template from the lookup comes back as -1.
    return DialogBoxIndirectParamA(instance, FindDialogTemplate(templateName), owner, proc, param);
}
