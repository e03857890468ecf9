/*
 * Turns a stored text record into formatted text on a page: it lays the text out, paints it and
 * answers pointer, key, scroll, variable and sound actions. The record is only data until
 * ApplyPendingProperties pushes it into the object's rich-text base, so code that measures, paints
 * or edits the text applies it first. Entering a page resets the run state, computes margins, then
 * fills in external text, links, sections and the input variable in that order. Variable
 * references are replaced in copies of the runs, so the stored text keeps the names. Highlighting
 * starts on the linked sound's start notice and then drives itself with delayed actions.
 */
#include "objects/QRVText.h"

#include "events/QRVActionKinds.h"
#include "events/QRVNoticeActions.h"
#include "interfaces/QRVApp.h"
#include "model/QRVPageInstance.h"
#include "model/QRVPageView.h"
#include "model/QRVResourceObject.h"
#include "model/QRVVariableList.h"
#include "objects/QRVBackground.h"
#include "objects/QRVBorder.h"
#include "platform/WinCrt.h"
#include "platform/WinTime.h"
#include "platform/WinUser.h"
#include "player/QRVRunView.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/ReadRect.h"
#include "render/QRVClipSaver.h"
#include "render/QRVGraphicsContext.h"
#include "render/QRVOffscreenBitmap.h"
#include "render/QRVOffscreenDIB.h"
#include "resources/QRVClassRegistry.h"
#include "resources/QRVResourceManager.h"

#include <algorithm>
#include <cstring>

namespace {

// Its constructor runs during static initialization, so the class is known by category and kind
// before any record is read.
const QRVClassRegistration registration(QRVGraphicalObject::kCategory, QRVText::kKind,
                                        QRVCreateObject<QRVPlayerText>);

// A single-line field is laid out this wide, so that it never wraps.
constexpr int32_t kSingleLineWidth = 10000000;
// The border's inner rectangle is shrunk by this on every side for the text.
constexpr int32_t kBorderInset = 3;

// The style of a run carries a negative tag id of its own: the run names a variable.
bool IsReferenceStyle(const KXRichText::TextStyle* style) {
    // Runs may carry no style at all; such a run is ordinary text.
    if (!style)
        return false;
    // Ids are stored unsigned, so the sign shows only after the cast: 0xFFFFFFFE reads as -2 and
    // marks a reference, while 7 does not.
    const KXRichText::IdSet& ids = style->GetOwnTagIds();
    for (int32_t i = 0; i < ids.GetCount(); ++i)
        if (static_cast<int32_t>(ids.GetAt(i)) < 0)
            return true;
    return false;
}

bool IsTextFlagSet(const QRVText::QRVTextProperties& p, uint32_t flag) {
    return (p.m_TextFlags & flag) != 0;
}

} // namespace

// ---- Record ----

QRVText::QRVTextProperties::QRVTextProperties() {
    // The defaults come from an empty rich text, so a new record agrees with what the text engine
    // itself starts with. The flags are then set outright, which drops whatever the load left in
    // the other bits.
    KXRichText fresh;
    LoadFromRichText(fresh);
    m_TextFlags = kPartialLines;
    m_HighlightStyle.SetColor(0x6464FF);
    m_LinkStyles[kNormal].SetColor(0x6464C8);
    m_LinkStyles[1].SetColor(0x64C864); // over: the file keeps it second
    m_LinkStyles[3].SetColor(0xC86464);
    m_HorizontalMode = 1;
    m_VerticalMode = 2;
}

// The base constructor has already copied the inherited fields, so only this class's own are left;
// CopyFrom has to do both halves itself.
QRVText::QRVTextProperties::QRVTextProperties(const QRVTextProperties& other) : QRVHotSpotProperties(other) {
    CopyOwnFields(other);
}

void QRVText::QRVTextProperties::LoadFromRichText(KXRichText& text) {
    text.GetRtf(m_Text);
    m_VerticalAlignment = text.GetVerticalAlignment();
    // Only the partial-lines bit follows the rich text; the other flags have no counterpart there
    // and keep their values.
    m_TextFlags = text.GetShowPartialLines() ? (m_TextFlags | kPartialLines) : (m_TextFlags & ~kPartialLines);
    m_TabWidth = text.GetDefaultTabWidth();
    text.GetShadowOffset(m_ShadowX, m_ShadowY);
    m_DefaultStyle.CopyFrom(*text.GetDefaultStylePointer());
}

// The reverse of LoadFromRichText. It replaces the whole content of the rich text, so anything
// inserted beforehand is lost; text put in by code has to come after this call.
void QRVText::QRVTextProperties::ApplyToRichText(KXRichText& text) {
    text.SetVerticalAlignment(m_VerticalAlignment);
    text.SetShowPartialLines((m_TextFlags & kPartialLines) ? 1 : 0);
    text.SetDefaultTabWidth(m_TabWidth);
    text.SetShadowOffset(m_ShadowX, m_ShadowY);
    // An empty string may have no buffer, and SetRtf is then given an empty C string instead of a
    // null pointer.
    text.SetRtf(m_Text.GetBuffer() ? m_Text.GetBuffer() : "");
    text.SetDefaultStyle(m_DefaultStyle);
    // Clearing the mark makes later ApplyPendingProperties calls do nothing, which is what keeps
    // typed or inserted text from being overwritten at the next paint.
    m_Pending = 0;
}

const KXRichText::TextStyle& QRVText::QRVTextProperties::LinkStyleOf(int32_t state) const {
    // The file's order is normal, over, inactive, pressed; the states number normal, inactive, over.
    static constexpr int32_t kStyleOfState[4] = {0, 2, 1, 3};
    // The mask keeps the index within the four entries. State 1 (inactive) takes slot 2 and state
    // 2 (over) takes slot 1; states 0 and 3 are the same in both orders.
    return m_LinkStyles[kStyleOfState[state & 3]];
}

// The record cannot reach the rich text from here, so it only marks itself pending; the object
// applies it when the text is first needed.
void QRVText::QRVTextProperties::Read(QRVCompiledFile& file) {
    QRVHotSpotProperties::Read(file);
    if (m_ContentAbsent == 0)
        ReadTextFields(file);
    m_Pending = 1;
}

// The order of the reads is the file format. Optional fields fall back to the given default when
// the record does not hold them, so nothing may be moved or inserted between them.
void QRVText::QRVTextProperties::ReadTextFields(QRVCompiledFile& file) {
    m_Text.Read(file);
    m_VerticalAlignment = static_cast<int8_t>(ReadUInt8(file));
    m_TextFlags = ReadUInt32(file);
    m_TabWidth = ReadInt32(file);
    readIntPair(file, m_ShadowX, m_ShadowY);
    // The shadow offsets come straight from the file and are brought into the coordinate range
    // before any layout arithmetic uses them.
    m_ShadowX = ClampFileCoordinate(m_ShadowX);
    m_ShadowY = ClampFileCoordinate(m_ShadowY);
    m_DefaultStyle.Read(file);
    m_HighlightStyle.Read(file);
    // Reading into a used record must not append to the old steps: tags and end times are parallel
    // arrays and HighlightStep indexes both with one number.
    m_StepTags.clear();
    m_StepEndTimes.clear();
    uint32_t steps = 0;
    ReadOptional(steps, 0u, [&] { return ReadUInt32(file); });
    // Each step takes 8 bytes of the record: a count it cannot hold ends the read at the first missing one.
    for (uint32_t i = 0; i < steps; ++i)
        m_StepTags.push_back(ReadUInt32(file));
    // All the tags come first and all the end times after them, not in pairs. With two steps the
    // order is tag 0, tag 1, end 0, end 1.
    for (uint32_t i = 0; i < steps; ++i)
        m_StepEndTimes.push_back(ReadInt32(file));
    ReadOptional(m_SoundCode, QRVObjectCode::None(), [&] { return ReadObjectCode(file); });
    ReadOptional(m_InputFlags, 0u, [&] { return ReadUInt32(file); });
    // The variable name and length limit are present in the record only for input fields; reading
    // them for plain text would shift every later field.
    if (m_InputFlags & kInputField) {
        QRVString name;
        name.Read(file);
        m_VariableName = name;
        ReadOptional(m_MaxLength, 0, [&] { return ReadInt32(file); });
    }
    const uint32_t links = ReadUInt32(file);
    m_Links.clear();
    // The four link styles are stored once for all links, and only if there is at least one.
    // Without links the styles already in the record stay.
    if (links > 0)
        for (KXRichText::TextStyle& style : m_LinkStyles)
            style.Read(file);
    // A link is stored in two parts: its number and event map here, its events further down after
    // the three object codes. The second loop relies on the list keeping this order.
    for (uint32_t i = 0; i < links; ++i) {
        auto link = std::make_unique<QRVHypertextLink>(ReadUInt32(file));
        link->m_EventMap.Read(file);
        m_Links.push_back(std::move(link));
    }
    ReadOptional(m_ScrollbarCode, QRVObjectCode::None(), [&] { return ReadObjectCode(file); });
    ReadOptional(m_ExternalTextCode, QRVObjectCode::None(), [&] { return ReadObjectCode(file); });
    ReadOptional(m_SpareCode, QRVObjectCode::None(), [&] { return ReadObjectCode(file); });
    // Second part of each link, in the same order as the first.
    for (auto& link : m_Links)
        link->m_Events.Read(file);
    uint8_t mode = 0;
    ReadOptional(mode, uint8_t(0), [&] { return ReadUInt8(file); });
    m_ScrollMode = mode;
    // A record that ends before this byte counts as 1, the value UpdateFlags requires for smooth
    // drawing.
    ReadOptional(m_Smoothing, uint8_t(1), [&] { return ReadUInt8(file); });
}

void QRVText::QRVTextProperties::CopyFrom(const QRVObjectProperties& other) {
    const auto* source = dynamic_cast<const QRVTextProperties*>(&other);
    // The self test matters: CopyOwnFields empties the link list before it walks the source's, so
    // copying a record onto itself would lose the links.
    if (!source || source == this)
        return;
    CopyOwnFields(*source);
    QRVHotSpotProperties::CopyFrom(other);
}

void QRVText::QRVTextProperties::CopyOwnFields(const QRVTextProperties& source) {
    m_ScrollbarCode = source.m_ScrollbarCode;
    m_ScrollMode = source.m_ScrollMode;
    m_Text = source.m_Text;
    m_VerticalAlignment = source.m_VerticalAlignment;
    m_TextFlags = source.m_TextFlags;
    m_TabWidth = source.m_TabWidth;
    m_ShadowX = source.m_ShadowX;
    m_ShadowY = source.m_ShadowY;
    m_DefaultStyle.CopyFrom(source.m_DefaultStyle);
    m_HighlightStyle.CopyFrom(source.m_HighlightStyle);
    m_StepTags = source.m_StepTags;
    m_StepEndTimes = source.m_StepEndTimes;
    m_SoundCode = source.m_SoundCode;
    m_InputFlags = source.m_InputFlags;
    m_VariableName = source.m_VariableName;
    m_MaxLength = source.m_MaxLength;
    m_Links.clear();
    // Links are owned by their record, so each is cloned; sharing them would mix the pointer state
    // of two texts.
    for (const auto& link : source.m_Links)
        m_Links.emplace_back(link->Clone());
    for (int32_t i = 0; i < 4; ++i)
        m_LinkStyles[i].CopyFrom(source.m_LinkStyles[i]);
    m_ExternalTextCode = source.m_ExternalTextCode;
    m_SpareCode = source.m_SpareCode;
    // A copy still has to reach its rich text.
    m_Pending = 1;
    m_Smoothing = source.m_Smoothing;
}

// ---- Life cycle ----

QRVText::QRVText(uint32_t classWord, int32_t number) : QRVHotSpot(classWord, number) {}

// The rich-text base starts empty instead of being copied. The content comes again from the
// properties, whose copy is marked pending.
QRVText::QRVText(const QRVText& other) : QRVHotSpot(other), KXRichText() {}

QRVText::~QRVText() {
    RemoveCaret();
}

// Callers always get a valid reference. If the object's properties are not of the text kind, they
// get one default record shared by the whole process, so a change made to it shows up in each
// object that falls back.
QRVText::QRVTextProperties& QRVText::GetTextProperties() {
    if (auto* properties = dynamic_cast<QRVTextProperties*>(&GetGraphicalProperties()))
        return *properties;
    static QRVTextProperties constructed;
    return constructed;
}

bool QRVText::IsInScreenView() const {
    return GetView() && GetView()->IsScreenView();
}

bool QRVText::IsInPrinterOrScreenView() const {
    return GetView() != nullptr;
}

bool QRVText::IsInputField() {
    return (GetTextProperties().m_InputFlags & kInputField) != 0;
}

// The margin is taken off twice because the same value is used at the top and the bottom.
int32_t QRVText::GetVisibleHeight() const {
    return GetBounds().GetHeight() - 2 * m_MarginY;
}

void QRVText::Redraw() {
    if (IsVisible())
        Invalidate();
}

// Puts every run-time value back to what a newly read object has. With highlighting disarmed, a
// step action still in the queue only clears the highlights, and a section count of 0 makes
// DrawText ignore sections until they are computed again.
void QRVText::ResetState() {
    m_HasFocus = false;
    m_MouseSelecting = false;
    RemoveCaret();
    HideCaret();
    ClearSelection();
    m_HighlightArmed = false;
    m_HighlightIndex = 0;
    m_CurrentSection = 0;
    m_SectionCount = 0;
    m_SectionTops.clear();
    m_SectionHeights.clear();
    m_MarginX = 0;
    m_MarginY = 0;
    m_PointerOverLink = false;
    SetScrollPosition(0, 0);
}

// The order counts: margins set the layout width, the text must be in place before links are
// styled or sections measured, and the input variable goes in last because it replaces the text.
void QRVText::EnterPageInstance(QRVPageInstance& instance, bool active) {
    ResetState();
    // The old view is forgotten before the base class runs, so nothing called from there reaches
    // the page's former view through this pointer.
    m_RunView = nullptr;
    QRVHotSpot::EnterPageInstance(instance, active);
    m_RunView = GetRunView();
    QRVTextProperties& p = GetTextProperties();
    if (p.m_ContentAbsent)
        return;
    ComputeMargins();
    if (!p.m_ExternalTextCode.IsNone() && IsInScreenView())
        LoadExternalText();
    ApplyPendingProperties();
    // Variables may have changed while the page was away. An invalid layout makes the runs be
    // copied again, and CopyRuns then takes the current values.
    if (HasVariableReferences())
        m_LayoutValid = false;
    BindLinks();
    if (IsTextFlagSet(p, kSections) && IsInScreenView())
        ComputeSections();
    UpdateScrollbar();
    if (p.m_InputFlags & kInputField) {
        LoadInputVariable();
        // A page entered without being active must not pull the keyboard focus to its field.
        if ((p.m_InputFlags & kFocusWhenShown) && IsVisible() && active)
            TakeFocus();
    }
    if (IsInScreenView() && IsVisible() && IsTextFlagSet(p, kStartSoundWhenShown))
        StartLinkedSound();
}

void QRVText::LeavePageInstance(bool active) {
    // The typed text is saved while the object is still on its page and holds its view.
    if (IsInputField())
        StoreInputVariable();
    // Focus is given up only if the view still names this object; another object may have taken it
    // since, and clearing it would rob that one.
    if (m_HasFocus && m_RunView && m_RunView->GetFocusObject() == this) {
        m_HasFocus = false;
        m_RunView->SetFocusObject(nullptr);
    }
    m_HasFocus = false;
    RemoveCaret();
    m_RunView = nullptr;
    QRVHotSpot::LeavePageInstance(active);
}

void QRVText::Show(int32_t depth) {
    const QRVTextProperties& p = GetTextProperties();
    if ((p.m_InputFlags & kInputField) && (p.m_InputFlags & kFocusWhenShown) && !p.m_ContentAbsent)
        TakeFocus();
    if (IsInScreenView() && IsTextFlagSet(p, kStartSoundWhenShown))
        StartLinkedSound();
    QRVHotSpot::Show(depth);
}

void QRVText::Hide(int32_t depth) {
    if (m_HasFocus && m_RunView)
        m_RunView->ReleaseFocusObject(this);
    RemoveCaret();
    // Only texts with highlight steps ever start the linked sound, so only they stop it when
    // hidden.
    if (!GetTextProperties().m_StepTags.empty())
        StopLinkedSound();
    QRVHotSpot::Hide(depth);
}

// Derives the margins and the layout size from the first border child. With bounds 0 to 100 and an
// inner rectangle of 2 to 98, the area is 5 to 95 and the margin 5. A border whose inner rectangle
// equals the bounds adds no inset, and margins stay 0.
void QRVText::ComputeMargins() {
    const QRVRect bounds = GetBounds();
    QRVRect area = bounds;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        if (auto* border = dynamic_cast<QRVBorder*>(GetChildAt(i))) {
            QRVRect inner;
            border->GetInnerRect(inner);
            if (!(inner == bounds))
                area = QRVRect(inner.left + kBorderInset, inner.top + kBorderInset,
                               inner.right - kBorderInset, inner.bottom - kBorderInset);
            break;
        }
    }
    // Only the left and top distances are kept; drawing applies them to the right and bottom too.
    m_MarginX = area.left - bounds.left;
    m_MarginY = area.top - bounds.top;
    const uint32_t input = GetTextProperties().m_InputFlags;
    const bool singleLine = (input & kInputField) && !(input & kMultiLine);
    // A single-line input field gets a very wide layout so that its text scrolls sideways instead
    // of wrapping; the height still follows the area.
    SetSize(singleLine ? kSingleLineWidth : area.GetWidth(), area.GetHeight());
    if (!IsLayoutValid())
        Redraw();
}

void QRVText::ApplyPendingProperties() {
    QRVTextProperties& p = GetTextProperties();
    if (p.m_Pending)
        p.ApplyToRichText(*this);
}

// Walks the stored runs, not the copies made for layout, since the reference style together with
// the variable's name is found there.
bool QRVText::HasVariableReferences() const {
    for (const TextRun* run = GetFirstRun(); run; run = run->m_Next)
        if (IsReferenceStyle(run->m_Style))
            return true;
    return false;
}

void QRVText::BindLinks() {
    QRVObjectCode viewCode, pageCode;
    QRVObject::GetViewCode(viewCode);
    QRVObject::GetPageCode(pageCode);
    for (auto& link : GetTextProperties().m_Links) {
        // Events need the codes of the view and page they are on, which can differ each time the
        // object enters a page.
        link->m_Events.Bind(viewCode, pageCode);
        // The state is reset before restyling, so a link left under the pointer on the last visit
        // does not come back in its over style.
        link->m_State = kNormal;
        link->Restyle(*this);
    }
}

void QRVText::ComputeSections() {
    EnsureLayout();
    m_SectionTops.clear();
    m_SectionHeights.clear();
    const TextLine* line = GetFirstLine();
    int32_t top = line ? line->m_Y : 0;
    int32_t bottom = top;
    for (; line; line = line->m_Next) {
        const TextRun* run = line->m_FirstRun;
        // An empty line is one whose single run is just the line end; a line holding blanks does
        // not split the text.
        const bool emptyLine = run && !run->m_Next && run->m_Text == "\n";
        if (emptyLine) {
            m_SectionTops.push_back(top);
            m_SectionHeights.push_back(line->m_Y - top);
            // The next section begins below the empty line, which belongs to neither section. If
            // it is the last line, the next top is its lower edge.
            top = line->m_Next ? line->m_Next->m_Y : line->m_Y + line->Height();
            bottom = top;
        } else {
            bottom = line->m_Y + line->Height();
        }
    }
    // The last section has no empty line to close it, so it is added here. This also guarantees at
    // least one section, which makes index 0 valid in DrawText.
    m_SectionTops.push_back(top);
    m_SectionHeights.push_back(std::max(0, bottom - top));
    m_SectionCount = static_cast<int32_t>(m_SectionTops.size());
    m_CurrentSection = 0;
}

void QRVText::LoadInputVariable() {
    const QRVTextProperties& p = GetTextProperties();
    if (p.m_VariableName.GetLength() == 0 || !g_pQRVApp || !g_pQRVApp->GetVariableList())
        return;
    // The variable is created if it does not exist yet, so the field has something to show and to
    // store into.
    QRVVariable* variable = g_pQRVApp->GetVariableList()->FindOrCreate(p.m_VariableName);
    // With everything selected the insertion replaces the whole text; without it the value would
    // be added to what is there.
    SelectAll();
    InsertString(variable->GetValue());
    ClearSelection();
    HideCaret();
}

void QRVText::LoadExternalText() {
    QRVResourceObject* child = FindResourceChild(GetTextProperties().m_ExternalTextCode);
    if (!child)
        return;
    // The resource may not be open yet on the first visit, so it is opened on demand; a handle of
    // 0 means it is still not available.
    if (child->GetResource() == 0)
        child->Open(0);
    KXString path;
    // From here on the resource is locked. All paths below run to UnlockResource at the end, and a
    // new early return would leave the lock held.
    if (child->GetResource() == 0 || !child->LockResource())
        return;
    // The whole item as one block.
    QRVResourceManager* manager = g_pQRVApp ? g_pQRVApp->GetResourceManager() : nullptr;
    QRVResource* item = manager ? manager->FindResource(child->GetResource()) : nullptr;
    void* memory = nullptr;
    uint32_t size = 0;
    if (item) {
        const uint32_t whole = manager->GetResourceSize(child->GetResource());
        const uint32_t handle =
            manager->GetBlockHandle(child->GetResource(), item->GetKey0(), item->GetKey1(), 0, whole, false);
        uint32_t offset = 0;
        // The text is usable only if the block begins at the start of the item. A block at another
        // offset is treated like a failed one.
        if (!handle || !manager->GetBlockInfo(handle, memory, size, offset) || offset != 0)
            memory = nullptr;
        // The block may report more bytes than the item has; the rest is not part of the text.
        size = std::min(size, whole);
    }
    child->ResolvePath(path);
    const std::string name = path.GetBuffer() ? path.GetBuffer() : "";
    const auto endsWith = [&](const char* extension) {
        const size_t n = std::strlen(extension);
        return name.size() >= n && name.compare(name.size() - n, n, extension) == 0;
    };
    const std::string data = memory ? std::string(static_cast<const char*>(memory), size) : std::string();
    if (endsWith(".rtf")) {
        // RTF goes through the record, so it replaces the stored text there too, and applying it
        // clears the pending mark.
        GetTextProperties().m_Text = data.c_str();
        GetTextProperties().ApplyToRichText(*this);
    } else if (!endsWith(".doc") && memory) {
        // CR LF, LF CR and a lone LF are one line end each; a lone CR is dropped.
        std::string plain;
        // Pairs are consumed together: LF CR LF gives two line ends, the first from LF CR and the
        // second from the lone LF.
        for (size_t i = 0; i < data.size(); ++i) {
            const char c = data[i];
            if (c == '\n') {
                plain += '\n';
                if (i + 1 < data.size() && data[i + 1] == '\r')
                    ++i;
            } else if (c == '\r') {
                if (i + 1 < data.size() && data[i + 1] == '\n') {
                    plain += '\n';
                    ++i;
                }
            } else if (c != '\0') {
                // Zero bytes are dropped because the text is handed on as a C string, which would
                // end at the first of them.
                plain += c;
            }
        }
        // The record has to be applied first: if it were still pending, the next paint would apply
        // it and overwrite the text inserted here.
        ApplyPendingProperties();
        SelectAll();
        InsertString(plain.c_str());
    }
    ClearSelection();
    child->UnlockResource();
}

// ---- Geometry and drawing ----

void QRVText::SetBounds(const QRVRect& rect) {
    const QRVRect old = GetBounds();
    QRVHotSpot::SetBounds(rect);
    // A pure move keeps the margins, which are distances from the bounds, so the text is not laid
    // out again. Without a view there is nothing to lay out for yet.
    if ((old.GetWidth() != rect.GetWidth() || old.GetHeight() != rect.GetHeight()) && GetView() &&
        !GetTextProperties().m_ContentAbsent)
        ComputeMargins();
}

// Lays the text out at another width only to measure it, then puts the old size back. For width
// 200 and margins of 5 the text gets 190, and 10 is added to the height found.
int32_t QRVText::GetHeightForWidth(int32_t width) {
    ApplyPendingProperties();
    int32_t oldWidth = 0, oldHeight = 0;
    GetSize(oldWidth, oldHeight);
    SetSize(width - 2 * m_MarginX, oldHeight);
    const int32_t height = GetTextHeight() + 2 * m_MarginY;
    SetSize(oldWidth, oldHeight);
    return height;
}

bool QRVText::NeedsOwnSurface() {
    // A text tied to a scrollbar keeps its own surface on screen, whatever the base class would
    // decide.
    if (IsInScreenView() && !GetTextProperties().m_ScrollbarCode.IsNone())
        return true;
    return QRVHotSpot::NeedsOwnSurface();
}

bool QRVText::HasNoPicture(bool withChildren) {
    if (!QRVHotSpot::HasNoPicture(withChildren))
        return false;
    // An empty input field still counts as having a picture on screen.
    if (IsInputField() && IsInScreenView())
        return false;
    // The length is that of the rich text, which says nothing about a record still waiting to be
    // applied.
    ApplyPendingProperties();
    if (GetLength() == 0)
        return withChildren ? ChildrenHaveNoPicture() : true;
    return false;
}

void QRVText::UpdateFlags() {
    QRVHotSpot::UpdateFlags();
    DrawFlags& flags = GetDrawFlags();
    flags.m_Flags |= kFlagPartial | kFlagMask;
    const QRVTextProperties& p = GetTextProperties();
    // Stays FALSE if the system call fails, so drawing then falls back to the plain way.
    BOOL smoothing = FALSE;
    SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &smoothing, 0);
    // Smooth drawing needs the record's setting, the user's system setting and an object without
    // animations; Paint adds conditions on the surface.
    m_SmoothDrawing = p.m_Smoothing == 1 && !p.m_ContentAbsent && !HasAnimations() && smoothing;
    bool backgroundDraws = false;
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (auto* background = dynamic_cast<QRVBackground*>(GetChildAt(i)))
            backgroundDraws = backgroundDraws || !background->HasNoPicture(false);
    // If no background child paints anything, the object's surface has to start from what lies
    // behind it; Paint also requires this flag for smooth drawing.
    if (!backgroundDraws)
        flags.m_Flags |= kFlagCopyBackground;
}

void QRVText::Paint(const QRVRect& clip, QRVGraphicsContext& context) {
    if (GetTextProperties().m_ContentAbsent) {
        QRVHotSpot::Paint(clip, context);
        return;
    }
    int32_t start = 0, end = 0;
    // The background has to be copied before the base class paints, or it would cover what the
    // base has just drawn.
    if (HasOwnSurfaces() && GetSelection(start, end))
        CopyBackground(clip);
    QRVHotSpot::Paint(clip, context);
    // Puts the clip back on every way out, including the early return after smooth drawing.
    QRVClipSaver saver(context);
    context.SetClipRect(clip);
    // Smooth edges need many intermediate colours, so surfaces of 8 bits per pixel or less get the
    // text directly.
    const bool smooth = m_SmoothDrawing && (GetDrawFlags().m_Flags & kFlagCopyBackground) &&
                        HasOwnSurfaces() && context.GetDeviceCaps(BITSPIXEL) > 8;
    if (smooth) {
        DrawSmoothly(clip, context);
        return;
    }
    DrawText(context);
}

namespace {

// A scratch bitmap for part of a surface: a DIB section of the surface's depth when the surface is one,
// else a bitmap compatible with it.
std::unique_ptr<QRVOffscreenBitmap> ScratchFor(HDC surface, int32_t width, int32_t height) {
    if (const int32_t depth = QRVOffscreenDIB::SectionDepthOf(surface))
        return std::make_unique<QRVOffscreenDIB>(width, height, depth, true);
    return std::make_unique<QRVOffscreenBitmap>(width, height, surface);
}

} // namespace

// The text goes into a bitmap of the clipped area that first takes the surface's pixels, then back; a
// surface with a coverage mask has its mask go the same way, so the text stays covered.
void QRVText::DrawSmoothly(const QRVRect& clip, QRVGraphicsContext& context) {
    QRVRect area;
    // Nothing of the text lies in the clip, and a bitmap without an area could not be made.
    if (!area.SetIntersection(clip, GetBounds()))
        return;
    const int32_t w = area.GetWidth(), h = area.GetHeight();
    const std::unique_ptr<QRVOffscreenBitmap> bitmap = ScratchFor(context.GetMainDC(), w, h);
    std::unique_ptr<QRVOffscreenBitmap> mask;
    if (context.GetMaskDC())
        mask = ScratchFor(context.GetMaskDC(), w, h);
    // If a bitmap cannot be made, the text is still drawn, only without the detour.
    if (!bitmap->IsValid() || (mask && !mask->IsValid())) {
        DrawText(context);
        return;
    }
    // Page coordinates become surface coordinates by taking off the origin: an area starting at
    // 120 on a surface whose origin is 100 is found at 20.
    const POINT origin = context.GetOrigin();
    const int32_t x = area.left - origin.x, y = area.top - origin.y;
    QRVGraphicsContext& offscreen = *bitmap->GetContext();
    // The surface's pixels go in first so that the glyph edges blend with the real background and
    // not with an empty bitmap.
    BitBlt(bitmap->GetDC(), 0, 0, w, h, context.GetMainDC(), x, y, SRCCOPY);
    if (mask) {
        BitBlt(mask->GetDC(), 0, 0, w, h, context.GetMaskDC(), x, y, SRCCOPY);
        offscreen.SetMaskDC(mask->GetDC());
    }
    // With the area's corner as origin, DrawText can go on using page coordinates and still land
    // at the bitmap's top left.
    offscreen.SetOrigin(area.left, area.top);
    DrawText(offscreen);
    BitBlt(context.GetMainDC(), x, y, w, h, bitmap->GetDC(), 0, 0, SRCCOPY);
    if (mask) {
        // The mask's DC belongs to a bitmap that is destroyed before the one owning this context,
        // so it is detached before the function ends.
        offscreen.SetMaskDC(HDC());
        BitBlt(context.GetMaskDC(), x, y, w, h, mask->GetDC(), 0, 0, SRCCOPY);
    }
}

void QRVText::DrawText(QRVGraphicsContext& context) {
    ApplyPendingProperties();
    const QRVRect& b = GetBounds();
    int32_t left = b.left + m_MarginX, top = b.top + m_MarginY;
    int32_t right = b.right - m_MarginX, bottom = b.bottom - m_MarginY;
    // A sectioned text shows only the current section: it is scrolled to the section's top and cut
    // at its height. With top 10, a section height of 40 and bottom 200, drawing ends at 50.
    if (m_SectionCount > 0 && IsTextFlagSet(GetTextProperties(), kSections)) {
        int32_t x = 0, y = 0;
        GetScrollPosition(x, y);
        SetScrollPosition(x, m_SectionTops[static_cast<size_t>(m_CurrentSection)]);
        bottom = std::min(bottom, top + m_SectionHeights[static_cast<size_t>(m_CurrentSection)]);
    }
    KXRichText::Draw(context, left, top, right, bottom);
}

// ---- Variable references and wide blanks ----

KXRichText::TextRun* QRVText::CopyRuns(TextRun* first, TextRun*& firstCopy, TextRun* end) {
    TextRun* last = KXRichText::CopyRuns(first, firstCopy, end);
    // An object without a view keeps the names as its text.
    if (!IsInPrinterOrScreenView())
        return last;
    QRVVariableList* variables = g_pQRVApp ? g_pQRVApp->GetVariableList() : nullptr;
    for (TextRun* run = firstCopy; run; run = run->m_Next) {
        // The last copied run is the text's final one only when no end was given; with an end, it
        // is an ordinary run and may be a reference.
        if (!run->m_Next && !end)
            break; // the text's final run is never a reference
        if (!IsReferenceStyle(run->m_Style))
            continue;
        // The name stands between one delimiter character at each end, so a run of 6 characters
        // gives a name of 4. A run of fewer than 2 has no name.
        const std::string name = run->m_Text.size() >= 2 ? run->m_Text.substr(1, run->m_Text.size() - 2) : "";
        const QRVVariable* variable = variables ? variables->Find(name.c_str()) : nullptr;
        // An unknown variable shows as empty text, not as its name.
        run->m_Text = variable ? variable->GetValue() : "";
    }
    if (IsTextFlagSet(GetTextProperties(), kWideBlanks) && GetView()) {
        // The replaced texts have other widths and blanks than the names had, so fonts and widths
        // are worked out on the copies. The largest 32-bit width keeps the measuring from being
        // limited by the line.
        CreateRunFonts(firstCopy, true);
        for (TextRun* run = firstCopy; run; run = run->m_Next)
            MeasureRun(run, 0x7FFFFFFF);
    }
    return last;
}

int32_t QRVText::MeasureRun(TextRun* run, int32_t availableWidth) {
    if (IsTextFlagSet(GetTextProperties(), kWideBlanks) && GetView()) {
        // The blank has to be measured in the run's own font, so the font must exist before the
        // measuring starts.
        if (!run->m_Font)
            CreateRunFonts(run, false);
        const int32_t blanks = JustifiedBlanksOf(run);
        int32_t blankWidth = 0;
        if (blanks > 0) {
            KXMeasureGuard measuring(*this);
            SelectMeasureFont(run->m_Font->GetFont());
            // The previous run's justification would widen the blank measured here.
            MeasureContext()->SetTextJustification(0, 0);
            blankWidth = MeasureContext()->GetTextExtent(" ", 1).cx;
        }
        // Adds one more blank's width for each justified blank: 3 blanks of 4 pixels give 12
        // extra. It is set before the base class measures the run.
        run->m_JustificationExtra = blanks * blankWidth;
    }
    return KXRichText::MeasureRun(run, availableWidth);
}

// ---- Actions ----

void QRVText::PostToObject(const QRVObjectCode& target, QRVObjectAction* action, int32_t delayMs) {
    if (!g_pQRVApp) {
        delete action;
        return;
    }
    action->SetTarget(target);
    QRVObjectCode viewCode, pageCode;
    QRVObject::GetViewCode(viewCode);
    QRVObject::GetPageCode(pageCode);
    action->SetViewCode(viewCode);
    action->SetPageCode(pageCode);
    g_pQRVApp->PostDelayedAction(static_cast<DWORD>(std::max(0, delayMs)), action, nullptr);
}

bool QRVText::HandleAction(QRVObjectAction& action, QRVActionContext& context) {
    const uint32_t code = action.GetActionCode();
    QRVTextProperties& p = GetTextProperties();
    // This notice and the sound's start are handled before the target test, because they concern
    // the text without being addressed to it.
    if (code == QRVVariableChangedAction::kVariableChanged) {
        if (const auto* changed = dynamic_cast<const QRVVariableChangedAction*>(&action))
            OnVariableChanged(changed->m_name);
        return true;
    }
    if (code == QRVObject::kSyncStarted) {
        if (const auto* notice = dynamic_cast<const QRVSynchronizationObjectAction*>(&action)) {
            // Index -1 while armed means that the steps wait for their sound. The time is taken
            // now, not when play was requested, so a slow start of the sound does not shift the
            // highlights.
            if (m_HighlightArmed && m_HighlightIndex == -1 && notice->m_source == p.m_SoundCode) {
                m_HighlightIndex = 0;
                m_HighlightStart = timeGetTime();
                HighlightStep();
            }
        }
        return QRVHotSpot::HandleAction(action, context);
    }
    if (!(action.GetTarget() == GetCode()))
        return QRVHotSpot::HandleAction(action, context);
    // The scrollbar is a separate object and must appear and vanish with its text. It gets a new
    // action, since the original still goes on to the base class.
    if ((code == kShowAction || code == kHideAction) && !p.m_ScrollbarCode.IsNone()) {
        auto* forward = new QRVObjectAction();
        forward->SetActionCode(code);
        PostToObject(p.m_ScrollbarCode, forward, 0);
    }
    if (const auto* pointer = dynamic_cast<const QRVGraphicalObjectAction*>(&action)) {
        if ((code >= 2 && code <= 8) || code == 16 || code == kCursorRefresh) {
            // Links come before the input field, so a click on a link inside a field is not taken
            // as placing the caret.
            if (!p.m_Links.empty() && HandleLinkPointer(*pointer))
                return true;
            if (IsInputField() && IsVisible() && HandleInputPointer(*pointer))
                return true;
        }
        return QRVHotSpot::HandleAction(action, context);
    }
    if (const auto* key = dynamic_cast<const QRVKeyboardObjectAction*>(&action)) {
        // Keys reach the field only while it has the focus and is visible; a key it does not use
        // goes on to the base class.
        if (m_HasFocus && IsInputField() && IsVisible()) {
            if (code == QRVKeyboardObjectAction::kKeyDown && OnInputKeyDown(key->m_key))
                return true;
            if (code == QRVKeyboardObjectAction::kCharacter && OnInputChar(key->m_key))
                return true;
        }
        return QRVHotSpot::HandleAction(action, context);
    }
    switch (code) {
    case QRVSoundObjectAction::kPlay:
        StartLinkedSound();
        return true;
    case QRVSoundObjectAction::kStop:
        StopLinkedSound();
        return true;
    // Two series of codes ask for the same scrolling, but they are not in the same order: 504 and
    // 602 are a page up, 506 and 603 a paragraph up.
    case 502:
    case 601:
        ScrollLineUp();
        return true;
    case 503:
    case 604:
        ScrollLineDown();
        return true;
    case 504:
    case 602:
        ScrollPageUp();
        return true;
    case 505:
    case 605:
        ScrollPageDown();
        return true;
    case 506:
    case 603:
        ScrollParagraphUp();
        return true;
    case 507:
    case 606:
        ScrollParagraphDown();
        return true;
    case kNextHighlightStep:
        HighlightStep();
        return true;
    case 511:
        ScrollToLine(0);
        return true;
    case 512:
        ScrollToLine(GetLineCount() - 1);
        return true;
    case 513:
        ScrollToLine(action.GetExtra());
        return true;
    case kScrollbarPosition:
        if (const auto* bar = dynamic_cast<const QRVScrollbarObjectAction*>(&action))
            ScrollToFraction(bar->m_position);
        return true;
    case 608:
    case 609: {
        const bool up = code == 608;
        // The record picks the distance: 0 a line, 1 a paragraph, 2 a page. With another value the
        // action is taken but nothing scrolls.
        if (p.m_ScrollMode == 0)
            up ? ScrollLineUp() : ScrollLineDown();
        else if (p.m_ScrollMode == 1)
            up ? ScrollParagraphUp() : ScrollParagraphDown();
        else if (p.m_ScrollMode == 2)
            up ? ScrollPageUp() : ScrollPageDown();
        return true;
    }
    default:
        return QRVHotSpot::HandleAction(action, context);
    }
}

void QRVText::OnVariableChanged(const KXString& name) {
    // The changed name is not compared with the references: any change lays the text out again if
    // it has at least one reference.
    if (HasVariableReferences()) {
        m_LayoutValid = false;
        Redraw();
    }
    const QRVTextProperties& p = GetTextProperties();
    // While the field stores its own value the notice is ignored, or the field would rewrite its
    // text during typing. Names are compared without regard to case, and both must have a buffer
    // for that.
    if (!IsInputField() || m_StoringVariable || p.m_VariableName.GetLength() == 0 || !name.GetBuffer() ||
        _stricmp(p.m_VariableName.GetBuffer(), name.GetBuffer()) != 0 || !g_pQRVApp ||
        !g_pQRVApp->GetVariableList())
        return;
    const QRVVariable* variable = g_pQRVApp->GetVariableList()->Find(name);
    if (!variable)
        return;
    // Replacing the text moves the selection, so it is kept and put back around the insertion.
    SelectionState saved;
    SaveSelection(saved);
    SelectAll();
    InsertString(variable->GetValue());
    RestoreSelection(saved);
    UpdateCaret(false);
    Redraw();
}

// ---- Sound and highlighting ----

void QRVText::StartLinkedSound() {
    const QRVTextProperties& p = GetTextProperties();
    if (p.m_StepTags.empty())
        return;
    // On a restart, index -1 makes HighlightStep take the highlights of the interrupted run away;
    // it also disarms, so arming follows below.
    if (m_HighlightArmed) {
        m_HighlightIndex = -1;
        HighlightStep();
    }
    auto* play = new QRVSoundObjectAction();
    play->SetActionCode(QRVSoundObjectAction::kPlay);
    PostToObject(p.m_SoundCode, play, 0);
    m_HighlightIndex = -1;
    m_HighlightArmed = true;
    // The search for the tagged text goes on from the caret, so each run has to begin at the start
    // of the text.
    SetCaret(0);
}

void QRVText::StopLinkedSound() {
    const QRVTextProperties& p = GetTextProperties();
    if (p.m_StepTags.empty())
        return;
    auto* stop = new QRVSoundObjectAction();
    stop->SetActionCode(QRVSoundObjectAction::kStop);
    PostToObject(p.m_SoundCode, stop, 0);
    // Disarming first sends HighlightStep into its clearing branch instead of on to another step.
    m_HighlightArmed = false;
    HighlightStep();
}

// Highlights one step, removes the previous one and posts itself for the step's end. Steps ending
// at 1000 and 2500 ms, started at 50000, wait until 51000 and 52500; the first shown at 50200 thus
// waits 800 ms.
void QRVText::HighlightStep() {
    const QRVTextProperties& p = GetTextProperties();
    const int32_t steps = static_cast<int32_t>(p.m_StepTags.size());
    if (m_HighlightIndex == -1 || !m_HighlightArmed || m_HighlightIndex >= steps) {
        for (uint32_t tag : p.m_StepTags)
            RemoveTagEffectStyle(tag);
        m_HighlightArmed = false;
        m_HighlightIndex = -1;
        Redraw();
        return;
    }
    const size_t index = static_cast<size_t>(m_HighlightIndex);
    if (index > 0)
        RemoveTagEffectStyle(p.m_StepTags[index - 1]);
    SetTagEffectStyle(p.m_StepTags[index], p.m_HighlightStyle);
    if (SelectTag(p.m_StepTags[index])) {
        int32_t start = 0, end = 0;
        if (GetSelection(start, end))
            ScrollIntoView(start);
        // The next search goes on after this selection's end.
        ClearSelection();
    }
    Redraw();
    // A step whose end has passed is posted at once: its delay never wraps to a long wait.
    const int64_t due = int64_t(p.m_StepEndTimes[index]) + m_HighlightStart;
    const int64_t delay = std::max<int64_t>(0, due - int64_t(timeGetTime()));
    auto* next = new QRVObjectAction();
    next->SetActionCode(kNextHighlightStep);
    PostToObject(GetCode(), next, static_cast<int32_t>(std::min<int64_t>(delay, 0x7FFFFFFF)));
    // After the last step the index becomes -1, so the action just posted finds nothing to show
    // and clears the last highlight when its time is up.
    m_HighlightIndex = m_HighlightIndex + 1 >= steps ? -1 : m_HighlightIndex + 1;
}
