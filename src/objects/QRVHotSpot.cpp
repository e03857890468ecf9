/*
 * Turns the pointer, key and repeat actions addressed to a hot spot into triggers, cursor changes
 * and drags. HandleAction sorts them by code. The pointer handlers then check visibility and
 * bounds, move m_mouseState between outside, over and the two pressed states, and answer from the
 * record's pass flags whether the event is taken. They call the Fire methods before they change
 * the state, so an override of one still sees the earlier state. A held button repeats through an
 * action the hot spot posts to itself, and m_pressNumber ties that action to its press.
 */
#include "objects/QRVHotSpot.h"

#include "events/QRVActionKinds.h"
#include "events/QRVNoticeActions.h"
#include "events/QRVTrigger.h"
#include "objects/QRVDragDropController.h"
#include "platform/WinUser.h"
#include "player/QRVRunView.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFileFolderGuard.h"

namespace {

constexpr uint32_t kNextSubFolder = 0;

} // namespace

// ---- Record ----

QRVHotSpot::QRVHotSpotProperties::QRVHotSpotProperties(const QRVHotSpotProperties& other)
    : QRVGraphicalObjectProperties(other) {
    CopyOwnFields(other);
}

void QRVHotSpot::QRVHotSpotProperties::Read(QRVCompiledFile& file) {
    QRVFileFolderGuard folder(file);
    folder.Open(QRVObjectCode::None(), kNextSubFolder, false, false, true);
    QRVGraphicalObjectProperties::Read(file);
    m_PassFlags = ReadUInt8(file);
    m_Cursor.Read(file);
    m_PressedCursor.Read(file);
    ReadOptional(m_AutoRepeat, uint8_t(0), [&] { return ReadUInt8(file); });
    folder.Close();
}

void QRVHotSpot::QRVHotSpotProperties::CopyFrom(const QRVObjectProperties& other) {
    const auto* source = dynamic_cast<const QRVHotSpotProperties*>(&other);
    // A record of another type, or the record itself, changes nothing, not even the base fields.
    if (!source || source == this)
        return;
    CopyOwnFields(*source);
    QRVGraphicalObjectProperties::CopyFrom(other);
}

// Serves both the copy constructor, and so Clone, and CopyFrom. A field missing from this list is
// lost in every copy.
void QRVHotSpot::QRVHotSpotProperties::CopyOwnFields(const QRVHotSpotProperties& source) {
    m_PassFlags = source.m_PassFlags;
    m_Cursor = source.m_Cursor;
    m_PressedCursor = source.m_PressedCursor;
    m_AutoRepeat = source.m_AutoRepeat;
}

QRVHotSpot::QRVHotSpotProperties& QRVHotSpot::GetHotSpotProperties() {
    if (auto* properties = dynamic_cast<QRVHotSpotProperties*>(&GetGraphicalProperties()))
        return *properties;
    // Stands in when the object carries no hot spot record: all pass bits set, no repeat, empty
    // cursors. All such hot spots share this one object, so a write through the returned reference
    // would show in each of them.
    static QRVHotSpotProperties constructed;
    return constructed;
}

// ---- Actions ----

bool QRVHotSpot::HandleAction(QRVObjectAction& action, QRVActionContext& context) {
    if (!(action.GetTarget() == GetCode()))
        return false;
    const uint32_t code = action.GetActionCode();
    if (const auto* pointer = dynamic_cast<const QRVGraphicalObjectAction*>(&action)) {
        if (code >= 2 && code <= 8)
            return HandlePointer(*pointer);
        // Taken in every state, even outside, where the cursor is left as it is.
        if (code == kCursorRefresh) {
            if (m_mouseState == kPressed)
                ApplyPressedCursor();
            else if (m_mouseState == kOver)
                ApplyNormalCursor();
            return true;
        }
    }
    if (const auto* key = dynamic_cast<const QRVKeyboardObjectAction*>(&action)) {
        if (code == QRVKeyboardObjectAction::kKeyDown)
            return OnKeyDown(*key);
        if (code == QRVKeyboardObjectAction::kKeyUp)
            return OnKeyUp(*key);
        if (code == QRVKeyboardObjectAction::kCharacter)
            return OnChar(*key);
    }
    // A repeat that OnAutoRepeat drops as outdated still counts as taken and does not reach the
    // base class.
    if (code == kAutoRepeatAction) {
        OnAutoRepeat(action);
        return true;
    }
    return QRVGraphicalObject::HandleAction(action, context);
}

bool QRVHotSpot::HandlePointer(const QRVGraphicalObjectAction& event) {
    switch (event.GetActionCode()) {
    case 2:
        return OnLeftButtonDown(event);
    case 3:
        return OnLeftButtonUp(event);
    case 4:
        return OnLeftDoubleClick(event);
    case 5:
        return OnRightButtonDown(event);
    case 6:
        return OnRightButtonUp(event);
    case 7:
        return OnRightDoubleClick(event);
    // Only code 8 arrives here, because HandleAction lets through just 2 to 8.
    default:
        return OnMouseMove(event);
    }
}

void QRVHotSpot::Hide(int32_t depth) {
    QRVGraphicalObject::Hide(depth);
    if (QRVRunView* view = GetRunView())
        view->RequestMouseRecheck();
}

// ---- Pointer ----

bool QRVHotSpot::HitTest(int32_t x, int32_t y) {
    // Left and top belong to the area, right and bottom do not: with left 10 and right 20, x hits
    // from 10 to 19. Two areas that share an edge never both claim it, and an empty rectangle is
    // never hit.
    const QRVRect& bounds = GetBounds();
    return x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom;
}

bool QRVHotSpot::TakenUnless(uint8_t passBit) {
    // With flags 0x11, a button down gives 0x11 & 0x01 = 0x01 and is passed on, while a button up
    // gives 0x11 & 0x02 = 0 and is taken.
    return (GetHotSpotProperties().m_PassFlags & passBit) == 0;
}

// The results start at 0x10 to stay clear of the trigger kinds 1 to 8, which FireMouse puts in the
// same word.
uint32_t QRVHotSpot::GetModifierBits(uint32_t modifiers) {
    uint32_t bits = 0;
    if (modifiers & QRVGraphicalObjectAction::kCtrl)
        bits |= 0x10;
    if (modifiers & QRVGraphicalObjectAction::kAlt)
        bits |= 0x20;
    if (modifiers & QRVGraphicalObjectAction::kShift)
        bits |= 0x40;
    return bits;
}

bool QRVHotSpot::IsDragging() const {
    const QRVDragDropController* controller = GetDragController();
    // An object on its way back still counts as dragged, so moves and releases keep reaching
    // DragTo until the controller leaves that state.
    return controller && (controller->GetState() == QRVDragDropController::kDragging ||
                          controller->GetState() == QRVDragDropController::kReturning);
}

bool QRVHotSpot::CanBeDragged() {
    const QRVDragDropController* controller = GetDragController();
    // Once dropped, the object cannot be picked up again while the controller stays in that state.
    // Without a controller the record's flag alone decides.
    if (controller && controller->GetState() == QRVDragDropController::kDropped)
        return false;
    return GetGraphicalProperties().m_Draggable != 0;
}

bool QRVHotSpot::OnLeftButtonDown(const QRVGraphicalObjectAction& event) {
    if (!IsVisible() || !HitTest(event.m_x, event.m_y))
        return false;
    const uint32_t bits = GetModifierBits(event.m_modifiers);
    FireLeftDown(bits);
    // The repeat carries the modifiers and position of the press, since no pointer event
    // accompanies it when it comes back.
    if (GetHotSpotProperties().m_AutoRepeat)
        StartRepeat(false, bits, event.m_x, event.m_y);
    m_mouseState = kPressed;
    return TakenUnless(kPassButtonDown);
}

bool QRVHotSpot::OnLeftButtonUp(const QRVGraphicalObjectAction& event) {
    if (!IsVisible())
        return false;
    const uint32_t bits = GetModifierBits(event.m_modifiers);
    // The drag ends before the hit test, which therefore works with whatever bounds DragTo leaves.
    // The last argument is true only for a move with the button held.
    if (m_mouseState == kPressed && IsDragging())
        DragTo(event.m_x, event.m_y, false);
    if (m_mouseState == kOutside)
        return false;
    // A release outside the bounds fires leave instead of up, and is passed on whatever the flags
    // say.
    if (!HitTest(event.m_x, event.m_y)) {
        FireMouseLeave(bits);
        m_mouseState = kOutside;
        return false;
    }
    // If the press began elsewhere, the state is kOver and no up trigger fires, but the pass flag
    // still decides the answer.
    if (m_mouseState == kPressed) {
        FireLeftUp(bits);
        m_mouseState = kOver;
    }
    return TakenUnless(kPassButtonUp);
}

bool QRVHotSpot::OnLeftDoubleClick(const QRVGraphicalObjectAction& event) {
    if (!IsVisible())
        return false;
    if (HitTest(event.m_x, event.m_y))
        FireLeftDoubleClick(GetModifierBits(event.m_modifiers));
    return TakenUnless(kPassLeftDouble);
}

bool QRVHotSpot::OnRightButtonDown(const QRVGraphicalObjectAction& event) {
    if (!IsVisible() || !HitTest(event.m_x, event.m_y))
        return false;
    const uint32_t bits = GetModifierBits(event.m_modifiers);
    FireRightDown(bits);
    if (GetHotSpotProperties().m_AutoRepeat)
        StartRepeat(true, bits, event.m_x, event.m_y);
    // A separate state from kPressed keeps the right button from starting a drag and lets each
    // release match its own button.
    m_mouseState = kRightPressed;
    return TakenUnless(kPassButtonDown);
}

bool QRVHotSpot::OnRightButtonUp(const QRVGraphicalObjectAction& event) {
    if (!IsVisible() || m_mouseState == kOutside)
        return false;
    const uint32_t bits = GetModifierBits(event.m_modifiers);
    if (!HitTest(event.m_x, event.m_y)) {
        FireMouseLeave(bits);
        m_mouseState = kOutside;
        return false;
    }
    if (m_mouseState == kRightPressed) {
        FireRightUp(bits);
        m_mouseState = kOver;
    }
    return TakenUnless(kPassButtonUp);
}

bool QRVHotSpot::OnRightDoubleClick(const QRVGraphicalObjectAction& event) {
    if (!IsVisible())
        return false;
    if (HitTest(event.m_x, event.m_y))
        FireRightDoubleClick(GetModifierBits(event.m_modifiers));
    return TakenUnless(kPassRightDouble);
}

bool QRVHotSpot::OnMouseMove(const QRVGraphicalObjectAction& event) {
    if (!IsVisible())
        return false;
    const uint32_t bits = GetModifierBits(event.m_modifiers);
    const int32_t x = event.m_x, y = event.m_y;
    // Must run before the hit test and the switch, as it can end a drag and change the state. A
    // lost release with the pointer inside thus gives leave here and enter further down, both
    // within one move.
    EndStalePress(x, y);
    const bool inside = HitTest(x, y);
    switch (m_mouseState) {
    case kPressed:
        // No hit test while dragging, so a pointer that outruns the object causes no leave.
        if (IsDragging()) {
            DragTo(x, y, true);
            return TakenUnless(kPassMove);
        }
        // The first move inside with the left button held starts the drag; no minimum distance is
        // checked here.
        if (inside) {
            if (CanBeDragged())
                BeginDrag(x, y);
            return TakenUnless(kPassMove);
        }
        break;
    case kRightPressed:
        if (inside)
            return TakenUnless(kPassMove);
        break;
    case kOver:
        if (IsDragging())
            DragTo(x, y, false);
        if (inside)
            return TakenUnless(kPassMove);
        break;
    default:
        if (!inside)
            return false;
        FireMouseEnter(bits);
        m_mouseState = kOver;
        return TakenUnless(kPassMove);
    }
    // Reached when the pointer has left from any of the three inside states. Leaving also gives up
    // a press: press, leave, come back and release fires down, leave and enter, but no up.
    FireMouseLeave(bits);
    m_mouseState = kOutside;
    return false;
}

bool QRVHotSpot::IsButtonStillDown(bool right) {
    // The high bit tells whether the button is down now; the low bit of the result is ignored.
    return (GetAsyncKeyState(right ? VK_RBUTTON : VK_LBUTTON) & 0x8000) != 0;
}

void QRVHotSpot::EndStalePress(int32_t x, int32_t y) {
    const bool right = m_mouseState == kRightPressed;
    if ((m_mouseState != kPressed && !right) || IsButtonStillDown(right))
        return;
    if (IsDragging())
        DragTo(x, y, false);
    // No event supplies modifiers here, so the plain leave trigger goes out with bits 0.
    FireMouseLeave(0);
    m_mouseState = kOutside;
}

// ---- Keyboard ----

bool QRVHotSpot::OnKeyDown(const QRVKeyboardObjectAction& event) {
    FireKeyTrigger(event.m_key);
    // The key handlers answer false, so a key stays available to others after its trigger has
    // fired.
    return false;
}

bool QRVHotSpot::OnKeyUp(const QRVKeyboardObjectAction& event) {
    OnKeyReleased(event.m_key);
    return false;
}

bool QRVHotSpot::OnChar(const QRVKeyboardObjectAction& event) {
    OnCharacter(event.m_key);
    return false;
}

void QRVHotSpot::FireKeyTrigger(uint32_t keyCode) {
    FireEvents(QRVKeyboardTrigger(static_cast<uint16_t>(keyCode)));
}

// ---- Triggers and cursors ----

void QRVHotSpot::FireMouse(uint16_t kind, uint32_t bits) {
    // Kind and modifiers share one word: a right down with Ctrl and Shift is 4 | 0x50 = 0x54.
    FireEvents(QRVMouseTrigger(static_cast<uint16_t>(kind | bits)));
}

void QRVHotSpot::FireLeftDown(uint32_t bits) {
    FireMouse(kLeftDown, bits);
    ApplyPressedCursor();
}

void QRVHotSpot::FireLeftUp(uint32_t bits) {
    FireMouse(kLeftUp, bits);
    ApplyNormalCursor();
    // Press numbers count up from 0, so -1 matches none and a repeat still waiting is dropped when
    // it arrives.
    m_pressNumber = -1;
}

void QRVHotSpot::FireLeftDoubleClick(uint32_t bits) {
    FireMouse(kLeftDouble, bits);
}

void QRVHotSpot::FireRightDown(uint32_t bits) {
    FireMouse(kRightDown, bits);
    ApplyPressedCursor();
}

void QRVHotSpot::FireRightUp(uint32_t bits) {
    FireMouse(kRightUp, bits);
    ApplyNormalCursor();
    m_pressNumber = -1;
}

void QRVHotSpot::FireRightDoubleClick(uint32_t bits) {
    FireMouse(kRightDouble, bits);
}

void QRVHotSpot::FireMouseEnter(uint32_t bits) {
    FireMouse(kEnter, bits);
    ApplyNormalCursor();
}

void QRVHotSpot::FireMouseLeave(uint32_t bits) {
    FireMouse(kLeave, bits);
    m_pressNumber = -1;
}

void QRVHotSpot::ApplyNormalCursor() {
    if (QRVRunView* view = GetRunView())
        view->SetCursorResource(&GetHotSpotProperties().m_Cursor);
}

void QRVHotSpot::ApplyPressedCursor() {
    QRVRunView* view = GetRunView();
    if (!view)
        return;
    const QRVHotSpotProperties& properties = GetHotSpotProperties();
    view->SetCursorResource(properties.m_PressedCursor.GetPath().GetLength() != 0
                                ? &properties.m_PressedCursor
                                : &properties.m_Cursor);
}

// ---- Auto-repeat ----

void QRVHotSpot::StartRepeat(bool right, uint32_t bits, int32_t x, int32_t y) {
    // A fresh number for each press keeps repeats apart. If press 0 is released and press 1 begins
    // before the first repeat arrives, that repeat carries 0, finds 1 and ends there.
    m_pressNumber = m_pressCounter++;
    QRVHotspotAutoRepeatObjectAction press;
    press.m_PressNumber = m_pressNumber;
    press.m_Right = right ? 1 : 0;
    press.m_TriggerBits = bits;
    press.m_X = x;
    press.m_Y = y;
    PostRepeat(press, kFirstRepeatMs);
}

void QRVHotSpot::PostRepeat(const QRVHotspotAutoRepeatObjectAction& press, int32_t delayMs) {
    // The action outlives this call, so it is a heap copy of the caller's object, which
    // StartRepeat keeps on its stack. It is not deleted here.
    auto* repeat = new QRVHotspotAutoRepeatObjectAction(press);
    repeat->SetActionCode(kAutoRepeatAction);
    PostToSelf(repeat, delayMs);
}

void QRVHotSpot::OnAutoRepeat(const QRVObjectAction& action) {
    const auto* repeat = dynamic_cast<const QRVHotspotAutoRepeatObjectAction*>(&action);
    if (!repeat || repeat->m_PressNumber != m_pressNumber)
        return;
    // The number alone is not enough: the press must also still be the current state for the same
    // button.
    const int32_t pressState = repeat->m_Right ? kRightPressed : kPressed;
    if (m_mouseState != pressState)
        return;
    EndStalePress(repeat->m_X, repeat->m_Y);
    // The line above may just have ended the press because the button is up, so the state is
    // tested again before anything fires.
    if (m_mouseState != pressState)
        return;
    // Fires the trigger directly rather than through FireLeftDown or FireRightDown, so the cursor
    // is not set again and their overrides do not run.
    FireMouse(repeat->m_Right ? kRightDown : kLeftDown, repeat->m_TriggerBits);
    // Each repeat posts just one successor, so a press held from time 0 repeats at about 400, 500
    // and 600 ms. If the trigger ended the press, the successor is dropped on arrival.
    PostRepeat(*repeat, kRepeatMs);
}
