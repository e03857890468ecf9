// What the dialog manager's parts share: the per-dialog data, the control classes and drawing helpers.
#pragma once

#include "platform/WinGdi.h"
#include "platform/WinRect.h"
#include "platform/dialogs/WinDialogs.h"

#include <map>
#include <memory>
#include <string>

// What a dialog window carries beside its window: its procedure, font and the state of its run.
struct KDialogData {
    DLGPROC proc = nullptr;
    HFONT font;
    SIZE baseUnits{4, 8};
    HWND savedFocus;
    int defaultId = 0;
    bool ended = false;
    INT_PTR result = 0;
};

// Null for windows that are not dialogs (or are gone).
KDialogData* FindDialogData(HWND dialog);
KDialogData& AttachDialogData(HWND dialog);

// Registers the dialog class and the control classes unless they are there already (a reset window
// system forgets them).
void EnsureDialogClassesRegistered();

LRESULT CALLBACK StaticControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ButtonControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListBoxControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The state of each control window of one kind, made on first use and dropped with the window.
template <class T> class KControlStates {
public:
    T& Of(HWND hwnd) {
        auto& slot = states_[hwnd.id];
        if (!slot) {
            DropDeadWindows();
            slot = std::make_unique<T>();
        }
        return *slot;
    }
    // A reset window system hands out its handles again: a new window starts from a fresh state.
    T& Fresh(HWND hwnd) {
        Drop(hwnd);
        return Of(hwnd);
    }
    // The state a window's procedure works on: a fresh one when the window is being made.
    T& ForMessage(HWND hwnd, UINT message) { return message == WM_NCCREATE ? Fresh(hwnd) : Of(hwnd); }
    void Drop(HWND hwnd) { states_.erase(hwnd.id); }

private:
    // A reset window system takes windows away without WM_NCDESTROY.
    void DropDeadWindows() {
        for (auto it = states_.begin(); it != states_.end();) {
            it = IsWindow(HWND(it->first)) ? std::next(it) : states_.erase(it);
        }
    }
    std::map<uint32_t, std::unique_ptr<T>> states_;
};

// Controls keep the font they are given with WM_SETFONT in this state.
struct KControlFont {
    HFONT font;
};
// Answers WM_SETFONT / WM_GETFONT for a control; false for other messages.
bool HandleFontMessage(KControlFont& state, HWND hwnd, UINT message, WPARAM wParam, LRESULT& result);

// The messages only some control classes answer in the common way.
enum KSharedControlAnswers : unsigned {
    kAnswerNoMore = 0,
    kRepaintOnText = 1u << 0,   // WM_SETTEXT keeps the text as a window's text and repaints
    kRepaintOnEnable = 1u << 1, // WM_ENABLE repaints, as the control draws itself greyed when disabled
};
// Answers WM_ERASEBKGND (the control paints all of its background itself) and those of `answers`;
// false for other messages.
bool HandleCommonControlMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, unsigned answers,
                                LRESULT& result);

// Answers what every control class does alike: its font, its destruction (which drops its state),
// painting with `paint` — and the messages of HandleCommonControlMessage; false for the rest, which the
// control's own procedure handles.
template <class T, class PaintFn>
bool HandleSharedControlMessage(KControlStates<T>& states, T& state, PaintFn paint, unsigned answers,
                                HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (HandleFontMessage(state.font, hwnd, message, wParam, result)) {
        return true;
    }
    switch (message) {
    case WM_NCDESTROY:
        states.Drop(hwnd);
        result = 0;
        return true;
    case WM_PAINT:
        paint(hwnd, state);
        result = 0;
        return true;
    default:
        return HandleCommonControlMessage(hwnd, message, wParam, lParam, answers, result);
    }
}

// Tells the parent: WM_COMMAND with the control's ID and the notification code.
void NotifyParent(HWND control, WORD code);

// Drawing of the controls: solid fills in system colours, 3-D edges, text in the control's font.
void FillSysColour(HDC hdc, const RECT& rect, int colourIndex);
void DrawEdge3D(HDC hdc, const RECT& rect, bool sunken);
void DrawFocusDots(HDC hdc, const RECT& rect);
// Selects the font (the system font when null) into the DC; answers the previous font.
HGDIOBJ SelectControlFont(HDC hdc, HFONT font);
// The height of a line of text in the font.
int LineHeightOf(HFONT font);
// The width of the first `count` characters of `text` in the font.
int TextWidthOf(HFONT font, const char* text, int count);

// The base units of a template's font, and the size its text takes when broken into lines `maxWidth`
// wide, for layouts computed before the dialog exists (message boxes).
SIZE DialogTemplateBaseUnits(const KDialogTemplate& dialog);
SIZE MeasureDialogText(const KDialogTemplate& dialog, const std::string& text, int maxWidth);

// How a modal dialog runs: whether it writes the dialog log lines (message boxes write their own), and
// what the log calls it.
struct KModalOptions {
    bool logged = true;
    const char* kind = "dialog";
};
struct KModalRun {
    INT_PTR result = 0;
    bool endedByQuit = false;
};
// Creates the dialog from the template and runs it modally; a quit ends it (IDCANCEL) and is posted again.
KModalRun RunModalDialog(HINSTANCE instance, const KDialogTemplate& dialog, HWND owner, DLGPROC proc,
                         LPARAM param, const KModalOptions& options);
