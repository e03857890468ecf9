// The text as an input field bound to a variable: focus, caret, selection by pointer and keys, typed
// characters through the filters, the clipboard, and the walk to the next field.
#include "objects/QRVText.h"

#include "events/QRVActionKinds.h"
#include "events/QRVTrigger.h"
#include "interfaces/QRVApp.h"
#include "model/QRVPageInstance.h"
#include "model/QRVPageView.h"
#include "model/QRVVariableList.h"
#include "platform/WinMemory.h"
#include "platform/WinUser.h"
#include "player/QRVRunView.h"

#include <cstring>

namespace {

// Action code under which the loss of the input focus arrives in HandleInputPointer, next to the
// pointer codes.
constexpr uint32_t kFocusLost = 16;
// Ctrl with a letter arrives as a control character, the letter's place in the alphabet: C is 3, V
// is 22, X is 24. OnInputChar looks for these, not for key codes.
constexpr char kCtrlC = 3, kCtrlV = 22, kCtrlX = 24;

// The high bit of GetKeyState means the key is down; the low bit is the toggle state and has to be
// masked out.
bool KeyHeld(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

} // namespace

// Turns a page point into one relative to the text area inside the margins. With bounds left 100
// and margin 5, x 120 becomes 15. The scroll position is not taken into account here.
POINT QRVText::TextAreaPoint(const QRVGraphicalObjectAction& action) const {
    return POINT{action.m_x - GetBounds().left - m_MarginX, action.m_y - GetBounds().top - m_MarginY};
}

// Selection by pointer: code 2 takes the focus and sets the caret, 8 extends the selection while a
// drag runs, 3 and 4 end it. False leaves the action to the caller.
bool QRVText::HandleInputPointer(const QRVGraphicalObjectAction& action) {
    const POINT at = TextAreaPoint(action);
    switch (action.GetActionCode()) {
    case 2:
        // The focus comes first because TakeFocus puts the caret at 0; the caret set from the
        // point below must be the one that stays.
        if (!m_HasFocus)
            TakeFocus();
        // With the capture, moves and the release should still reach this field when the pointer
        // leaves its rectangle.
        if (m_RunView)
            m_RunView->SetCaptureObject(this);
        SetCaretAtPoint(at.x, at.y);
        // While this is set, OnInputKeyDown and OnInputChar swallow their input, so that the text
        // cannot change under a running drag.
        m_MouseSelecting = true;
        UpdateCaret(true);
        Redraw();
        return true;
    case 8:
        if (!m_MouseSelecting)
            return false;
        ExtendSelectionToPoint(at.x, at.y);
        UpdateCaret(true);
        Redraw();
        return true;
    case 3:
    case 4:
        // Another object may hold the capture by now, so it is released just when it is still this
        // field's.
        if (m_RunView && m_RunView->GetCaptureObject() == this)
            m_RunView->ReleaseCaptureObject(this);
        if (m_HasFocus) {
            ExtendSelectionToPoint(at.x, at.y);
            m_MouseSelecting = false;
            UpdateCaret(true);
            Redraw();
        }
        return true;
    case kFocusLost:
        LoseFocus();
        return true;
    default:
        return false;
    }
}

// The guard on m_HasFocus makes a repeated loss do nothing, so the Enter trigger fires at most
// once for each time the focus was held.
void QRVText::LoseFocus() {
    if (!m_HasFocus)
        return;
    // The events run while the field still counts as focused. They are left out when Enter itself
    // moves the focus, which OnInputKeyDown marks with m_EnterMovingFocus.
    if ((GetTextProperties().m_InputFlags & kEnterTriggerOnLeave) && !m_EnterMovingFocus)
        FireEvents(QRVKeyboardTrigger(13));
    m_HasFocus = false;
    m_MouseSelecting = false;
    HideCaret();
    ClearSelection();
    RemoveCaret();
    Redraw();
}

// Makes this the run view's focus object and puts the caret at the start of the text, also when
// the field already had the focus.
void QRVText::TakeFocus() {
    // Printing a page never takes the focus from the screen.
    if (!m_RunView || !IsInScreenView())
        return;
    if (m_RunView->GetFocusObject() != this)
        m_RunView->SetFocusObject(this);
    m_HasFocus = true;
    SetCaret(0);
    UpdateCaret(true);
    Redraw();
}

// With next false the view is left without a focus object. Otherwise the focus goes to the
// following visible input field in the page's object order and wraps round: of fields A, B and C,
// B leads to C and C leads to A.
void QRVText::MoveFocusToNextField(bool next) {
    if (!m_RunView)
        return;
    if (!next) {
        m_RunView->SetFocusObject(nullptr);
        return;
    }
    QRVPageInstance* page = m_RunView->GetPageInstance();
    if (!page)
        return;
    QRVText* first = nullptr;
    QRVText* after = nullptr;
    bool passed = false;
    page->ForEachObject([&](QRVObject& object) {
        auto* field = dynamic_cast<QRVText*>(&object);
        if (!field || !field->IsInputField() || !field->IsVisible()) {
            return;
        }
        if (!first)
            first = field;
        // This test stands before the one that sets passed, so the current field cannot be picked
        // as its own successor.
        if (passed && !after)
            after = field;
        if (field == this)
            passed = true;
    });
    QRVText* target = after ? after : first;
    if (target == this) {
        // Moving to itself keeps the focus; the caret goes back to the start.
        SetCaret(0);
        UpdateCaret(true);
        Redraw();
        return;
    }
    if (target)
        target->TakeFocus();
}

// Joins the text of all runs and writes it to the bound variable, creating the variable if needed.
// One closing line end is dropped: "abc\n" is stored as "abc". Without a variable name, or outside
// a screen view, nothing is stored.
void QRVText::StoreInputVariable() {
    const QRVTextProperties& p = GetTextProperties();
    if (!IsInScreenView() || p.m_VariableName.GetLength() == 0 || !g_pQRVApp || !g_pQRVApp->GetVariableList())
        return;
    const int32_t length = GetLength();
    std::string value;
    for (const TextRun* run = GetFirstRun(); run; run = run->m_Next)
        value += run->m_Text;
    if (length > 0 && !value.empty() && value.back() == '\n')
        value.pop_back();
    QRVVariable* variable = g_pQRVApp->GetVariableList()->FindOrCreate(p.m_VariableName);
    // Marks the change as the field's own for as long as SetText runs, so that a notification
    // arriving meanwhile can be told from a change made elsewhere.
    m_StoringVariable = true;
    variable->SetText(value.c_str());
    m_StoringVariable = false;
}

// ---- Keys ----

bool QRVText::OnInputKeyDown(uint32_t key) {
    // True means the key is used up, here without any effect.
    if (m_MouseSelecting)
        return true;
    const bool shift = KeyHeld(VK_SHIFT), control = KeyHeld(VK_CONTROL);
    const uint32_t input = GetTextProperties().m_InputFlags;
    switch (key) {
    case VK_RETURN:
        // Enter is passed on in a multi-line field; the line end is then inserted when OnInputChar
        // gets the '\r'.
        if (input & kMultiLine)
            return false;
        // The value is stored before the focus moves, so that whatever runs on leaving finds the
        // variable up to date.
        StoreInputVariable();
        m_EnterMovingFocus = true;
        MoveFocusToNextField((input & kEnterMovesFocus) != 0);
        m_EnterMovingFocus = false;
        return true;
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        MoveCaretByKey(key, shift, control);
        return true;
    case VK_INSERT:
        if (shift)
            PasteFromClipboard();
        else if (control)
            CopyToClipboard();
        return true;
    case VK_DELETE:
        if (shift)
            CutToClipboard();
        else
            DeleteByKey(false);
        return true;
    case VK_BACK:
        DeleteByKey(true);
        return true;
    default:
        return false;
    }
}

// Keeps the caret out of the middle of a run showing a variable's value, recognised by a tag id
// that is negative when read as signed. Positions count two per character: a run of 4 characters
// starting at 10 ends at 18, so 13 becomes 10 or 18 depending on the direction. Both edges are
// allowed and stay unchanged.
int32_t QRVText::SkipVariableRun(int32_t position, bool towardStart) const {
    int32_t runStart = 0;
    TextRun* run = FindRun(position, runStart);
    if (!run || !run->m_Style)
        return position;
    const KXRichText::IdSet& ids = run->m_Style->GetOwnTagIds();
    bool reference = false;
    for (int32_t i = 0; i < ids.GetCount(); ++i)
        reference = reference || static_cast<int32_t>(ids.GetAt(i)) < 0;
    const int32_t runEnd = runStart + 2 * run->Length();
    if (!reference || position <= runStart || position >= runEnd)
        return position;
    return towardStart ? runStart : runEnd;
}

// Works out the position to start from, steps it by the key, moves it out of variable runs, then
// either extends the selection (shift) or sets the caret. A step that cannot be made beeps and
// leaves caret and selection as they were.
void QRVText::MoveCaretByKey(uint32_t key, bool shift, bool control) {
    int32_t start = 0, end = 0;
    const bool hadSelection = GetSelection(start, end);
    int32_t caret = 0;
    const bool hasCaret = GetCaret(caret);
    int32_t scrollX = 0, scrollY = 0;
    GetScrollPosition(scrollX, scrollY);
    const bool towardStart = key == VK_HOME || key == VK_LEFT || key == VK_UP;
    int32_t position = caret;
    if (shift) {
        // The end that moves is the one away from the anchor.
        if (hadSelection)
            position = (m_Anchor <= start) ? end + 1 : start;
    } else if (hadSelection) {
        // Without shift a selection collapses: keys toward the start go on from its front edge,
        // the others from behind its end.
        position = (key == VK_LEFT || key == VK_HOME || key == VK_UP) ? start : end + 1;
    } else if (!hasCaret) {
        return;
    }
    bool moved = true;
    // Left and Right stop at that edge; a further step would put the caret one place beyond the
    // selection.
    if (!shift && hadSelection && (key == VK_LEFT || key == VK_RIGHT)) {
        moved = true; // the caret goes to the selection's edge
    } else {
        switch (key) {
        case VK_END:
            moved = control ? EndPosition(position) : LineEndPosition(position);
            break;
        case VK_HOME:
            moved = control ? StartPosition(position) : LineStartPosition(position);
            break;
        case VK_LEFT:
            moved = PreviousPosition(position);
            break;
        case VK_RIGHT:
            moved = NextPosition(position);
            break;
        case VK_UP:
            moved = LineUpPosition(position);
            break;
        default:
            moved = LineDownPosition(position);
            break;
        }
    }
    if (!moved) {
        MessageBeep(0xFFFFFFFFu);
        return;
    }
    position = SkipVariableRun(position, towardStart);
    if (shift) {
        // A new selection is anchored where the caret stood before the key; later shifted keys
        // keep that anchor and move the other end.
        if (!hadSelection)
            m_Anchor = caret;
        ExtendSelection(position);
    } else {
        // A position just after a line end goes before it.
        if (position > 0 && (position & 1) && CharAt(position / 2) == '\n')
            --position;
        SetCaret(position);
    }
    UpdateCaret(true);
    int32_t newX = 0, newY = 0;
    GetScrollPosition(newX, newY);
    // A caret that merely moved needs no repaint, since the system draws it; a selection before or
    // after the key, or a scrolled text, does.
    if (hadSelection || GetSelection(start, end) || newX != scrollX || newY != scrollY)
        Redraw();
}

// A selection is deleted whole by either key. Without one, Backspace steps the caret back one
// position and then deletes forward like Delete; at position 0 it does nothing.
void QRVText::DeleteByKey(bool backspace) {
    int32_t start = 0, end = 0;
    int32_t caret = 0;
    if (!GetSelection(start, end)) {
        if (!GetCaret(caret))
            return;
        if (backspace) {
            if (caret == 0)
                return;
            // From after a character the caret stays after the previous one.
            int32_t position = caret;
            PreviousPosition(position);
            SetCaret(position);
        }
    }
    DeleteForward();
    AfterEdit();
}

// Common end of each edit: the caret is scrolled into view and redrawn, the variable follows at
// once if kStoreOnChange is set, and the text is repainted.
void QRVText::AfterEdit() {
    int32_t caret = 0;
    if (GetCaret(caret))
        ScrollIntoView(caret);
    UpdateCaret(true);
    if (GetTextProperties().m_InputFlags & kStoreOnChange)
        StoreInputVariable();
    Redraw();
}

// ---- Characters ----

bool QRVText::AcceptsCharacter(char& c) {
    // The filter looks at the character as typed, and its case is changed last. Flags 0x8E, for
    // example, let letters, digits and other characters through but no line end, as kMultiLine
    // (0x40) is missing.
    const QRVTextProperties& p = GetTextProperties();
    const uint32_t input = p.m_InputFlags;
    const auto byte = static_cast<unsigned char>(c);
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    if (c == '\n' || c == ' ') {
        // always accepted
    } else if (digit) {
        if (!(input & kDigits))
            return false;
    } else if (letter) {
        if (!(input & kLetters))
            return false;
    } else if (!(input & kOtherCharacters) || (byte < 0x20 && c != '\t')) {
        return false;
    }
    if (c == '\n' && !(input & kMultiLine))
        return false;
    // A maximum of 0 means no limit.
    if (p.m_MaxLength > 0 && GetLength() >= p.m_MaxLength)
        return false;
    if ((input & kUpperCase) && c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    // With both case flags set lower case wins: 'a' becomes 'A' here and is turned back by the
    // next test.
    if ((input & kLowerCase) && c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    return true;
}

// Refused characters are answered with true as well, so they are swallowed and not offered to
// anyone else.
bool QRVText::OnInputChar(uint32_t code) {
    if (m_MouseSelecting)
        return true;
    char c = static_cast<char>(code & 0xFF);
    const uint32_t input = GetTextProperties().m_InputFlags;
    switch (c) {
    case kCtrlC:
        CopyToClipboard();
        return true;
    case kCtrlV:
        PasteFromClipboard();
        return true;
    case kCtrlX:
        CutToClipboard();
        return true;
    // Backspace has already done its work as a key in OnInputKeyDown.
    case '\b':
        return true;
    case '\r':
        if (!(input & kMultiLine))
            return false;
        c = '\n';
        break;
    case '\t':
        // Unlike Enter, Tab does not set m_EnterMovingFocus, so kEnterTriggerOnLeave still takes
        // effect. Without kTabMovesFocus the tab is filtered as an ordinary character.
        if (input & kTabMovesFocus) {
            StoreInputVariable();
            MoveFocusToNextField(true);
            return true;
        }
        break;
    default:
        break;
    }
    if (!AcceptsCharacter(c))
        return true;
    InsertText(&c, 1);
    AfterEdit();
    return true;
}

// Pasted text passes the same filters, case changes and maximum length as typed characters; CR is
// dropped, and line ends stay only in a multi-line field.
void QRVText::InsertFiltered(const std::string& text) {
    int32_t start = 0, end = 0;
    // The selection goes first so that its characters no longer count toward the maximum length
    // read below.
    if (GetSelection(start, end))
        DeleteForward();
    std::string accepted;
    const int32_t length = GetLength();
    const int32_t maximum = GetTextProperties().m_MaxLength;
    for (char c : text) {
        if (c == '\r')
            continue;
        // AcceptsCharacter sees just the text already in the field, so the characters collected so
        // far are added here. With a maximum of 10 and 7 present, "abcde" is cut to "abc".
        if (maximum > 0 && length + static_cast<int32_t>(accepted.size()) >= maximum)
            break;
        char shown = c;
        if (AcceptsCharacter(shown))
            accepted += shown;
    }
    if (!accepted.empty())
        InsertText(accepted.data(), static_cast<int32_t>(accepted.size()));
}

void QRVText::CopyToClipboard() {
    int32_t start = 0, end = 0;
    if (!GetSelection(start, end) || !OpenClipboard(m_RunView ? m_RunView->GetWindow() : HWND()))
        return;
    KXString text;
    GetSelectedText(text);
    const char* bytes = text.GetBuffer() ? text.GetBuffer() : "";
    // CF_TEXT data ends with a zero byte, which the size has to include.
    const size_t size = std::strlen(bytes) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, size);
    if (auto* memory = static_cast<char*>(GlobalLock(block))) {
        std::memcpy(memory, bytes, size);
        GlobalUnlock(block);
        EmptyClipboard();
        // Once the clipboard has accepted the block, the system owns it and it must not be freed
        // here; GlobalFree below is for a block that could not be locked.
        SetClipboardData(CF_TEXT, block);
    } else {
        GlobalFree(block);
    }
    CloseClipboard();
}

void QRVText::CutToClipboard() {
    int32_t start = 0, end = 0;
    // Opening the clipboard is a test: if it fails, the selection is not deleted. It is closed
    // again at once because CopyToClipboard opens it itself.
    if (!GetSelection(start, end) || !OpenClipboard(m_RunView ? m_RunView->GetWindow() : HWND()))
        return;
    CloseClipboard();
    CopyToClipboard();
    DeleteForward();
    AfterEdit();
}

void QRVText::PasteFromClipboard() {
    if (!OpenClipboard(m_RunView ? m_RunView->GetWindow() : HWND()))
        return;
    HGLOBAL block = GetClipboardData(CF_TEXT);
    std::string text;
    // The block belongs to the clipboard, so the text is copied out before closing and the block
    // is not freed. Without text data the lock gives null, text stays empty and the selection is
    // left alone.
    if (const auto* bytes = static_cast<const char*>(GlobalLock(block))) {
        text = bytes;
        GlobalUnlock(block);
    }
    CloseClipboard();
    if (text.empty())
        return;
    InsertFiltered(text);
    AfterEdit();
}

// ---- The system caret ----

void QRVText::RemoveCaret() {
    // The flag keeps the field from destroying a system caret that it did not create, for example
    // that of another field.
    if (!m_CaretShown)
        return;
    DestroyCaret();
    m_CaretShown = false;
    m_CaretHeight = 0;
}

// Brings the system caret in line with the text's caret position. It is removed when the field has
// no focus, when there is no caret position, or when the place lies outside the bounds.
void QRVText::UpdateCaret(bool scroll) {
    int32_t caret = 0;
    if (!GetCaret(caret) || !m_HasFocus) {
        RemoveCaret();
        int32_t start = 0, end = 0;
        // With a selection in place of a caret, the end that moves, the one away from the anchor,
        // is scrolled into view.
        if (scroll && GetSelection(start, end))
            ScrollIntoView(m_Anchor <= start ? end + 1 : start);
        return;
    }
    // Scrolling has to come before the rectangle is fetched, or the caret would be placed by the
    // old scroll position.
    if (scroll)
        ScrollIntoView(caret);
    RECT rect;
    GetCaretRect(rect, caret);
    const QRVRect& b = GetBounds();
    const int32_t x = rect.left + b.left + m_MarginX;
    // The caret is cut to the object's bounds. With bounds 100 to 200, margin 5 and a rectangle
    // from 90 to 110, it would span 195 to 215 and is shown from 195 to 200, 5 high.
    const int32_t top = std::max<int32_t>(rect.top + b.top + m_MarginY, b.top);
    const int32_t bottom = std::min<int32_t>(rect.bottom + b.top + m_MarginY, b.bottom);
    if (!m_RunView || !IsInScreenView() || bottom <= top || x < b.left || x >= b.right) {
        RemoveCaret();
        return;
    }
    const POINT at = m_RunView->PageToWindowPoint(POINT{x, top});
    const int32_t height = bottom - top;
    // A system caret keeps the size it was created with, so a new height needs a new one.
    // CreateCaret leaves it hidden; it is positioned first and then shown, so it does not flash at
    // an old place.
    if (!m_CaretShown || height != m_CaretHeight) {
        RemoveCaret();
        CreateCaret(m_RunView->GetWindow(), HBITMAP(), 2, height);
        m_CaretShown = true;
        m_CaretHeight = height;
        SetCaretPos(at.x, at.y);
        ShowCaret(m_RunView->GetWindow());
        return;
    }
    SetCaretPos(at.x, at.y);
}
