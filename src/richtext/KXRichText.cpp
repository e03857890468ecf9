/*
 * Keeps the engine's fonts, styles, run chains and measuring device. Fonts sit in one process-wide
 * cache and get their handle on first use, while styles belong to one engine and are only pointed
 * to by its runs. The text lives in the chain at m_Runs, which starts as a single line end in the
 * default style; laid-out lines own separate runs. Fonts are measured on a context that
 * KXMeasureGuard opens for a scope, with nested guards sharing it.
 */
#include "richtext/KXRichText.h"

#include "render/QRVGraphicsContext.h"

#include <algorithm>
#include <cstring>

namespace {

// The fonts of every engine of the process. The list itself is never destroyed, so no static destructor
// can outlive the window system's tables; FreeFontCache empties it.
std::vector<KXRichText::FontItem*>& FontList() {
    static auto* list = new std::vector<KXRichText::FontItem*>;
    return *list;
}

// Read when a font's handle is first made, so a later change does not reach fonts that already
// have one.
uint32_t g_CharacterSet = 0;

// Carries the wanted character set into the enumeration and the result out of it; DEFAULT_CHARSET
// remains when no TrueType entry matches.
struct CharsetChoice {
    BYTE choice = DEFAULT_CHARSET;
    uint16_t wanted = 0;
};

int ChooseCharset(const LOGFONTA* font, const TEXTMETRICA*, DWORD fontType, LPARAM data) {
    auto* choice = reinterpret_cast<CharsetChoice*>(data);
    if (fontType & TRUETYPE_FONTTYPE) {
        if (font->lfCharSet == SYMBOL_CHARSET)
            choice->choice = SYMBOL_CHARSET;
        if (font->lfCharSet == choice->wanted)
            choice->choice = font->lfCharSet;
    }
    // A nonzero result keeps the enumeration going, so the last matching entry decides.
    return 1;
}

} // namespace

// ---- Fonts ----

HFONT KXRichText::FontItem::GetFont() {
    if (m_Font)
        return m_Font;
    CharsetChoice choice;
    choice.wanted = static_cast<uint16_t>(g_CharacterSet);
    HDC dc = CreateCompatibleDC(HDC());
    LOGFONTA request;
    std::memcpy(request.lfFaceName, m_LogFont.lfFaceName, LF_FACESIZE);
    // With DEFAULT_CHARSET and a face name, GDI reports that face once for each character set it
    // offers.
    request.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExA(dc, &request, ChooseCharset, reinterpret_cast<LPARAM>(&choice), 0);
    DeleteDC(dc);
    // The character set goes into a copy because m_LogFont is the cache key; changing it would
    // make FindOrCreateFont miss equal requests.
    LOGFONTA font = m_LogFont;
    font.lfCharSet = choice.choice;
    m_Font = CreateFontIndirectA(&font);
    return m_Font;
}

void KXRichText::FontItem::DeleteFont() {
    if (m_Font)
        DeleteObject(m_Font);
    m_Font = HFONT();
}

void KXRichText::SetCharacterSet(uint32_t charSet) {
    g_CharacterSet = charSet;
}

// FontItem pointers handed out earlier, including those in laid-out runs, dangle after this.
void KXRichText::FreeFontCache() {
    for (FontItem* item : FontList()) {
        item->DeleteFont();
        delete item;
    }
    FontList().clear();
}

int32_t KXRichText::GetFontCacheCount() {
    return static_cast<int32_t>(FontList().size());
}

KXRichText::FontItem* KXRichText::FindOrCreateFont(LOGFONTA& font) {
    // Equal requests are equal byte for byte: nothing after the face name's end counts.
    const size_t length = strnlen(font.lfFaceName, LF_FACESIZE - 1);
    // Clears the tail in the caller's structure too: for "Arial" the length is 5 and bytes 5 to 31
    // become zero.
    std::memset(font.lfFaceName + length, 0, LF_FACESIZE - length);
    std::vector<FontItem*>& list = FontList();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (std::memcmp(&(*it)->m_LogFont, &font, sizeof(LOGFONTA)) == 0)
            return *it;
    // Guarantees a measuring context for the two calls below; inside an outer guard the existing
    // one is reused.
    KXMeasureGuard measuring(*this);
    auto* item = new FontItem;
    item->m_LogFont = font;
    SelectMeasureFont(item->GetFont());
    m_Measure->GetTextMetrics(item->m_Metrics);
    list.push_back(item);
    return item;
}

// ---- Construction ----

KXRichText::KXRichText() {
    HDC dc = CreateCompatibleDC(HDC());
    if (dc) {
        m_LogPixelsY = GetDeviceCaps(dc, LOGPIXELSY);
        DeleteDC(dc);
    }
    if (m_LogPixelsY <= 0)
        m_LogPixelsY = 96;
    // Must come before ResetToEmptyText, which gives the first run this style.
    m_BaseStyles.push_back(std::make_unique<TextStyle>(true));
    ResetToEmptyText();
}

void KXRichText::ResetToEmptyText() {
    FreeRunChain(m_Runs);
    m_Runs = new TextRun;
    m_Runs->m_Text.assign(1, '\n');
    m_Runs->m_Style = m_BaseStyles.front().get();
}

KXRichText::~KXRichText() {
    FreeLineChain(m_Lines);
    FreeRunChain(m_Runs);
    if (m_MeasureDC)
        DeleteDC(m_MeasureDC);
}

void KXRichText::FreeRunChain(TextRun* run) {
    while (run) {
        TextRun* next = run->m_Next;
        delete run;
        run = next;
    }
}

// A line owns its runs, so they go with it; the next pointer is read before the line is deleted.
void KXRichText::FreeLineChain(TextLine* line) {
    while (line) {
        TextLine* next = line->m_Next;
        FreeRunChain(line->m_FirstRun);
        delete line;
        line = next;
    }
}

// Indexes past the measured characters give the last edge: with edges 10 and 18, i = 1 gives 10, i
// = 2 and i = 5 give 18. An unmeasured run gives 0.
int32_t KXRichText::TextRun::EdgeBefore(int32_t i) const {
    if (i <= 0 || m_Edges.empty())
        return 0;
    return m_Edges[static_cast<size_t>(std::min<int32_t>(i, static_cast<int32_t>(m_Edges.size())) - 1)];
}

// ---- Measuring context ----

void KXRichText::BeginMeasure() {
    // Only the outermost call creates a context, and only when none is set already.
    if (m_MeasureNesting++ == 0 && !m_Measure) {
        m_MeasureDC = CreateCompatibleDC(HDC());
        m_OwnMeasure = std::make_unique<QRVGraphicsContext>(m_MeasureDC);
        m_Measure = m_OwnMeasure.get();
        m_MeasureFont = HFONT();
    }
}

void KXRichText::EndMeasure() {
    // The test of m_OwnMeasure leaves a context this engine did not create in place.
    if (m_MeasureNesting > 0 && --m_MeasureNesting == 0 && m_OwnMeasure) {
        // The context was built on the device context, so it goes first.
        m_OwnMeasure.reset();
        m_Measure = nullptr;
        m_MeasureFont = HFONT();
        DeleteDC(m_MeasureDC);
        m_MeasureDC = HDC();
    }
}

void KXRichText::SelectMeasureFont(HFONT font) {
    if (font != m_MeasureFont) {
        m_Measure->SelectFont(font);
        m_MeasureFont = font;
    }
}

KXMeasureGuard::KXMeasureGuard(KXRichText& text) : m_Text(text) {
    m_Text.BeginMeasure();
}

KXMeasureGuard::~KXMeasureGuard() {
    m_Text.EndMeasure();
}

// ---- Copies of runs ----

KXRichText::TextRun* KXRichText::CopyRuns(TextRun* first, TextRun*& firstCopy, TextRun* end) {
    firstCopy = nullptr;
    // Link points at the pointer to fill next, so the first copy needs no special case.
    TextRun** link = &firstCopy;
    TextRun* last = nullptr;
    for (TextRun* run = first; run && run != end; run = run->m_Next) {
        auto* copy = new TextRun;
        copy->m_Text = run->m_Text;
        copy->m_Style = run->m_Style;
        *link = copy;
        link = &copy->m_Next;
        last = copy;
    }
    // Every tab begins a run of its own, so that breaking and tab stops work run by run.
    for (TextRun* run = firstCopy; run; run = run->m_Next) {
        // The search starts at 1 because a leading tab is already in place. "a\tb\tc" becomes "a",
        // "\tb" and "\tc", as the loop goes on into each rest.
        const size_t tab = run->m_Text.find('\t', 1);
        if (tab != std::string::npos)
            SplitRun(run, static_cast<int32_t>(tab));
        last = run;
    }
    return last;
}

// ---- Styles ----

const KXRichText::TextStyle* KXRichText::FindEqualStyle(const TextStyle& style) const {
    for (const auto& base : m_BaseStyles)
        if (*base == style)
            return base.get();
    for (auto it = m_DerivedStyles.rbegin(); it != m_DerivedStyles.rend(); ++it)
        if (**it == style)
            return it->get();
    return nullptr;
}

// Stores a copy whose mask gathers what the style and its ancestors define, leaving out the root.
// The vector holds pointers, so styles already handed out stay put when it grows.
const KXRichText::TextStyle* KXRichText::AddDerivedStyle(const TextStyle& style) {
    auto derived = std::make_unique<TextStyle>(style);
    uint32_t mask = 0;
    for (const TextStyle* s = &style; s && s->GetParent(); s = s->GetParent())
        mask |= s->GetDefinedMask();
    derived->SetDefinedMask(mask & ~TextStyle::kTagIdsExclusive);
    m_DerivedStyles.push_back(std::move(derived));
    return m_DerivedStyles.back().get();
}

// Gives equal styles one object, which lets NormalizeRuns compare styles by pointer.
const KXRichText::TextStyle* KXRichText::SharedStyle(const TextStyle& style) {
    const TextStyle* found = FindEqualStyle(style);
    return found ? found : AddDerivedStyle(style);
}

void KXRichText::SetDefaultStyle(const TextStyle& style) {
    // Assigned in place, so runs that point at the default style keep a valid pointer.
    m_BaseStyles.front()->Assign(style);
    // The default style stays the root of every chain.
    m_BaseStyles.front()->SetParent(nullptr);
}

void KXRichText::GetDefaultStyle(TextStyle& style) const {
    style.Assign(*m_BaseStyles.front());
}

void KXRichText::SetTagEffectStyle(uint32_t tagId, const TextStyle& style) {
    auto entry = std::make_unique<TagEffectStyle>();
    entry->m_TagId = tagId;
    entry->m_Style.CopyFrom(style);
    // One entry per tag id: a newer style replaces the older one and moves to the end.
    std::erase_if(m_TagEffects, [tagId](const auto& e) { return e->m_TagId == tagId; });
    m_TagEffects.push_back(std::move(entry));
    ApplyTagEffects();
}

void KXRichText::RemoveTagEffectStyle(uint32_t tagId) {
    if (std::erase_if(m_TagEffects, [tagId](const auto& e) { return e->m_TagId == tagId; }) > 0)
        ApplyTagEffects();
}

void KXRichText::CollectTagIds(IdSet& ids) const {
    ids.Clear();
    for (const TextRun* run = m_Runs; run; run = run->m_Next) {
        IdSet own;
        run->m_Style->GetTagIds(own);
        ids.Union(own);
    }
}

// ---- Settings ----

void KXRichText::SetSize(int32_t width, int32_t height) {
    if (width == m_Width && height == m_Height)
        return;
    m_Width = width;
    m_Height = height;
    // Nothing is laid out here; the flag leaves that to a later step.
    m_LayoutWidth = width;
    m_LayoutValid = false;
}

void KXRichText::GetSize(int32_t& width, int32_t& height) const {
    width = m_Width;
    height = m_Height;
}

void KXRichText::SetDefaultTabWidth(int32_t width) {
    if (width > 0)
        m_DefaultTabWidth = width;
}

void KXRichText::SetShadowOffset(int32_t dx, int32_t dy) {
    m_ShadowDx = dx;
    m_ShadowDy = dy;
}

void KXRichText::GetShadowOffset(int32_t& dx, int32_t& dy) const {
    dx = m_ShadowDx;
    dy = m_ShadowDy;
}

// Runs keep unscrolled coordinates, so scrolling leaves the layout valid; HitTest adds the offset
// and GetCaretRect subtracts it.
void KXRichText::SetScrollPosition(int32_t x, int32_t y) {
    m_ScrollX = x;
    m_ScrollY = y;
}

void KXRichText::GetScrollPosition(int32_t& x, int32_t& y) const {
    x = m_ScrollX;
    y = m_ScrollY;
}
