// The nested value classes of the rich-text engine: tag-id sets, tab-stop lists, styles with their
// attribute masks and parent chains, and tag-effect styles. Included by KXRichText.h.
#pragma once

#include "foundation/KXString.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <utility>
#include <vector>

class QRVCompiledFile;

// A set of tag ids. Ids are kept newest last, so GetAt(0) is the one added last.
class KXRichText::IdSet {
public:
    void Add(uint32_t id) { m_Ids.push_back(id); }
    bool Contains(uint32_t id) const;
    void Union(const IdSet& other);
    int32_t GetCount() const { return static_cast<int32_t>(m_Ids.size()); }
    uint32_t GetAt(int32_t index) const { return m_Ids[m_Ids.size() - 1 - static_cast<size_t>(index)]; }
    void RemoveAt(int32_t index) { m_Ids.erase(m_Ids.end() - 1 - index); }
    void Clear() { m_Ids.clear(); }
    void Assign(const IdSet& other) { m_Ids = other.m_Ids; }
    bool operator==(const IdSet& other) const;
    bool operator!=(const IdSet& other) const { return !(*this == other); }

private:
    std::vector<uint32_t> m_Ids;
};

// Tab stops in ascending position; an equal position goes before the stops already there.
class KXRichText::TabStopList {
public:
    enum Kind : int32_t { kLeft = 0, kRight = 1, kCentre = 2, kDecimal = 3 };
    void Insert(int32_t kind, int32_t position);
    void GetAt(int32_t index, int32_t& kind, int32_t& position) const;
    void RemoveAt(int32_t index) { m_Stops.erase(m_Stops.begin() + index); }
    int32_t GetCount() const { return static_cast<int32_t>(m_Stops.size()); }
    void Clear() { m_Stops.clear(); }
    void Assign(const TabStopList& other) { m_Stops = other.m_Stops; }
    bool operator==(const TabStopList& other) const { return m_Stops == other.m_Stops; }
    bool operator!=(const TabStopList& other) const { return !(*this == other); }

private:
    std::vector<std::pair<int32_t, int32_t>> m_Stops; // kind, position
};

// Character and paragraph attributes, each defined here or inherited from the parent chain.
class KXRichText::TextStyle {
public:
    enum Attribute : uint32_t {
        kBold = 0x1,
        kItalic = 0x2,
        kUnderline = 0x4,
        kSubscript = 0x8,
        kSuperscript = 0x10,
        kFace = 0x20,
        kSize = 0x40,
        kColor = 0x80,
        kBackground = 0x100,
        kShadow = 0x200,
        kTagIds = 0x400,
        kAlignment = 0x800,
        kLineSpacing = 0x1000,
        kLeftIndent = 0x2000,
        kRightIndent = 0x4000,
        kFirstIndent = 0x8000,
        kBullet = 0x10000,
        kTabStops = 0x20000,
        kTagIdsExclusive = 0x1000000,
    };
    static constexpr uint32_t kFontFlags = kBold | kItalic | kUnderline | kSubscript | kSuperscript;
    static constexpr uint32_t kCharacterAttributes = 0x7FF;
    static constexpr uint32_t kParagraphAttributes = 0x3F800;
    static constexpr uint32_t kAllAttributes = 0x3FFFF;
    // Value bits of the background and the shadow: set when there is none.
    static constexpr uint32_t kNoBackground = 0x100, kNoShadow = 0x200;

    explicit TextStyle(bool allDefined = false);
    // A new undefined style with an empty name that takes Assign from the source.
    TextStyle(const TextStyle& other);
    TextStyle& operator=(const TextStyle&) = delete;

    // The first style of the chain that defines the attribute; this style when none does.
    const TextStyle& FindDefining(uint32_t attribute, bool* defined = nullptr) const;

    bool GetBold(int32_t& value) const { return GetFlag(kBold, value); }
    bool GetItalic(int32_t& value) const { return GetFlag(kItalic, value); }
    bool GetUnderline(int32_t& value) const { return GetFlag(kUnderline, value); }
    bool GetSubscript(int32_t& value) const { return GetFlag(kSubscript, value); }
    bool GetSuperscript(int32_t& value) const { return GetFlag(kSuperscript, value); }
    bool GetBullet(int32_t& value) const { return GetFlag(kBullet, value); }
    bool GetFace(KXString& face) const;
    bool GetSize(int32_t& size) const;
    bool GetColor(COLORREF& colour) const;
    bool GetBackground(COLORREF& colour, bool& none) const;
    bool GetShadow(COLORREF& colour, bool& none) const;
    bool GetTagIds(IdSet& ids) const;
    bool GetAlignment(int32_t& alignment) const;
    bool GetLineSpacing(int32_t& spacing) const;
    bool GetLeftIndent(int32_t& indent) const;
    bool GetRightIndent(int32_t& indent) const;
    bool GetFirstIndent(int32_t& indent) const;
    bool GetTabStops(TabStopList& stops) const;

    void SetBold(bool on) { SetFlag(kBold, on); }
    void SetItalic(bool on) { SetFlag(kItalic, on); }
    void SetUnderline(bool on) { SetFlag(kUnderline, on); }
    void SetSubscript(bool on) { SetFlag(kSubscript, on); }
    void SetSuperscript(bool on) { SetFlag(kSuperscript, on); }
    void SetBullet(bool on) { SetFlag(kBullet, on); }
    void SetFace(const char* face);
    void SetSize(int32_t size);
    void SetColor(COLORREF colour);
    void SetBackground(COLORREF colour, bool none);
    void SetShadow(COLORREF colour, bool none);
    void SetTagIds(const IdSet& ids);
    void SetTagIdsExclusive(bool exclusive);
    void SetAlignment(int32_t alignment);
    void SetLineSpacing(int32_t spacing);
    void SetLeftIndent(int32_t indent);
    void SetRightIndent(int32_t indent);
    void SetFirstIndent(int32_t indent);
    void SetTabStops(const TabStopList& stops);
    void ClearFontFlags();

    void AssignCharacterAttributes(const TextStyle& source);
    void AssignParagraphAttributes(const TextStyle& source);
    void Assign(const TextStyle& source);
    void CopyFrom(const TextStyle& source);
    void ClearCharacterAttributes() { m_DefinedMask &= ~kCharacterAttributes; }
    void Intersect(const TextStyle& other);
    bool operator==(const TextStyle& other) const;
    bool operator!=(const TextStyle& other) const { return !(*this == other); }
    bool CharacterAttributesEqual(const TextStyle& other) const;
    bool ParagraphAttributesEqual(const TextStyle& other) const;

    bool IsComplete() const;
    const KXString& GetRootName() const { return Root().m_Name; }
    const TextStyle& Root() const;
    // The stored style record; a record that ends early throws the compiled file's incomplete-read
    // exception with what was read so far kept.
    void Read(QRVCompiledFile& file);

    const KXString& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }
    uint32_t GetDefinedMask() const { return m_DefinedMask; }
    void SetDefinedMask(uint32_t mask) { m_DefinedMask = mask; }
    uint32_t GetValueBits() const { return m_ValueBits; }
    const TextStyle* GetParent() const { return m_Parent; }
    void SetParent(const TextStyle* parent) { m_Parent = parent; }
    const IdSet& GetOwnTagIds() const { return m_TagIds; }
    const KXString& GetOwnFace() const { return m_Face; }
    // The fields of this style itself, parent included, as another style has them.
    void CopyOwnFields(const TextStyle& other);

private:
    bool GetFlag(uint32_t attribute, int32_t& value) const;
    void SetFlag(uint32_t attribute, bool on);
    void TakeAttribute(const TextStyle& source, uint32_t attribute);

    KXString m_Name;
    uint32_t m_DefinedMask = 0;
    uint32_t m_ValueBits = kNoBackground | kNoShadow;
    KXString m_Face;
    int32_t m_Size = 12;
    COLORREF m_Color = 0;
    COLORREF m_Background = 0xFFFFFF;
    COLORREF m_Shadow = 0x969696;
    IdSet m_TagIds;
    int32_t m_Alignment = 0;
    int32_t m_LineSpacing = 1024;
    int32_t m_LeftIndent = 0;
    int32_t m_RightIndent = 0;
    int32_t m_FirstIndent = 0;
    TabStopList m_TabStops;
    const TextStyle* m_Parent = nullptr;
};

// A style laid over text whose style carries the tag id (hot text of links, highlighted timed text).
class KXRichText::TagEffectStyle {
public:
    uint32_t m_TagId = 0;
    TextStyle m_Style;
};
