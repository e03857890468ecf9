/*
 * Converts the text between its linked list of styled runs and RTF. Writing collects the font and
 * colour tables first, because the run formatting refers to their numbers, then writes the
 * selected runs. Reading keeps a stack of styles, one for each open group: control words change
 * the top style, and text becomes new runs that take it over, linked in at the caret. Both
 * directions use the same table members as working storage and clear them when done. Positions
 * count two per character, so they are halved to get character indexes.
 */
#include "richtext/KXRichText.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Stands for a control word without a number. It is not zero, so a bare \b switches bold on just
// as \b1 does, while \b0 switches it off.
constexpr int32_t kNoNumber = 100000;
constexpr int64_t kMaxIndent = 1000000;
// Products of two 32-bit fields stay far inside 64 bits when scaled once more.
constexpr int64_t kMaxProduct = int64_t(1) << 40;

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexDigit(char c) {
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The limit must fit in 32 bits, since the cast relies on the clamp having brought the value into
// range.
int32_t Clamped(int64_t value, int64_t limit) {
    return static_cast<int32_t>(std::clamp(value, -limit, limit));
}

// True only for the last run of the list when it holds nothing but the closing line end.
bool IsFinalRun(const KXRichText::TextRun* run) {
    return !run->m_Next && run->m_Text == "\n";
}

// No blank is added after the number. Whoever writes plain text next must add one first, or a
// digit at the start of that text would be read as part of the number.
void AppendWord(std::string& out, const char* word, int64_t value) {
    out += '\\';
    out += word;
    out += std::to_string(value);
}

// Skips to just after the '}' that closes the group the text is in; a backslash escapes the next character.
const char* SkipToGroupEnd(const char* p) {
    // The caller has already passed the opening brace, hence depth 1. If the text ends before the
    // group does, the result points at the terminating zero.
    int32_t depth = 1;
    while (*p) {
        const char c = *p++;
        if (c == '\\') {
            if (*p)
                ++p;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            break;
        }
    }
    return p;
}

// The braces of a table's inner groups count its depth; a blank after a closing one is skipped.
bool StepOverBrace(const char*& p, int32_t& depth) {
    // On any other character p and depth stay as they are, so this can serve as one condition in a
    // chain of branches.
    if (*p != '{' && *p != '}')
        return false;
    const bool closing = *p++ == '}';
    depth += closing ? -1 : 1;
    if (closing && *p == ' ')
        ++p;
    return true;
}

} // namespace

// ---- Writing ----

bool KXRichText::GetRtf(KXString& rtf) {
    // WriteRtf writes only what is selected, so the whole text is selected for the call and the
    // user's caret and selection are put back afterwards.
    SelectionState saved;
    SaveSelection(saved);
    const int32_t length = GetLength();
    // The final line end belongs to the selection, so that its run is written too.
    m_CaretActive = false;
    m_SelectionActive = true;
    m_SelectionStart = 0;
    // With a length of 3 the end is 7, and WriteRtf takes (7 - 1) / 2 = 3 as the last character,
    // the one after the three counted.
    m_SelectionEnd = length > 0 ? 2 * length + 1 : 0;
    WriteRtf(rtf);
    RestoreSelection(saved);
    return true;
}

// Gives each distinct face one entry, numbered by its place in the list. A style without a face of
// its own adds the empty name.
void KXRichText::BuildRtfFontTable() {
    m_RtfFonts.clear();
    auto add = [this](const TextStyle& style) {
        const char* face = style.GetOwnFace().GetBuffer() ? style.GetOwnFace().GetBuffer() : "";
        for (const RtfFont& font : m_RtfFonts)
            if (font.m_Face == face)
                return;
        m_RtfFonts.push_back({face, static_cast<int32_t>(m_RtfFonts.size())});
    };
    for (auto it = m_DerivedStyles.rbegin(); it != m_DerivedStyles.rend(); ++it)
        add(**it);
    for (const auto& style : m_BaseStyles)
        add(*style);
}

// A colour already in the table keeps its first number, so the numbers run from 0 without gaps and
// match the order in which WriteRtf lists the entries.
void KXRichText::AddRtfColor(COLORREF colour) {
    if (RtfColorNumber(colour) < 0)
        m_RtfColors.push_back({colour, static_cast<int32_t>(m_RtfColors.size())});
}

int32_t KXRichText::RtfColorNumber(COLORREF colour) const {
    for (const RtfColor& entry : m_RtfColors)
        if (entry.m_Color == colour)
            return entry.m_Number;
    return -1;
}

// The first run's text colour goes in before anything else and so becomes entry 0, the one
// WriteRtfCharacterFormat leaves out and a reader sets on \plain. Changing the order of these
// calls changes which colour that is.
void KXRichText::BuildRtfColorTable(const TextRun* first, const TextRun* end) {
    m_RtfColors.clear();
    for (const TextRun* run = first; run != end; run = run->m_Next) {
        COLORREF colour = 0;
        bool none = false;
        run->m_Style->GetColor(colour);
        AddRtfColor(colour);
        if (run->m_Style->GetBackground(colour, none); !none)
            AddRtfColor(colour);
        if (run->m_Style->GetShadow(colour, none); !none)
            AddRtfColor(colour);
    }
}

// Starts from \plain and then names only what differs from it, so no run depends on the formatting
// of the run before. The colour and font tables must have been built already.
void KXRichText::WriteRtfCharacterFormat(std::string& out, const TextStyle& style) {
    out += "\\plain";
    int32_t flag = 0;
    if (style.GetBold(flag); flag)
        out += "\\b";
    if (style.GetItalic(flag); flag)
        out += "\\i";
    if (style.GetUnderline(flag); flag)
        out += "\\ul";
    COLORREF colour = 0;
    bool none = false;
    style.GetColor(colour);
    // Colour 0 is what "plain" gives when reading.
    if (const int32_t number = RtfColorNumber(colour); number > 0)
        AppendWord(out, "cf", number);
    if (style.GetBackground(colour, none); !none)
        AppendWord(out, "cb", RtfColorNumber(colour));
    if (style.GetShadow(colour, none); !none)
        AppendWord(out, "shad", RtfColorNumber(colour));
    KXString face;
    style.GetFace(face);
    // A face missing from the table falls back to the number of the last entry, or to 0 when there
    // are no entries.
    int32_t fontNumber = m_RtfFonts.empty() ? 0 : m_RtfFonts.back().m_Number;
    for (const RtfFont& font : m_RtfFonts)
        if (face == font.m_Face.c_str())
            fontNumber = font.m_Number;
    AppendWord(out, "f", fontNumber);
    int32_t size = 0;
    style.GetSize(size);
    AppendWord(out, "fs", int64_t(size) * 2);
    if (style.GetSubscript(flag); flag)
        AppendWord(out, "dn", int64_t(size) * 2 / 4);
    if (style.GetSuperscript(flag); flag)
        AppendWord(out, "up", int64_t(size) * 2 / 4);
    if (!m_IdsOff) {
        IdSet ids;
        style.GetTagIds(ids);
        // Ids above the signed 32-bit range come out as negative numbers; the cast back to
        // unsigned in ApplyRtfCharacterWord restores them.
        for (int32_t i = 0; i < ids.GetCount(); ++i)
            AppendWord(out, "id", static_cast<int32_t>(ids.GetAt(i)));
    }
    // Ends the last control word. The reader swallows exactly this one blank, so it does not
    // become part of the text.
    out += ' ';
}

// Lengths are kept in pixels and written in twips, 1440 to the inch, using m_LogPixelsY, which
// must not be zero here.
void KXRichText::WriteRtfParagraph(std::string& out, const TextStyle& style) {
    out += "\\pard";
    int32_t alignment = 0;
    style.GetAlignment(alignment);
    static const char* const kAlignments[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
    if (alignment >= 0 && alignment <= 3)
        out += kAlignments[alignment];
    const int64_t dpi = m_LogPixelsY;
    int32_t spacing = 0, size = 0;
    style.GetLineSpacing(spacing);
    style.GetSize(size);
    // Zero or negative spacing is a pixel height with its sign turned round: -20 at 96 dpi gives
    // (48 + 28800) / 96 = 300, written as \sl-300. Positive spacing is relative to the font size
    // in 1024ths: 1024 at size 10 gives \sl240.
    if (spacing <= 0)
        AppendWord(out, "sl", -((dpi / 2 + -int64_t(spacing) * 1440) / dpi));
    else
        AppendWord(out, "sl",
                   std::clamp<int64_t>(int64_t(size) * spacing, -kMaxProduct, kMaxProduct) * 24 / 1024);
    // Adding half the divisor rounds to the nearest twip for positive lengths: 10 pixels at 96 dpi
    // become 14448 / 96 = 150.
    auto twips = [dpi](int32_t pixels) { return (int64_t(pixels) * 1440 + dpi / 2) / dpi; };
    int32_t indent = 0;
    style.GetLeftIndent(indent);
    AppendWord(out, "li", twips(indent));
    style.GetRightIndent(indent);
    AppendWord(out, "ri", twips(indent));
    style.GetFirstIndent(indent);
    AppendWord(out, "fi", twips(indent));
    TabStopList stops;
    style.GetTabStops(stops);
    static const char* const kTabKinds[] = {"", "\\tqr", "\\tqc", "\\tqdec"};
    for (int32_t i = 0; i < stops.GetCount(); ++i) {
        int32_t kind = 0, position = 0;
        stops.GetAt(i, kind, position);
        // The kind comes before the position because the reader remembers it until the next \tx.
        // Kind 0 has no word, as a \tx alone means a left tab.
        if (kind >= 0 && kind <= 3)
            out += kTabKinds[kind];
        AppendWord(out, "tx", twips(position));
    }
    int32_t bullet = 0;
    if (style.GetBullet(bullet); bullet)
        out += "\\bullet";
    out += ' ';
}

void KXRichText::WriteRtfText(std::string& out, const char* text, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '\n') {
            // No blank follows, so a line end has to be the last character of its run: what comes
            // next is then the \plain of the following run or the closing brace.
            out += "\\par";
            continue;
        }
        // These three characters have a meaning in RTF and are escaped; ApplyRtfSymbolWord turns
        // them back into text.
        if (c == '\\' || c == '{' || c == '}')
            out += '\\';
        out += c;
    }
}

void KXRichText::WriteRtf(KXString& rtf) {
    BuildRtfFontTable();
    // Colours come from the whole text, not just the selection, so the lookups for the written
    // runs find their entries.
    BuildRtfColorTable(m_Runs, nullptr);
    std::string out = "{\\rtf1\\ansi\\deff0\n{\\fonttbl";
    for (auto it = m_RtfFonts.rbegin(); it != m_RtfFonts.rend(); ++it) {
        out += '{';
        AppendWord(out, "f", it->m_Number);
        out += ' ';
        out += it->m_Face;
        out += ";}";
    }
    out += "}\n{\\colortbl";
    for (const RtfColor& entry : m_RtfColors) {
        AppendWord(out, "red", GetRValue(entry.m_Color));
        AppendWord(out, "green", GetGValue(entry.m_Color));
        AppendWord(out, "blue", GetBValue(entry.m_Color));
        out += ';';
    }
    out += "}\n";
    int32_t firstStart = 0, lastStart = 0;
    const TextRun* first = FindRun(m_SelectionStart, firstStart);
    const TextRun* last = FindRun(m_SelectionEnd, lastStart);
    // Both are indexes of characters and both are included. End positions 5 and 6 lie between
    // characters 2 and 3, and (end - 1) / 2 gives 2 for either.
    const int64_t firstChar = m_SelectionStart / 2, lastChar = (m_SelectionEnd - 1) / 2;
    int64_t runChars = firstStart / 2;
    const TextRun* before = nullptr;
    for (const TextRun* run = first; run; before = run, runChars += run->Length(), run = run->m_Next) {
        // Character formatting has to come before paragraph formatting, because a positive \sl is
        // converted back with the font size in force when it is read.
        WriteRtfCharacterFormat(out, *run->m_Style);
        if (!before || before->EndsWithLineEnd())
            WriteRtfParagraph(out, *run->m_Style);
        // From here a and b count from the start of the run. They cut the selection down to this
        // run, and b < a means that none of its characters are written.
        const int64_t a = std::max<int64_t>(0, firstChar - runChars);
        int64_t b = std::min<int64_t>(run->Length() - 1, lastChar - runChars);
        // The text's closing line end is never written as \par, since the text being read into has
        // its own. Its run still gives its formatting, which StyleFinalRunAtTextEnd picks up.
        if (!run->m_Next)
            b = std::min<int64_t>(b, run->Length() - 2);
        if (b >= a)
            WriteRtfText(out, run->m_Text.data() + a, static_cast<int32_t>(b - a + 1));
        if (run == last)
            break;
    }
    out += '}';
    m_RtfFonts.clear();
    m_RtfColors.clear();
    rtf.Assign(out.data(), static_cast<int32_t>(out.size()));
}

// Unlike WriteRtf, this includes the closing line end when the selection reaches over it. Without
// a selection the result is empty.
void KXRichText::GetSelectedText(KXString& text) {
    text.Empty();
    if (!m_SelectionActive)
        return;
    const int64_t first = m_SelectionStart / 2, last = (m_SelectionEnd - 1) / 2;
    std::string out;
    int64_t chars = 0;
    for (const TextRun* run = m_Runs; run && chars <= last; chars += run->Length(), run = run->m_Next) {
        const int64_t a = std::max<int64_t>(0, first - chars);
        const int64_t b = std::min<int64_t>(run->Length() - 1, last - chars);
        if (b >= a)
            out.append(run->m_Text, static_cast<size_t>(a), static_cast<size_t>(b - a + 1));
    }
    text.Assign(out.data(), static_cast<int32_t>(out.size()));
}

// ---- Reading ----

bool KXRichText::SetRtf(const char* rtf) {
    ResetToEmptyText();
    SelectionState saved;
    SaveSelection(saved);
    SetCaret(0);
    // ReadRtf restores the flag to the value it found, so it stays off through its RelayoutRange
    // call too; the whole layout is marked invalid afterwards instead.
    m_IncrementalRelayout = false;
    const bool read = ReadRtf(rtf);
    m_IncrementalRelayout = true;
    m_LayoutValid = false;
    RestoreSelection(saved);
    return read;
}

// Inserts the RTF at the caret, in place of a selection, and leaves the inserted text selected.
// Input without the RTF opening is refused before anything changes. Unknown control words are
// ignored, and a text that breaks off early still counts as read.
bool KXRichText::ReadRtf(const char* rtf) {
    if (!rtf || std::strncmp(rtf, "{\\rtf", 5) != 0)
        return false;
    const bool incremental = m_IncrementalRelayout;
    m_IncrementalRelayout = false;
    if (m_SelectionActive)
        InsertText("", 0);
    int32_t runStart = 0;
    TextRun* run = m_CaretActive ? FindRun(m_CaretPosition, runStart) : nullptr;
    if (!run) {
        m_IncrementalRelayout = incremental;
        return false;
    }
    const int32_t oldCaret = m_CaretPosition;
    // Turns the caret into a count of characters in the run: 5 and 6 positions past its start both
    // give 3, so the split falls before character 3.
    SplitRun(run, std::min((oldCaret - runStart + 1) / 2, run->Length()));
    m_RtfTail = run;
    m_RtfTailFresh = true;
    m_RtfAppendedSincePlain = false;
    m_RtfLastAppended = nullptr;
    m_RtfInsertPosition = oldCaret;
    m_RtfFonts.clear();
    m_RtfColors.clear();
    m_RtfTabKind = 0;
    m_RtfGroups.clear();
    // This bottom entry belongs to the outermost brace, which the check above has already matched.
    // Text therefore starts with the formatting at the caret, and removing this entry ends the
    // reading.
    m_RtfGroups.push_back(std::make_unique<TextStyle>(false));
    GetSelectionStyle(*m_RtfGroups.back());

    const char* p = rtf + 5;
    if (*p && *p != '\\')
        ++p; // the version digit
    int32_t value = 0;
    while (*p) {
        const char c = *p;
        if (c == '\r' || c == '\n') {
            ++p;
        } else if (c == '\\') {
            std::string word;
            p = ReadRtfControlWord(p + 1, word, value);
            if (!ApplyRtfCharacterWord(word, value) && !ApplyRtfParagraphWord(word, value))
                ApplyRtfSymbolWord(word, value);
        } else if (c == '{') {
            bool handled = false;
            const char* after = ReadRtfGroup(p, handled);
            if (handled) {
                p = after;
            } else {
                // The inner group works on a copy of the current style, so whatever it changes is
                // gone after its closing brace.
                m_RtfGroups.push_back(std::make_unique<TextStyle>(RtfGroupStyle()));
                ++p;
            }
        } else if (c == '}') {
            // The order matters: closing the run leaves the tail empty, which
            // StyleFinalRunAtTextEnd requires, and that method still needs the group's style, so
            // the style is removed last.
            CloseRtfRun();
            if (m_RtfGroups.size() == 1)
                StyleFinalRunAtTextEnd();
            m_RtfGroups.pop_back();
            ++p;
            if (*p == ' ')
                ++p;
            if (m_RtfGroups.empty())
                break;
        } else {
            const char* end = p;
            while (*end && *end != '\r' && *end != '\n' && *end != '\\' && *end != '{' && *end != '}')
                ++end;
            AppendRtfText(p, static_cast<int32_t>(end - p));
            p = end;
        }
    }
    // Takes effect when the input stopped without a closing brace after its last characters.
    // Otherwise CloseRtfRun has put an empty run between the last text and the final line end, and
    // this condition fails.
    if (m_RtfLastAppended && m_RtfLastAppended->m_Next && IsFinalRun(m_RtfLastAppended->m_Next))
        m_RtfLastAppended->m_Next->m_Style = m_RtfLastAppended->m_Style;
    NormalizeRuns(nullptr, false);
    const int32_t end = m_RtfInsertPosition;
    m_CaretActive = true;
    m_SelectionActive = false;
    // The caret goes to the end of the new text and the selection is drawn back to where it began.
    // If nothing was added, just the caret remains.
    m_CaretPosition = m_Anchor = end;
    if (end != oldCaret)
        ExtendSelection(oldCaret);
    m_RtfFonts.clear();
    m_RtfColors.clear();
    m_RtfGroups.clear();
    m_RtfTail = m_RtfLastAppended = nullptr;
    m_IncrementalRelayout = incremental;
    RelayoutRange(oldCaret, end);
    return true;
}

// Expects p just after the backslash and returns the place where reading goes on. For "fs24 x" the
// word is "fs", the value 24, and the result points at the x. Symbols and \'hh leave value
// untouched and keep a blank that follows them.
const char* KXRichText::ReadRtfControlWord(const char* p, std::string& word, int32_t& value) {
    word.clear();
    if (*p == '\'' && p[1] && p[2]) {
        word.assign(p, 3);
        return p + 3;
    }
    if (!IsLetter(*p)) {
        if (!*p)
            return p; // a backslash at the very end
        word.assign(1, *p);
        return p + 1;
    }
    while (IsLetter(*p))
        word += *p++;
    const char* q = p;
    // A minus sign belongs to the number only when a digit follows; otherwise it stays in the
    // text.
    const bool negative = *q == '-' && IsDigit(q[1]);
    if (negative)
        ++q;
    if (IsDigit(*q)) {
        // Long numbers saturate at 32 bits.
        int64_t number = 0;
        while (IsDigit(*q)) {
            number = std::min<int64_t>(number * 10 + (*q - '0'), int64_t(1) << 31);
            ++q;
        }
        // The digits are capped at 2^31, which fits in 32 bits only when negative, so positive
        // numbers are capped one lower.
        number = negative ? -number : std::min<int64_t>(number, INT32_MAX);
        value = *q ? static_cast<int32_t>(number) : kNoNumber;
        p = q;
    } else {
        value = kNoNumber;
    }
    if (*p == ' ')
        ++p;
    return p;
}

// Deals with groups that hold no text to insert. Otherwise handled is false and p comes back
// unchanged, so ReadRtf opens the group and reads its first control word again.
const char* KXRichText::ReadRtfGroup(const char* p, bool& handled) {
    handled = false;
    if (p[1] != '\\')
        return p;
    std::string word;
    int32_t value = 0;
    const char* after = ReadRtfControlWord(p + 2, word, value);
    handled = true;
    if (word == "fonttbl")
        return ReadRtfFontTable(after);
    if (word == "colortbl")
        return ReadRtfColorTable(after);
    if (word == "*" || word == "stylesheet" || word == "pict" || word == "info")
        return SkipRtfGroup(p);
    handled = false;
    return p;
}

const char* KXRichText::SkipRtfGroup(const char* p) {
    // Steps over the opening brace, which SkipToGroupEnd already counts.
    return SkipToGroupEnd(p + 1);
}

// Starts inside the table's group and returns just after its closing brace. A semicolon completes
// an entry, so "{\f1 Arial;}" adds Arial as number 1; the name may be collected in several pieces.
const char* KXRichText::ReadRtfFontTable(const char* p) {
    int32_t depth = 1;
    int32_t number = -1;
    std::string name;
    while (*p && depth > 0) {
        const char c = *p;
        if (c == ';') {
            m_RtfFonts.push_back({name.empty() ? std::string("Times New Roman") : name, number});
            name.clear();
            ++p;
        } else if (c == '\\') {
            std::string word;
            int32_t value = 0;
            p = ReadRtfControlWord(p + 1, word, value);
            if (word == "f") {
                number = value;
            } else if (word == "*") {
                p = SkipToGroupEnd(p);
                // SkipToGroupEnd has consumed the inner group's closing brace, so the depth is
                // corrected here.
                --depth;
            }
        } else if (StepOverBrace(p, depth)) {
        } else if (c == '\r' || c == '\n') {
            ++p;
        } else {
            const char* end = p;
            while (*end && !std::strchr(";\\}\r\n{", *end))
                ++end;
            name.append(p, static_cast<size_t>(end - p));
            p = end;
        }
    }
    return p;
}

// Entries have no number of their own in the text: each semicolon adds one, and its place in the
// table is its number. An entry without components is black.
const char* KXRichText::ReadRtfColorTable(const char* p) {
    int32_t depth = 1;
    int32_t components[3] = {0, 0, 0};
    bool given[3] = {false, false, false};
    while (*p && depth > 0) {
        const char c = *p;
        if (c == '\\') {
            std::string word;
            int32_t value = 0;
            p = ReadRtfControlWord(p + 1, word, value);
            static const char* const kNames[] = {"red", "green", "blue"};
            for (int i = 0; i < 3; ++i) {
                if (word == kNames[i]) {
                    components[i] = value & 0xFF;
                    given[i] = true;
                }
            }
        } else if (c == ';') {
            COLORREF colour = 0;
            if (given[0] && given[1] && given[2])
                colour = RGB(components[0], components[1], components[2]);
            else if ((given[0] || given[1] || given[2]) && !m_RtfColors.empty())
                colour = m_RtfColors.back().m_Color; // some components: the entry before (none: black)
            m_RtfColors.push_back({colour, static_cast<int32_t>(m_RtfColors.size())});
            given[0] = given[1] = given[2] = false;
            components[0] = components[1] = components[2] = 0;
            ++p;
        } else if (StepOverBrace(p, depth)) {
        } else {
            ++p;
        }
    }
    return p;
}

// Changes only the style of the current group; text takes it over when it is appended. Returns
// false for a word it does not know, so that the caller can try the paragraph words.
bool KXRichText::ApplyRtfCharacterWord(const std::string& word, int32_t value) {
    TextStyle& style = RtfGroupStyle();
    COLORREF colour = 0;
    bool none = false;
    auto tableColour = [this](int32_t number, COLORREF& out) {
        for (const RtfColor& entry : m_RtfColors) {
            if (entry.m_Number == number) {
                out = entry.m_Color;
                return true;
            }
        }
        return false;
    };
    if (word == "plain") {
        if (m_RtfAppendedSincePlain) {
            CloseRtfRun();
            m_RtfAppendedSincePlain = false;
        }
        style.ClearFontFlags();
        if (!m_RtfColors.empty())
            style.SetColor(m_RtfColors.front().m_Color);
        // The colour is fetched only to be handed back along with the flag that switches the
        // background off; the shadow below works the same way.
        style.GetBackground(colour, none);
        style.SetBackground(colour, true);
        style.GetShadow(colour, none);
        style.SetShadow(colour, true);
        style.SetTagIds(IdSet());
    } else if (word == "b") {
        style.SetBold(value != 0);
    } else if (word == "i") {
        style.SetItalic(value != 0);
    } else if (word == "ul") {
        style.SetUnderline(value != 0);
    } else if (word == "dn") {
        style.SetSubscript(value != 0);
    } else if (word == "up") {
        style.SetSuperscript(value != 0);
    } else if (word == "f") {
        // The entry added last answers for its number.
        for (auto it = m_RtfFonts.rbegin(); it != m_RtfFonts.rend(); ++it) {
            if (it->m_Number == value) {
                style.SetFace(it->m_Face.c_str());
                break;
            }
        }
    } else if (word == "fs") {
        // Half points back to points: \fs24 gives size 12.
        style.SetSize(value / 2);
    } else if (word == "cf") {
        if (tableColour(value, colour))
            style.SetColor(colour);
    } else if (word == "cb") {
        if (tableColour(value, colour))
            style.SetBackground(colour, false);
    } else if (word == "shad") {
        if (tableColour(value, colour))
            style.SetShadow(colour, false);
    } else if (word == "id") {
        if (!m_IdsOff) {
            // Ids add up: \id1\id2 leaves both on the text until \plain clears them. One that is
            // already there is not added twice.
            IdSet ids;
            style.GetTagIds(ids);
            if (!ids.Contains(static_cast<uint32_t>(value)))
                ids.Add(static_cast<uint32_t>(value));
            style.SetTagIds(ids);
        }
    } else {
        return false;
    }
    return true;
}

bool KXRichText::ApplyRtfParagraphWord(const std::string& word, int32_t value) {
    TextStyle& style = RtfGroupStyle();
    const int64_t dpi = m_LogPixelsY;
    // Rounds positive twips to the nearest pixel: 150 at 96 dpi give (14400 + 720) / 1440 = 10.
    // The clamp keeps extreme numbers from the input within the indent limit.
    auto pixels = [dpi](int32_t twips) { return Clamped((int64_t(twips) * dpi + 720) / 1440, kMaxIndent); };
    if (word == "pard") {
        style.SetAlignment(0);
        style.SetLeftIndent(0);
        style.SetRightIndent(0);
        style.SetFirstIndent(0);
        style.SetTabStops(TabStopList());
        style.SetBullet(false);
    } else if (word == "ql" || word == "qr" || word == "qc" || word == "qj") {
        style.SetAlignment(word == "ql" ? 0 : word == "qr" ? 1 : word == "qc" ? 2 : 3);
    } else if (word == "sl") {
        if (value < 0) {
            // Reverses WriteRtfParagraph: \sl-300 at 96 dpi gives 29520 / 1440 = 20, stored as
            // -20.
            style.SetLineSpacing(-Clamped((720 + dpi * -int64_t(value)) / 1440, kMaxIndent));
        } else {
            int32_t size = 0;
            style.GetSize(size);
            // The size is a divisor, so with size 0 the spacing stays as it was. At size 10,
            // \sl240 gives 240 * 1024 / 240 = 1024.
            if (size != 0)
                style.SetLineSpacing(Clamped(int64_t(value) * 1024 / (int64_t(size) * 24), INT32_MAX));
        }
    } else if (word == "li") {
        style.SetLeftIndent(pixels(value));
    } else if (word == "ri") {
        style.SetRightIndent(pixels(value));
    } else if (word == "fi") {
        style.SetFirstIndent(pixels(value));
    } else if (word == "tqr" || word == "tqc" || word == "tqdec") {
        m_RtfTabKind = word == "tqr"   ? TabStopList::kRight
                       : word == "tqc" ? TabStopList::kCentre
                                       : TabStopList::kDecimal;
    } else if (word == "tx") {
        TabStopList stops;
        style.GetTabStops(stops);
        stops.Insert(m_RtfTabKind, pixels(value));
        style.SetTabStops(stops);
        // A tab kind holds for one stop only; the next \tx is a left tab unless it names its own
        // kind.
        m_RtfTabKind = TabStopList::kLeft;
    } else if (word == "bullet") {
        style.SetBullet(true);
    } else {
        return false;
    }
    return true;
}

// Typographic dashes and quotes become their plain ASCII counterparts, and \'41 becomes 4 * 16 + 1
// = 65, the letter A. A word that yields no character adds nothing.
void KXRichText::ApplyRtfSymbolWord(const std::string& word, int32_t) {
    char c = 0;
    if (word == "par")
        c = '\n';
    else if (word == "\\" || word == "{" || word == "}")
        c = word[0];
    else if (word == "tab")
        c = '\t';
    else if (word == "~")
        c = ' ';
    else if (word == "_" || word == "emdash" || word == "endash")
        c = '-';
    else if (word == "lquote" || word == "rquote")
        c = '\'';
    else if (word == "ldblquote" || word == "rdblquote")
        c = '"';
    else if (word.size() == 3 && word[0] == '\'' && HexDigit(word[1]) >= 0 && HexDigit(word[2]) >= 0)
        c = static_cast<char>(HexDigit(word[1]) * 16 + HexDigit(word[2]));
    if (c != 0)
        AppendRtfText(&c, 1);
}

void KXRichText::AppendRtfText(const char* text, int32_t length) {
    if (length <= 0)
        return;
    // Only a fresh, still empty tail is filled; otherwise a new run is linked in behind it. Text
    // that was there before is therefore never overwritten.
    if (!(m_RtfTailFresh && m_RtfTail->m_Text.empty())) {
        auto* run = new TextRun;
        run->m_Style = m_RtfTail->m_Style;
        run->m_Next = m_RtfTail->m_Next;
        m_RtfTail->m_Next = run;
        m_RtfTail = run;
    }
    m_RtfTail->m_Text.assign(text, static_cast<size_t>(length));
    TakeRtfGroupStyle(m_RtfTail);
    m_RtfInsertPosition += 2 * length;
    m_RtfTailFresh = false;
    m_RtfAppendedSincePlain = true;
    m_RtfLastAppended = m_RtfTail;
}

void KXRichText::StyleFinalRunAtTextEnd() {
    // Text read up to the final line end leaves that line end the formatting in force at the text's end,
    // as the writer gave it: the last empty line keeps its height and typing at the end its style.
    TextRun* final = m_RtfTail->m_Next;
    // The tail is empty only once CloseRtfRun has run or when nothing was added to an empty one.
    // Text inserted in the middle has other runs after it, and their formatting is left alone.
    if (!m_RtfTail->m_Text.empty() || !final || !IsFinalRun(final))
        return;
    TakeRtfGroupStyle(final);
}

void KXRichText::TakeRtfGroupStyle(TextRun* run) {
    // The group's formatting over what the run had; its tag ids are exactly the group's.
    TextStyle layered(false);
    layered.CopyOwnFields(RtfGroupStyle());
    layered.SetParent(run->m_Style);
    layered.SetTagIdsExclusive(true);
    // The layered style lives only until the end of this method, so the run keeps what SharedStyle
    // returns.
    run->m_Style = SharedStyle(layered);
}

void KXRichText::CloseRtfRun() {
    // An empty tail already serves as the place for the next text, so closing twice does not pile
    // up empty runs.
    if (m_RtfTail->m_Text.empty())
        return;
    auto* run = new TextRun;
    run->m_Style = m_RtfTail->m_Style;
    run->m_Next = m_RtfTail->m_Next;
    m_RtfTail->m_Next = run;
    m_RtfTail = run;
    m_RtfTailFresh = true;
}
