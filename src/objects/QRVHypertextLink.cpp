// Hypertext links: tagged runs of a text with a state shown in a link style and mouse triggers of their
// own, apart from the text object's events.
#include "objects/QRVText.h"

#include "events/QRVActionKinds.h"
#include "events/QRVTrigger.h"
#include "player/QRVRunView.h"

// The state is not copied, so a clone made while the pointer is over the link does not start out
// hovered or pressed.
QRVText::QRVHypertextLink* QRVText::QRVHypertextLink::Clone() const {
    auto* copy = new QRVHypertextLink(m_TagId);
    copy->m_Events.CopyFrom(m_Events);
    copy->m_EventMap.CopyFrom(m_EventMap);
    return copy;
}

void QRVText::QRVHypertextLink::FireTrigger(uint16_t mouseCode) {
    m_EventMap.Fire(QRVMouseTrigger(mouseCode), m_Events);
}

// Looks the style up from m_State, so the state has to be set before the call.
void QRVText::QRVHypertextLink::Restyle(QRVText& text) {
    text.SetTagEffectStyle(m_TagId, text.GetTextProperties().LinkStyleOf(m_State));
    text.Redraw();
}

void QRVText::QRVHypertextLink::HandlePointer(const QRVGraphicalObjectAction& action, bool inside,
                                              QRVText& text) {
    const uint16_t bits = static_cast<uint16_t>(QRVHotSpot::GetModifierBits(action.m_modifiers));
    const auto fire = [&](uint16_t kind) { FireTrigger(static_cast<uint16_t>(kind | bits)); };
    switch (action.GetActionCode()) {
    case 2:
        // An inactive link ignores the press, and since release, enter and leave each ask for
        // another state, it stays inactive through all of them.
        if (m_State != kInactive && inside) {
            fire(kLeftDown);
            m_State = kPressed;
            Restyle(text);
        }
        break;
    case 3:
        // Inside is not asked, because a move off the link has already turned kPressed into
        // kNormal.
        if (m_State == kPressed) {
            fire(kLeftUp);
            m_State = kOver;
            Restyle(text);
        }
        break;
    case 4:
        fire(kLeftDouble);
        break;
    case 5:
        fire(kRightDown);
        break;
    case 6:
        fire(kRightUp);
        break;
    case 7:
        fire(kRightDouble);
        break;
    case 8:
        if (m_State == kNormal && inside) {
            fire(kEnter);
            m_State = kOver;
            Restyle(text);
            text.SetPointerOverLink(true);
        } else if ((m_State == kOver || m_State == kPressed) && !inside) {
            // Leaving gives up a press too, so a release after it finds kNormal and fires no up
            // trigger.
            fire(kLeave);
            m_State = kNormal;
            Restyle(text);
            text.SetPointerOverLink(false);
        }
        break;
    default:
        break;
    }
}

// Answers whether the action was taken here; otherwise the input field and the hot spot see it.
bool QRVText::HandleLinkPointer(const QRVGraphicalObjectAction& action) {
    const uint32_t code = action.GetActionCode();
    if (code == kCursorRefresh) {
        // Beyond the text's bounds the refresh is taken without touching the cursor.
        if (!QRVHotSpot::HitTest(action.m_x, action.m_y))
            return true;
        // Over a link the text's pressed cursor serves as the link cursor.
        if (m_PointerOverLink)
            ApplyPressedCursor();
        else
            ApplyNormalCursor();
        return true;
    }
    if (code < 2 || code > 8)
        return false;
    bool inBox = false;
    TextRun* run = nullptr;
    // The rich text counts from inside the margins: x 120 with left 100 and margin 5 becomes 15.
    KXRichText::HitTest(action.m_x - GetBounds().left - m_MarginX, action.m_y - GetBounds().top - m_MarginY,
                        inBox, run);
    // Every link gets the event, not just the one under the pointer, since a link learns that it
    // was left from a move with inside false. The run and its style can be null, and then no link
    // counts as hit.
    for (auto& link : GetTextProperties().m_Links) {
        const bool tagged = run && run->m_Style && run->m_Style->GetOwnTagIds().Contains(link->m_TagId);
        link->HandlePointer(action, tagged && inBox, *this);
    }
    // Links never use an event up, so the text's own triggers can follow.
    return false;
}

// Sends the trigger alone. The hot spot's versions also set the cursor, which would override the
// one chosen for links.
void QRVText::FireOwnMouse(uint16_t kind, uint32_t bits) {
    FireEvents(QRVMouseTrigger(static_cast<uint16_t>(kind | bits)));
}

bool QRVText::OnMouseMove(const QRVGraphicalObjectAction& event) {
    if (GetTextProperties().m_Links.empty())
        return QRVHotSpot::OnMouseMove(event);
    // With links present, moves during a right press stop here, so the state stays kRightPressed
    // even when the pointer leaves the text.
    if (GetMouseState() == kRightPressed)
        return false;
    return QRVHotSpot::OnMouseMove(event);
}

void QRVText::FireLeftDown(uint32_t bits) {
    GetTextProperties().m_Links.empty() ? QRVHotSpot::FireLeftDown(bits) : FireOwnMouse(kLeftDown, bits);
}

void QRVText::FireLeftUp(uint32_t bits) {
    // With links m_pressNumber is not reset, yet a waiting repeat still stops: the state is kOver
    // by then, or a new press has brought a new number.
    GetTextProperties().m_Links.empty() ? QRVHotSpot::FireLeftUp(bits) : FireOwnMouse(kLeftUp, bits);
}

void QRVText::FireRightDown(uint32_t bits) {
    GetTextProperties().m_Links.empty() ? QRVHotSpot::FireRightDown(bits) : FireOwnMouse(kRightDown, bits);
}

void QRVText::FireRightUp(uint32_t bits) {
    GetTextProperties().m_Links.empty() ? QRVHotSpot::FireRightUp(bits) : FireOwnMouse(kRightUp, bits);
}

void QRVText::FireMouseLeave(uint32_t bits) {
    GetTextProperties().m_Links.empty() ? QRVHotSpot::FireMouseLeave(bits) : FireOwnMouse(kLeave, bits);
}
