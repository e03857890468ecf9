/*
 * Holds text styles whose attributes are each either set on the style or looked up along a chain
 * of parents. m_DefinedMask says which fields count, and m_ValueBits holds the on/off flags and
 * the "none" marks of background and shadow. Getters, comparisons and Assign work through
 * FindDefining or GetTagIds and so see resolved values, while setters and Read change only the
 * style itself. Parents are plain pointers that nothing here frees, so a parent must outlive its
 * children, and a chain must not loop.
 */
#include "richtext/KXRichText.h"

#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVString.h"

#include <algorithm>
#include <cstring>

using TextStyle = KXRichText::TextStyle;

// ---- Tag-id sets ----

bool KXRichText::IdSet::Contains(uint32_t id) const {
    return std::find(m_Ids.begin(), m_Ids.end(), id) != m_Ids.end();
}

// Walks from the oldest id to the newest so that the added ids keep their order: {1, 2} joined
// with {2, 3} skips 2 and becomes {1, 2, 3}, with 3 as GetAt(0).
void KXRichText::IdSet::Union(const IdSet& other) {
    for (int32_t i = other.GetCount() - 1; i >= 0; --i) {
        const uint32_t id = other.GetAt(i);
        if (!Contains(id))
            Add(id);
    }
}

// Order does not matter. With equal counts the one-way check is enough, provided neither set holds
// an id twice, which Add does not prevent.
bool KXRichText::IdSet::operator==(const IdSet& other) const {
    if (GetCount() != other.GetCount())
        return false;
    for (uint32_t id : m_Ids)
        if (!other.Contains(id))
            return false;
    return true;
}

// ---- Tab stops ----

void KXRichText::TabStopList::Insert(int32_t kind, int32_t position) {
    // Stops at the first position not below the new one, so inserting 200 into 100, 200 lands at
    // index 1, ahead of the old 200. With no such stop it appends.
    auto at =
        std::find_if(m_Stops.begin(), m_Stops.end(),
                     [position](const std::pair<int32_t, int32_t>& stop) { return stop.second >= position; });
    m_Stops.insert(at, {kind, position});
}

// The index is not checked and must lie in 0 to GetCount() - 1.
void KXRichText::TabStopList::GetAt(int32_t index, int32_t& kind, int32_t& position) const {
    kind = m_Stops[static_cast<size_t>(index)].first;
    position = m_Stops[static_cast<size_t>(index)].second;
}

// ---- Styles ----

TextStyle::TextStyle(bool allDefined) : m_Name("<default>"), m_Face("Times New Roman") {
    // Without allDefined the fields still hold their default values, but none counts as defined.
    if (allDefined)
        m_DefinedMask = kAllAttributes;
}

// Resolves the source's chain instead of copying it link by link. A copy of a named style without
// a parent therefore has an empty root name, which operator== matches with every name.
TextStyle::TextStyle(const TextStyle& other) : m_Face("Times New Roman") {
    Assign(other);
}

// Copies the raw fields with no lookup, including the name, the direct parent and the exclusive
// bit, none of which Assign carries over as they are.
void TextStyle::CopyOwnFields(const TextStyle& other) {
    m_Name = other.m_Name;
    m_DefinedMask = other.m_DefinedMask;
    m_ValueBits = other.m_ValueBits;
    m_Face = other.m_Face;
    m_Size = other.m_Size;
    m_Color = other.m_Color;
    m_Background = other.m_Background;
    m_Shadow = other.m_Shadow;
    m_TagIds.Assign(other.m_TagIds);
    m_Alignment = other.m_Alignment;
    m_LineSpacing = other.m_LineSpacing;
    m_LeftIndent = other.m_LeftIndent;
    m_RightIndent = other.m_RightIndent;
    m_FirstIndent = other.m_FirstIndent;
    m_TabStops.Assign(other.m_TabStops);
    m_Parent = other.m_Parent;
}

// Expects a single attribute bit; given several, it would stop at the first style that defines one
// of them.
const TextStyle& TextStyle::FindDefining(uint32_t attribute, bool* defined) const {
    for (const TextStyle* s = this; s; s = s->m_Parent) {
        if (s->m_DefinedMask & attribute) {
            if (defined)
                *defined = true;
            return *s;
        }
    }
    if (defined)
        *defined = false;
    // Falling back to this style lets callers read a field without a null check; they get its own
    // stored value and learn from the flag that it is not defined.
    return *this;
}

const TextStyle& TextStyle::Root() const {
    const TextStyle* s = this;
    while (s->m_Parent)
        s = s->m_Parent;
    return *s;
}

// The attributes may be spread over the chain: a style defining only the size is complete if its
// parents define the rest. The final mask keeps kTagIdsExclusive out of the test.
bool TextStyle::IsComplete() const {
    uint32_t mask = 0;
    for (const TextStyle* s = this; s; s = s->m_Parent)
        mask |= s->m_DefinedMask;
    return (mask & kAllAttributes) == kAllAttributes;
}

// The value is written even when the result is false, and then comes from this style's own bits.
bool TextStyle::GetFlag(uint32_t attribute, int32_t& value) const {
    bool defined = false;
    value = (FindDefining(attribute, &defined).m_ValueBits & attribute) ? 1 : 0;
    return defined;
}

// Switching a flag off also defines it, so an explicit "not bold" hides a parent's bold.
void TextStyle::SetFlag(uint32_t attribute, bool on) {
    m_ValueBits = on ? (m_ValueBits | attribute) : (m_ValueBits & ~attribute);
    m_DefinedMask |= attribute;
}

// Each getter writes its output in both cases; only the return value tells whether some style in
// the chain defines it.
#define QRV_STYLE_GETTER(Name, Bit, Field, Type)                                                             \
    bool TextStyle::Name(Type& value) const {                                                                \
        bool defined = false;                                                                                \
        value = FindDefining(Bit, &defined).Field;                                                           \
        return defined;                                                                                      \
    }

QRV_STYLE_GETTER(GetFace, kFace, m_Face, KXString)
QRV_STYLE_GETTER(GetSize, kSize, m_Size, int32_t)
QRV_STYLE_GETTER(GetColor, kColor, m_Color, COLORREF)
QRV_STYLE_GETTER(GetAlignment, kAlignment, m_Alignment, int32_t)
QRV_STYLE_GETTER(GetLineSpacing, kLineSpacing, m_LineSpacing, int32_t)
QRV_STYLE_GETTER(GetLeftIndent, kLeftIndent, m_LeftIndent, int32_t)
QRV_STYLE_GETTER(GetRightIndent, kRightIndent, m_RightIndent, int32_t)
QRV_STYLE_GETTER(GetFirstIndent, kFirstIndent, m_FirstIndent, int32_t)
#undef QRV_STYLE_GETTER

bool TextStyle::GetBackground(COLORREF& colour, bool& none) const {
    bool defined = false;
    // The colour and the none bit must come from the same style, so the lookup is done once for
    // both.
    const TextStyle& s = FindDefining(kBackground, &defined);
    colour = s.m_Background;
    none = (s.m_ValueBits & kNoBackground) != 0;
    return defined;
}

bool TextStyle::GetShadow(COLORREF& colour, bool& none) const {
    bool defined = false;
    const TextStyle& s = FindDefining(kShadow, &defined);
    colour = s.m_Shadow;
    none = (s.m_ValueBits & kNoShadow) != 0;
    return defined;
}

bool TextStyle::GetTabStops(TabStopList& stops) const {
    bool defined = false;
    stops.Assign(FindDefining(kTabStops, &defined).m_TabStops);
    return defined;
}

bool TextStyle::GetTagIds(IdSet& ids) const {
    ids.Clear();
    // A defined but empty set means "no tags" and cuts off the parents' ids. This is tested on
    // this style only; an empty set further up does not end the walk below.
    if ((m_DefinedMask & kTagIds) && m_TagIds.GetCount() == 0)
        return true;
    // Exclusive ids replace the inherited ones, and count as defined even if kTagIds is not set.
    if (m_DefinedMask & kTagIdsExclusive) {
        ids.Assign(m_TagIds);
        return true;
    }
    bool any = false;
    // Unlike other attributes, ids add up along the chain. Own {1} over a parent's {2} gives {1,
    // 2}, so an id contributed by a farther ancestor comes earlier in GetAt order.
    for (const TextStyle* s = this; s; s = s->m_Parent) {
        if (s->m_DefinedMask & kTagIds) {
            ids.Union(s->m_TagIds);
            any = true;
        }
    }
    return any;
}

#define QRV_STYLE_SETTER(Name, Bit, Field, Type)                                                             \
    void TextStyle::Name(Type value) {                                                                       \
        Field = value;                                                                                       \
        m_DefinedMask |= Bit;                                                                                \
    }

QRV_STYLE_SETTER(SetFace, kFace, m_Face, const char*)
QRV_STYLE_SETTER(SetSize, kSize, m_Size, int32_t)
QRV_STYLE_SETTER(SetColor, kColor, m_Color, COLORREF)
QRV_STYLE_SETTER(SetAlignment, kAlignment, m_Alignment, int32_t)
QRV_STYLE_SETTER(SetLineSpacing, kLineSpacing, m_LineSpacing, int32_t)
QRV_STYLE_SETTER(SetLeftIndent, kLeftIndent, m_LeftIndent, int32_t)
QRV_STYLE_SETTER(SetRightIndent, kRightIndent, m_RightIndent, int32_t)
QRV_STYLE_SETTER(SetFirstIndent, kFirstIndent, m_FirstIndent, int32_t)
#undef QRV_STYLE_SETTER

void TextStyle::SetBackground(COLORREF colour, bool none) {
    m_Background = colour;
    // kNoBackground has the same bit value as kBackground but lives in m_ValueBits; the defined
    // bit is set either way, so "no background" also overrides a parent.
    m_ValueBits = none ? (m_ValueBits | kNoBackground) : (m_ValueBits & ~kNoBackground);
    m_DefinedMask |= kBackground;
}

void TextStyle::SetShadow(COLORREF colour, bool none) {
    m_Shadow = colour;
    m_ValueBits = none ? (m_ValueBits | kNoShadow) : (m_ValueBits & ~kNoShadow);
    m_DefinedMask |= kShadow;
}

// Passing an empty set defines "no tags"; it does not bring back inheritance.
void TextStyle::SetTagIds(const IdSet& ids) {
    m_TagIds.Assign(ids);
    m_DefinedMask |= kTagIds;
}

// The exclusive bit sits in the defined mask but outside kAllAttributes, so the attribute loops of
// Assign never move it.
void TextStyle::SetTagIdsExclusive(bool exclusive) {
    m_DefinedMask = exclusive ? (m_DefinedMask | kTagIdsExclusive) : (m_DefinedMask & ~kTagIdsExclusive);
}

void TextStyle::SetTabStops(const TabStopList& stops) {
    m_TabStops.Assign(stops);
    m_DefinedMask |= kTabStops;
}

// Defines all five font flags as off, so a parent's bold no longer shows. ClearCharacterAttributes
// instead undefines, which lets the parents through.
void TextStyle::ClearFontFlags() {
    m_ValueBits &= ~kFontFlags;
    m_DefinedMask |= kFontFlags;
}

// ---- Assigning ----

void TextStyle::TakeAttribute(const TextStyle& source, uint32_t attribute) {
    bool defined = false;
    // If nothing in the chain defines the attribute, this is the source itself: its stored value
    // is still copied, but the defined bit is cleared at the end.
    const TextStyle& from = source.FindDefining(attribute, &defined);
    uint32_t valueBit = 0;
    switch (attribute) {
    case kFace:
        m_Face = from.m_Face;
        break;
    case kSize:
        m_Size = from.m_Size;
        break;
    case kColor:
        m_Color = from.m_Color;
        break;
    case kBackground:
        m_Background = from.m_Background;
        valueBit = kNoBackground;
        break;
    case kShadow:
        m_Shadow = from.m_Shadow;
        valueBit = kNoShadow;
        break;
    // Ids gather over the whole chain, so the single style found above is not enough. The local
    // set also keeps the result intact when the source is this style.
    case kTagIds: {
        IdSet ids;
        defined = source.GetTagIds(ids);
        m_TagIds.Assign(ids);
        break;
    }
    case kAlignment:
        m_Alignment = from.m_Alignment;
        break;
    case kLineSpacing:
        m_LineSpacing = from.m_LineSpacing;
        break;
    case kLeftIndent:
        m_LeftIndent = from.m_LeftIndent;
        break;
    case kRightIndent:
        m_RightIndent = from.m_RightIndent;
        break;
    case kFirstIndent:
        m_FirstIndent = from.m_FirstIndent;
        break;
    case kTabStops:
        m_TabStops.Assign(from.m_TabStops);
        break;
    default: // the flags: bold ... superscript and the bullet
        valueBit = attribute;
        break;
    }
    // Moves just the one bit that belongs to this attribute and leaves the other flags alone.
    if (valueBit)
        m_ValueBits = (m_ValueBits & ~valueBit) | (from.m_ValueBits & valueBit);
    m_DefinedMask = defined ? (m_DefinedMask | attribute) : (m_DefinedMask & ~attribute);
}

void TextStyle::AssignCharacterAttributes(const TextStyle& source) {
    // Relies on the character attributes being consecutive bits, from 0x1 to 0x400. A new
    // attribute must keep that run unbroken and have its case in TakeAttribute.
    for (uint32_t bit = kBold; bit <= kTagIds; bit <<= 1)
        TakeAttribute(source, bit);
}

void TextStyle::AssignParagraphAttributes(const TextStyle& source) {
    // The bullet flag lies within this run, so it travels with the paragraph attributes.
    for (uint32_t bit = kAlignment; bit <= kTabStops; bit <<= 1)
        TakeAttribute(source, bit);
}

// Flattens the source: its resolved attributes become this style's own, and only the root of its
// chain is kept as parent. For A under B under a named R, the copy gets R as parent; copying R
// itself gives no parent. The name is left unchanged.
void TextStyle::Assign(const TextStyle& source) {
    AssignCharacterAttributes(source);
    AssignParagraphAttributes(source);
    // The parent is replaced last, so a style assigned to itself still resolves through its old
    // chain.
    const TextStyle& root = source.Root();
    m_Parent = (root.m_Name.GetLength() > 0 && &root != &source) ? &root : nullptr;
}

void TextStyle::CopyFrom(const TextStyle& source) {
    // Assign rewrites every attribute bit, but only this reset drops the exclusive bit.
    m_DefinedMask = 0;
    m_ValueBits = 0;
    Assign(source);
}

// ---- Comparing ----

namespace {

// Two resolved backgrounds (or shadows) are equal when their none flags are, and, unless both are none,
// their colours.
bool SameColourOrNone(COLORREF a, bool aNone, COLORREF b, bool bNone) {
    // Two "none" entries match whatever colours they store; one "none" against a colour never
    // matches.
    return aNone == bNone && (aNone || a == b);
}

} // namespace

// An attribute that either side leaves undefined counts as equal. The relation is thus not
// transitive: an undefined style matches both a bold and a non-bold one, which differ from each
// other.
bool TextStyle::CharacterAttributesEqual(const TextStyle& other) const {
    bool da = false, db = false;
    for (uint32_t bit = kBold; bit <= kSuperscript; bit <<= 1) {
        int32_t a = 0, b = 0;
        if (GetFlag(bit, a) && other.GetFlag(bit, b) && a != b)
            return false;
    }
    {
        const TextStyle& a = FindDefining(kFace, &da);
        const TextStyle& b = other.FindDefining(kFace, &db);
        if (da && db && !(a.m_Face == b.m_Face))
            return false;
    }
    int32_t sa = 0, sb = 0;
    if (GetSize(sa) && other.GetSize(sb) && sa != sb)
        return false;
    COLORREF ca = 0, cb = 0;
    if (GetColor(ca) && other.GetColor(cb) && ca != cb)
        return false;
    bool na = false, nb = false;
    if (GetBackground(ca, na) && other.GetBackground(cb, nb) && !SameColourOrNone(ca, na, cb, nb))
        return false;
    if (GetShadow(ca, na) && other.GetShadow(cb, nb) && !SameColourOrNone(ca, na, cb, nb))
        return false;
    IdSet ia, ib;
    if (GetTagIds(ia) && other.GetTagIds(ib) && ia != ib)
        return false;
    return true;
}

// Follows the same rule as the character attributes: only values defined on both sides can differ.
bool TextStyle::ParagraphAttributesEqual(const TextStyle& other) const {
    int32_t a = 0, b = 0;
    if (GetAlignment(a) && other.GetAlignment(b) && a != b)
        return false;
    if (GetLineSpacing(a) && other.GetLineSpacing(b) && a != b)
        return false;
    if (GetLeftIndent(a) && other.GetLeftIndent(b) && a != b)
        return false;
    if (GetRightIndent(a) && other.GetRightIndent(b) && a != b)
        return false;
    if (GetFirstIndent(a) && other.GetFirstIndent(b) && a != b)
        return false;
    if (GetBullet(a) && other.GetBullet(b) && a != b)
        return false;
    bool da = false, db = false;
    const TextStyle& ta = FindDefining(kTabStops, &da);
    const TextStyle& tb = other.FindDefining(kTabStops, &db);
    return !(da && db && ta.m_TabStops != tb.m_TabStops);
}

bool TextStyle::operator==(const TextStyle& other) const {
    if (!CharacterAttributesEqual(other) || !ParagraphAttributesEqual(other))
        return false;
    // Root names separate styles that otherwise match, but only when both are non-empty.
    const KXString& a = GetRootName();
    const KXString& b = other.GetRootName();
    return a.GetLength() == 0 || b.GetLength() == 0 || a == b;
}

// Gathers in differ the attributes both sides define differently, then drops them from this
// style's own mask. Size 12 against 14 clears kSize while m_Size stays 12; an attribute the other
// side leaves undefined is kept.
void TextStyle::Intersect(const TextStyle& other) {
    uint32_t differ = 0;
    // The bullet is listed by hand because its bit lies apart from the font flags.
    for (uint32_t bit : {kBold, kItalic, kUnderline, kSubscript, kSuperscript, kBullet}) {
        int32_t a = 0, b = 0;
        if (GetFlag(bit, a) && other.GetFlag(bit, b) && a != b)
            differ |= bit;
    }
    bool da = false, db = false;
    // The comparison has to come first, since its two lookups fill da and db, which are tested
    // after it.
    if (!(FindDefining(kFace, &da).m_Face == other.FindDefining(kFace, &db).m_Face) && da && db)
        differ |= kFace;
    int32_t a = 0, b = 0;
    if (GetSize(a) && other.GetSize(b) && a != b)
        differ |= kSize;
    COLORREF ca = 0, cb = 0;
    if (GetColor(ca) && other.GetColor(cb) && ca != cb)
        differ |= kColor;
    bool na = false, nb = false;
    if (GetBackground(ca, na) && other.GetBackground(cb, nb) && (na || nb || ca != cb))
        differ |= kBackground;
    if (GetShadow(ca, na) && other.GetShadow(cb, nb) && (na || nb || ca != cb))
        differ |= kShadow;
    if (GetAlignment(a) && other.GetAlignment(b) && a != b)
        differ |= kAlignment;
    if (GetLineSpacing(a) && other.GetLineSpacing(b) && a != b)
        differ |= kLineSpacing;
    if (GetLeftIndent(a) && other.GetLeftIndent(b) && a != b)
        differ |= kLeftIndent;
    if (GetRightIndent(a) && other.GetRightIndent(b) && a != b)
        differ |= kRightIndent;
    if (GetFirstIndent(a) && other.GetFirstIndent(b) && a != b)
        differ |= kFirstIndent;
    if (FindDefining(kTabStops, &da).m_TabStops != other.FindDefining(kTabStops, &db).m_TabStops && da && db)
        differ |= kTabStops;
    IdSet ia, ib;
    const bool ta = GetTagIds(ia);
    const bool tb = other.GetTagIds(ib);
    // Here the stored field changes too: {1} against {2} leaves {1, 2} in m_TagIds, even when
    // kTagIds is then cleared.
    if (ia != ib) {
        if (ta && tb)
            differ |= kTagIds;
        m_TagIds.Union(ib);
    }
    m_DefinedMask &= ~differ;
}

// ---- The stored record ----

void TextStyle::Read(QRVCompiledFile& file) {
    // The mask decides which fields follow: 0x41, bold and size, is followed after the value bits
    // by the size alone, as flags have no field of their own.
    m_DefinedMask = ReadUInt32(file);
    m_ValueBits = ReadUInt32(file);
    const uint32_t mask = m_DefinedMask;
    if (mask & kFace) {
        QRVString face;
        face.Read(file);
        m_Face = face;
    }
    if (mask & kSize)
        m_Size = ReadInt32(file);
    if (mask & kColor)
        m_Color = ReadUInt32(file);
    if (mask & kBackground)
        m_Background = ReadUInt32(file);
    if (mask & kShadow)
        m_Shadow = ReadUInt32(file);
    if (mask & kTagIds) {
        const int32_t count = ReadInt32(file);
        // Adds to the ids already held, as the tab stops below do, so the style should be fresh. A
        // count of zero or less reads nothing.
        for (int32_t i = 0; i < count; ++i)
            m_TagIds.Add(ReadUInt32(file));
    }
    if (mask & kAlignment)
        m_Alignment = ReadInt32(file);
    if (mask & kLineSpacing)
        m_LineSpacing = ReadInt32(file);
    // The fields are read in the order of the record, not of the bits: first indent comes before
    // left and right.
    if (mask & kFirstIndent)
        m_FirstIndent = ReadInt32(file);
    if (mask & kLeftIndent)
        m_LeftIndent = ReadInt32(file);
    if (mask & kRightIndent)
        m_RightIndent = ReadInt32(file);
    if (mask & kTabStops) {
        const int32_t count = ReadInt32(file);
        for (int32_t i = 0; i < count; ++i) {
            // Read into a local first, because the order in which call arguments are evaluated is
            // not fixed and would mix up kind and position.
            const int32_t kind = ReadInt32(file);
            m_TabStops.Insert(kind, ReadInt32(file));
        }
    }
}
