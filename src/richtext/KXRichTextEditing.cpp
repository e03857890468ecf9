/*
 * Turns caret, selection and edit requests into changes of the run chain. Positions count half
 * characters: 2*i is the spot before character i and 2*i+1 the spot after it, so a selection
 * starts even and ends odd. FindRun maps a position onto the model chain, while FindLineRun and
 * HitTest work on the laid-out lines after calling EnsureLayout. An edit changes the runs' texts
 * or styles, restores the chain's form with NormalizeRuns and passes the touched range to
 * RelayoutRange. At most one of caret and selection is active.
 */
#include "richtext/KXRichText.h"

#include <algorithm>
#include <cstring>

namespace {

// Only a lone line end counts; a last run such as "ab\n" does not until NormalizeRuns has split
// it.
bool IsFinalRun(const KXRichText::TextRun* run) {
    return !run->m_Next && run->m_Text == "\n";
}

// Turns the spot after a character into the same spot before the next one: 5, after character 2,
// becomes 6, before character 3.
int32_t RoundUpToEven(int32_t position) {
    return position + (position & 1);
}

// The counterpart for a selection's end: 6 becomes 5. Since 0 would give -1, callers pass only an
// end that lies beyond the start.
int32_t RoundDownToOdd(int32_t position) {
    return (position & 1) ? position : position - 1;
}

int32_t CharsOfLine(const KXRichText::TextLine* line) {
    int32_t chars = 0;
    for (const KXRichText::TextRun* run = line->m_FirstRun; run; run = run->m_Next)
        chars += run->Length();
    return chars;
}

} // namespace

// ---- Caret and selection ----

int32_t KXRichText::GetLength() const {
    int64_t chars = 0;
    for (const TextRun* run = m_Runs; run; run = run->m_Next)
        chars += run->Length();
    // The final line end is not counted, so "ab\n" has length 2. The cap keeps 2 * GetLength(),
    // the highest position, within int32_t.
    return static_cast<int32_t>(std::min<int64_t>(chars - 1, INT32_MAX / 2));
}

// Puts the anchor at the caret as well, so a following ExtendSelection starts here. For "ab\n"
// positions 0 to 4 are accepted; others change nothing.
bool KXRichText::SetCaret(int32_t position) {
    if (position < 0 || position > 2 * GetLength())
        return false;
    m_SelectionActive = false;
    m_CaretActive = true;
    m_CaretPosition = m_Anchor = position;
    return true;
}

void KXRichText::SetCaretAtPoint(int32_t x, int32_t y) {
    SetCaret(PositionFromPoint(x, y));
}

bool KXRichText::ExtendSelection(int32_t position) {
    if (position < 0 || position > 2 * GetLength())
        return false;
    const int32_t lo = std::min(m_Anchor, position), hi = std::max(m_Anchor, position);
    // An odd position and the even one after it are the same spot, such as 3 and 4, so nothing
    // lies between them and a caret results.
    if (hi == lo || (!(hi & 1) && hi == lo + 1)) {
        m_SelectionActive = false;
        m_CaretActive = true;
        m_CaretPosition = position;
        return true;
    }
    m_SelectionActive = true;
    m_CaretActive = false;
    // Anchor 3 and position 8 give 4 to 7, which is characters 2 and 3. The anchor itself stays,
    // so the selection can later grow or shrink from it in either direction.
    m_SelectionStart = RoundUpToEven(lo);
    m_SelectionEnd = RoundDownToOdd(hi);
    return true;
}

void KXRichText::ExtendSelectionToPoint(int32_t x, int32_t y) {
    ExtendSelection(PositionFromPoint(x, y));
}

// Unlike SetCaret this leaves the anchor alone, so a later ExtendSelection still selects from the
// old one.
bool KXRichText::MoveCaret(int32_t position) {
    if (position < 0 || position > 2 * GetLength())
        return false;
    m_SelectionActive = false;
    m_CaretActive = true;
    m_CaretPosition = position;
    return true;
}

void KXRichText::SelectAll() {
    SetCaret(0);
    ExtendSelection(2 * GetLength());
}

bool KXRichText::GetSelection(int32_t& start, int32_t& end) const {
    start = m_SelectionStart;
    end = m_SelectionEnd;
    return m_SelectionActive;
}

bool KXRichText::GetCaret(int32_t& position) const {
    position = m_CaretPosition;
    return m_CaretActive;
}

void KXRichText::SaveSelection(SelectionState& state) const {
    state.m_Anchor = m_Anchor;
    // A start of -1 stands for neither caret nor selection, and an end of -1 for no selection;
    // RestoreSelection tells the three states apart by these.
    state.m_Start = m_CaretActive ? m_CaretPosition : (m_SelectionActive ? m_SelectionStart : -1);
    state.m_End = m_SelectionActive ? m_SelectionEnd : -1;
}

void KXRichText::RestoreSelection(const SelectionState& state) {
    const int32_t limit = 2 * GetLength();
    // Positions beyond the (perhaps shorter) text come back inside it, and never below 0.
    auto clamp = [limit](int32_t position) {
        // With a limit of 8, a saved 11 comes back as 7, the spot after the last character before
        // the final line end.
        if (position > limit)
            position = limit - 1;
        return std::max(position, 0);
    };
    m_Anchor = std::clamp(state.m_Anchor, 0, limit);
    m_SelectionActive = m_CaretActive = false;
    if (state.m_Start == -1)
        return;
    const int32_t start = clamp(state.m_Start);
    if (state.m_End == -1) {
        m_CaretActive = true;
        m_CaretPosition = start;
        return;
    }
    const int32_t end = clamp(state.m_End);
    const int32_t m = std::min(start, end);
    // The same test as in ExtendSelection: clamping can bring both ends to one spot, and then a
    // caret takes the selection's place.
    if (start < end && ((end & 1) || end != m + 1)) {
        m_SelectionActive = true;
        m_SelectionStart = RoundUpToEven(m);
        m_SelectionEnd = RoundDownToOdd(end);
    } else {
        m_CaretActive = true;
        m_CaretPosition = m;
    }
}

// Selects the next stretch of neighbouring runs that carry the tag, searching forward without
// wrapping round. When none is found the caret and selection stay as they are.
bool KXRichText::SelectTag(uint32_t tagId) {
    int32_t runStart = 0;
    TextRun* run = nullptr;
    if (m_CaretActive) {
        run = FindRun(m_CaretPosition, runStart);
    } else {
        // Starting after the run that holds the selection's end lets repeated calls step from one
        // tagged stretch to the next.
        run = FindRun(m_SelectionEnd, runStart);
        if (run) {
            runStart += 2 * run->Length();
            run = run->m_Next;
        }
    }
    bool found = false;
    int32_t start = 0, end = 0;
    for (; run; runStart += 2 * run->Length(), run = run->m_Next) {
        IdSet ids;
        run->m_Style->GetTagIds(ids);
        const bool tagged = ids.Contains(tagId);
        if (!found) {
            // Empty runs cannot start a stretch, nor can the chain's last run, whose line end is
            // not selectable text.
            if (tagged && run->Length() > 0 && run->m_Next) {
                found = true;
                start = runStart;
                end = runStart + 2 * run->Length() - 1;
            }
            continue;
        }
        if (!tagged)
            break;
        // A tagged final line end stays outside the selection, so the end falls back to the
        // character before it.
        end = IsFinalRun(run) ? runStart - 1 : runStart + 2 * run->Length() - 1;
    }
    if (!found)
        return false;
    m_SelectionActive = true;
    m_CaretActive = false;
    m_SelectionStart = m_Anchor = start;
    m_SelectionEnd = end;
    return true;
}

// ---- Runs ----

KXRichText::TextRun* KXRichText::FindRun(int32_t position, int32_t& runStart) const {
    int64_t chars = 0;
    for (TextRun* run = m_Runs; run; run = run->m_Next) {
        // An empty run has no characters but still covers the one position lo, so a caret can
        // stand in it.
        const int64_t lo = 2 * chars, hi = std::max(lo, lo + 2 * run->Length() - 1);
        if (position >= lo && position <= hi) {
            TextRun* next = run->m_Next;
            // At the end of a run, an empty or final run that follows wins, so typed text takes
            // that run's style. For "ab" before the final "\n", position 3 gives the final run
            // with runStart 4: runStart can be one more than the position.
            if (position == hi && next && (next->m_Text.empty() || IsFinalRun(next))) {
                runStart = static_cast<int32_t>(2 * (chars + run->Length()));
                return next;
            }
            runStart = static_cast<int32_t>(lo);
            return run;
        }
        chars += run->Length();
    }
    return nullptr;
}

// Follows the same rules as FindRun but walks the laid-out lines, so the run returned carries
// coordinates and edges.
KXRichText::TextRun* KXRichText::FindLineRun(int32_t position, int32_t& runStart, TextLine*& line) {
    EnsureLayout();
    int64_t chars = 0;
    for (TextLine* l = m_Lines; l; l = l->m_Next) {
        for (TextRun* run = l->m_FirstRun; run; run = run->m_Next) {
            const int64_t lo = 2 * chars, hi = std::max(lo, lo + 2 * run->Length() - 1);
            if (position >= lo && position <= hi) {
                TextLine* nextLine = run->m_Next ? l : l->m_Next;
                TextRun* next = run->m_Next ? run->m_Next : (nextLine ? nextLine->m_FirstRun : nullptr);
                // Each line's chain ends in a null pointer, so a run is the text's last only if
                // its line is the last as well.
                const bool nextIsFinal = next && !next->m_Next && !nextLine->m_Next && next->m_Text == "\n";
                if (position == hi && next && (next->m_Text.empty() || nextIsFinal)) {
                    runStart = static_cast<int32_t>(2 * (chars + run->Length()));
                    line = nextLine;
                    return next;
                }
                runStart = static_cast<int32_t>(lo);
                line = l;
                return run;
            }
            chars += run->Length();
        }
    }
    return nullptr;
}

// Cuts the run before character index and links the remainder behind it. The index must not exceed
// the length. Both parts keep the old place and width, and the remainder has no edges, so laid-out
// runs need measuring again.
void KXRichText::SplitRun(TextRun* run, int32_t index) {
    auto* rest = new TextRun;
    rest->m_Text = run->m_Text.substr(static_cast<size_t>(index));
    rest->m_X = run->m_X;
    rest->m_Y = run->m_Y;
    rest->m_Width = run->m_Width;
    rest->m_Height = run->m_Height;
    rest->m_JustificationExtra = run->m_JustificationExtra;
    rest->m_Font = run->m_Font;
    rest->m_Style = run->m_Style;
    rest->m_Next = run->m_Next;
    run->m_Text.resize(static_cast<size_t>(index));
    if (run->m_Edges.size() > static_cast<size_t>(index))
        run->m_Edges.resize(static_cast<size_t>(index));
    run->m_Next = rest;
}

KXRichText::TextRun* KXRichText::PreviousRun(const TextRun* target) const {
    TextRun* before = nullptr;
    for (TextRun* run = m_Runs; run && run != target; run = run->m_Next)
        before = run;
    return before;
}

// Brings the chain from the given run on, or all of it for null, into the form other methods rely
// on: a line end only at a run's end, the final one alone, and neighbours of one style merged.
// After a split or merge the same run is examined again, since its new text or neighbour may need
// more work.
void KXRichText::NormalizeRuns(TextRun* first, bool splitAtTabs) {
    TextRun* run = first ? first : m_Runs;
    while (run) {
        const size_t lineEnd = run->m_Text.find('\n');
        if (lineEnd != std::string::npos && lineEnd + 1 < run->m_Text.size()) {
            SplitRun(run, static_cast<int32_t>(lineEnd + 1));
            continue;
        }
        if (splitAtTabs) {
            const size_t tab = run->m_Text.find('\t', 1);
            if (tab != std::string::npos) {
                SplitRun(run, static_cast<int32_t>(tab));
                continue;
            }
        }
        TextRun* next = run->m_Next;
        if (!next) {
            // The final line end stands alone.
            if (run->Length() > 1) {
                // Relies on the chain's last character being a line end: the merge test below then
                // keeps the piece split off here apart.
                SplitRun(run, run->Length() - 1);
                continue;
            }
            break;
        }
        const bool nextIsFinal = !next->m_Next && next->Length() == 1;
        // FindRun passes over an empty run to the final one behind it, so the final run must carry
        // the empty run's style for typed text to receive it.
        if (nextIsFinal && run->m_Text.empty())
            next->m_Style = run->m_Style;
        // A paragraph's runs share the paragraph attributes of its first run.
        if ((!run->EndsWithLineEnd() || run->m_Text.empty()) &&
            !run->m_Style->ParagraphAttributesEqual(*next->m_Style)) {
            // The run's paragraph attributes are laid over the next run's own style, which stays
            // as parent and so keeps its character attributes. Since the loop moves forward, the
            // first run's attributes spread to the paragraph's end.
            TextStyle layered(false);
            layered.AssignParagraphAttributes(*run->m_Style);
            layered.SetParent(next->m_Style);
            next->m_Style = SharedStyle(layered);
        }
        // Comparing pointers is enough, as SharedStyle gives equal styles one object. A run after
        // a line end, one that starts with a tab, and the final line end stay separate.
        if (run->m_Style == next->m_Style && !run->EndsWithLineEnd() && !next->StartsWithTab() &&
            !(nextIsFinal && next->m_Text == "\n")) {
            run->m_Text += next->m_Text;
            run->m_Next = next->m_Next;
            delete next;
            continue;
        }
        // Of two empty runs in a row the first stays, and with it its style.
        if (run->m_Text.empty() && next->m_Text.empty()) {
            run->m_Next = next->m_Next;
            delete next;
            continue;
        }
        run = next;
    }
}

// ---- Hit testing and the caret rectangle ----

int32_t KXRichText::HitTest(int32_t x, int32_t y, bool& inside, TextRun*& found) {
    EnsureLayout();
    // Widened to 64 bits so that adding the scroll offset cannot overflow.
    const int64_t px = int64_t(x) + m_ScrollX, py = int64_t(y) + m_ScrollY;
    TextLine* line = m_Lines;
    int64_t chars = 0;
    // Points above the text fall to the first line and points below it to the last.
    while (line->m_Next && int64_t(line->m_Y) + line->Height() <= py) {
        chars += CharsOfLine(line);
        line = line->m_Next;
    }
    TextRun* run = line->m_FirstRun;
    while (run->m_Next && run->m_Next->m_X <= px) {
        chars += run->Length();
        run = run->m_Next;
    }
    found = run;
    inside = px >= run->m_X && px < int64_t(run->m_X) + run->m_Width && py >= run->m_Y &&
             py < int64_t(run->m_Y) + run->m_Height;
    // The line end is left out, so a point to the right of a paragraph's text lands before its
    // line end and not on the next line.
    const int32_t n = run->EndsWithLineEnd() ? run->Length() - 1 : run->Length();
    const int64_t s = chars;
    if (n <= 0 || run->m_Edges.size() < static_cast<size_t>(n))
        return static_cast<int32_t>(2 * s);
    const std::vector<int32_t>& edges = run->m_Edges;
    // A character's midpoint decides between the spots beside it. With edges 10 and 18 from the
    // run's start, 4 gives 2*s, 12 gives 2*(s+1) and 15 gives 2*(s+2)-1, the spot after the second
    // character.
    if (px < run->m_X + edges[0] / 2)
        return static_cast<int32_t>(2 * s);
    for (int32_t i = 1; i < n; ++i)
        if (px < run->m_X + (int64_t(edges[static_cast<size_t>(i - 1)]) + edges[static_cast<size_t>(i)]) / 2)
            return static_cast<int32_t>(2 * (s + i));
    return static_cast<int32_t>(2 * (s + n) - 1);
}

int32_t KXRichText::PositionFromPoint(int32_t x, int32_t y) {
    bool inside = false;
    TextRun* run = nullptr;
    return HitTest(x, y, inside, run);
}

void KXRichText::GetCaretRect(RECT& rect, int32_t position) {
    int32_t runStart = 0;
    TextLine* line = nullptr;
    TextRun* run = FindLineRun(position, runStart, line);
    if (!run) {
        // A position outside the text yields the whole area in place of a caret.
        rect = RECT{0, 0, m_Width, m_Height};
        return;
    }
    int32_t x = 0;
    // Before a tab the caret stands where the preceding text ends or, at the start of a line, at
    // the indent; the tab run's own m_X is not used.
    if (position == runStart && run->StartsWithTab()) {
        if (run == line->m_FirstRun) {
            const bool startsParagraph = position == 0 || CharAt(position / 2 - 1) == '\n';
            if (startsParagraph)
                run->m_Style->GetFirstIndent(x);
            else
                run->m_Style->GetLeftIndent(x);
        } else {
            const TextRun* before = line->m_FirstRun;
            while (before->m_Next != run)
                before = before->m_Next;
            x = before->m_X + before->m_Width;
        }
    } else {
        // Rounds to the count of characters left of the caret: with runStart 4, positions 3 and 4
        // give 0, 5 and 6 give 1.
        x = run->m_X + run->EdgeBefore((position - runStart + 1) / 2);
    }
    rect = RECT{x - m_ScrollX, run->m_Y - m_ScrollY, x - m_ScrollX, run->m_Y + run->m_Height - m_ScrollY};
}

// Answers 0 for an index before or beyond the text, so callers may ask about a neighbour without
// checking the range.
char KXRichText::CharAt(int32_t index) const {
    for (const TextRun* run = m_Runs; run; run = run->m_Next) {
        if (index < run->Length())
            return index >= 0 ? run->m_Text[static_cast<size_t>(index)] : 0;
        index -= run->Length();
    }
    return 0;
}

// ---- Position moves ----

bool KXRichText::PreviousPosition(int32_t& position) const {
    if (position <= 0)
        return false;
    // Goes to the spot before the preceding character: 5 and 6 both become 4, and 1 becomes 0.
    position = position + (position & 1) - 2;
    return true;
}

bool KXRichText::NextPosition(int32_t& position) const {
    int32_t runStart = 0;
    const TextRun* run = FindRun(position, runStart);
    if (!run)
        return false;
    if (!run->m_Next) {
        // Just after the last character, the one step left is onto the final line end, which is
        // the same spot in even form.
        if (position == runStart - 1) {
            position = runStart;
            return true;
        }
        return false;
    }
    // Goes to the spot after the following character: 3 and 4 both become 5.
    int32_t next = position + (position & 1) + 1;
    // Just after a line end is the start of the next paragraph.
    if ((next & 1) && CharAt((next - 1) / 2) == '\n')
        ++next;
    position = next;
    return true;
}

bool KXRichText::LineUpPosition(int32_t& position) {
    int32_t runStart = 0;
    TextLine* line = nullptr;
    if (!FindLineRun(position, runStart, line) || line == m_Lines)
        return false;
    TextLine* above = m_Lines;
    while (above->m_Next != line)
        above = above->m_Next;
    RECT caret;
    GetCaretRect(caret, position);
    // Aims one pixel below the line's top, at the caret's horizontal place. The scroll offset is
    // taken off here because HitTest adds it again.
    position = PositionFromPoint(caret.left, above->m_Y - m_ScrollY + 1);
    return true;
}

bool KXRichText::LineDownPosition(int32_t& position) {
    int32_t runStart = 0;
    TextLine* line = nullptr;
    if (!FindLineRun(position, runStart, line) || !line->m_Next)
        return false;
    RECT caret;
    GetCaretRect(caret, position);
    position = PositionFromPoint(caret.left, line->m_Next->m_Y - m_ScrollY + 1);
    return true;
}

bool KXRichText::StartPosition(int32_t& position) const {
    position = 0;
    return true;
}

bool KXRichText::EndPosition(int32_t& position) const {
    position = 2 * GetLength();
    return true;
}

bool KXRichText::LineStartPosition(int32_t& position) {
    int32_t runStart = 0;
    TextLine* line = nullptr;
    if (!FindLineRun(position, runStart, line))
        return false;
    int32_t chars = 0;
    for (const TextLine* l = m_Lines; l != line; l = l->m_Next)
        chars += CharsOfLine(l);
    position = 2 * chars;
    return true;
}

bool KXRichText::LineEndPosition(int32_t& position) {
    int32_t runStart = 0;
    TextLine* line = nullptr;
    const TextRun* run = FindLineRun(position, runStart, line);
    if (!run)
        return false;
    int32_t end = runStart;
    // A line "ab\n" starting at 0 gives 5 and then 4, before the line end; a wrapped line "ab"
    // gives 4 and then 3, after the b.
    for (; run; run = run->m_Next)
        end += 2 * run->Length() - (run->EndsWithLineEnd() ? 1 : 0);
    position = end - 1;
    return true;
}

// ---- Editing ----

void KXRichText::InsertText(const char* text, int32_t length) {
    if (!text)
        return;
    // A zero byte ends the text, whatever the length says.
    const int32_t n =
        static_cast<int32_t>(length < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(length)));
    // Empty text does nothing at a caret but deletes a selection, which is how DeleteForward uses
    // this method.
    if (m_CaretActive) {
        if (n > 0)
            InsertAtCaret(text, n);
    } else if (m_SelectionActive) {
        ReplaceSelection(text, n);
    }
}

void KXRichText::InsertAtCaret(const char* text, int32_t length) {
    int32_t runStart = 0;
    TextRun* run = FindRun(m_CaretPosition, runStart);
    if (!run)
        return;
    // FindRun may answer a run that starts one position after the caret; the rounding then gives
    // index 0.
    const int32_t index = std::min((m_CaretPosition - runStart + 1) / 2, run->Length());
    run->m_Text.insert(static_cast<size_t>(index), text, static_cast<size_t>(length));
    NormalizeRuns(nullptr, false);
    const int32_t old = m_CaretPosition;
    // Inserting two characters at 3 gives 3 + 1 + 4 - 1 = 7, the spot after the second of them.
    // After a line end the caret moves on to the start of the next paragraph.
    int32_t caret = old + (old & 1) + 2 * length - 1;
    if (text[length - 1] == '\n')
        ++caret;
    m_CaretPosition = m_Anchor = caret;
    RelayoutRange(old, RoundUpToEven(caret));
}

void KXRichText::ReplaceSelection(const char* text, int32_t length) {
    const int32_t start = m_SelectionStart, end = m_SelectionEnd;
    int32_t runStart = 0;
    TextRun* run = FindRun(start, runStart);
    if (!run)
        return;
    const int32_t index = (start - runStart) / 2;
    TextRun* before = nullptr;
    // Splitting puts the selection's start on a run boundary, so the loop below removes text only
    // from the front of runs.
    if (index > 0) {
        SplitRun(run, index);
        before = run;
        run = run->m_Next;
    } else {
        before = PreviousRun(run);
    }
    const TextStyle* selectedStyle = run->m_Style;
    TextRun** link = before ? &before->m_Next : &m_Runs;
    // A selection from 4 to 7 covers (7 - 4 + 1) / 2 = 2 characters.
    int64_t remaining = (int64_t(end) - start + 1) / 2;
    bool joined = false;
    // The final line end always stays.
    for (TextRun* q = *link; remaining > 0 && q && q->m_Next; q = *link) {
        if (q->Length() <= remaining) {
            remaining -= q->Length();
            joined = joined || q->m_Text.find('\n') != std::string::npos;
            *link = q->m_Next;
            delete q;
        } else {
            const size_t cut = static_cast<size_t>(remaining);
            // Only a line end among the removed characters joins paragraphs; npos is larger than
            // any cut, so a run without one does not count.
            joined = joined || q->m_Text.find('\n') < cut;
            q->m_Text.erase(0, cut);
            q->m_Edges.clear();
            remaining = 0;
        }
    }
    TextRun* target = before;
    if (index == 0) {
        // At a run's start the new text keeps the style of the text it replaces.
        target = new TextRun;
        target->m_Style = selectedStyle;
        target->m_Next = *link;
        *link = target;
    }
    target->m_Text.append(text, static_cast<size_t>(length));
    if (length > 0) {
        // The new text is left selected. This state must be set before JoinParagraphAttributes,
        // which saves it, works through the caret and applies its style to it.
        m_SelectionActive = true;
        m_CaretActive = false;
        m_SelectionStart = m_Anchor = start;
        m_SelectionEnd = start + 2 * length - 1;
    } else {
        m_SelectionActive = false;
        m_CaretActive = true;
        m_CaretPosition = m_Anchor = start;
    }
    if (joined)
        JoinParagraphAttributes(start);
    NormalizeRuns(nullptr, false);
    RelayoutRange(start, length > 0 ? m_SelectionEnd + 1 : start);
}

// Takes a position but answers character indexes, with end exclusive. In "ab\ncd\n" position 5
// gives 0 to 3 and position 6 gives 3 to 6. Returns false when no line end follows the position;
// end is then the character count.
bool KXRichText::ParagraphOfPosition(int32_t position, int32_t& start, int32_t& end) const {
    int64_t chars = 0;
    start = 0;
    end = -1;
    for (const TextRun* run = m_Runs; run; run = run->m_Next) {
        chars += run->Length();
        if (!run->EndsWithLineEnd())
            continue;
        if (2 * chars <= position) {
            start = static_cast<int32_t>(chars);
        } else {
            end = static_cast<int32_t>(chars);
            return true;
        }
    }
    end = static_cast<int32_t>(chars);
    return false;
}

void KXRichText::JoinParagraphAttributes(int32_t position) {
    // The joined paragraph takes the paragraph attributes of its first part.
    int32_t start = 0, end = 0;
    ParagraphOfPosition(position, start, end);
    SelectionState saved;
    SaveSelection(saved);
    // GetSelectionStyle reads at the caret, so the caret visits the paragraph's first run for a
    // moment.
    SetCaret(2 * start);
    TextStyle style(false);
    GetSelectionStyle(style);
    RestoreSelection(saved);
    // Without this the first run's character attributes would spread over the whole joined
    // paragraph.
    style.ClearCharacterAttributes();
    const bool incremental = m_IncrementalRelayout;
    m_IncrementalRelayout = false;
    ApplyParagraphStyle(style);
    m_IncrementalRelayout = incremental;
}

void KXRichText::DeleteForward() {
    if (m_CaretActive) {
        // The anchor may still be elsewhere after MoveCaret; from there ExtendSelection would
        // cover more than one character.
        m_Anchor = m_CaretPosition;
        int32_t next = m_CaretPosition;
        if (!NextPosition(next) || !ExtendSelection(next))
            return;
    }
    // At the text's end ExtendSelection leaves a caret, and nothing is deleted.
    if (m_SelectionActive)
        InsertText("", 0);
}

void KXRichText::ApplyParagraphStyle(const TextStyle& style) {
    if (!m_CaretActive && !m_SelectionActive)
        return;
    // Covers every paragraph the selection touches, even in part: first comes from the selection's
    // start and last from its end.
    int32_t first = 0, last = 0, unused = 0;
    ParagraphOfPosition(m_CaretActive ? m_CaretPosition : m_SelectionStart, first, unused);
    ParagraphOfPosition(m_CaretActive ? m_CaretPosition : m_SelectionEnd, unused, last);
    int64_t chars = 0;
    for (TextRun* run = m_Runs; run; chars += run->Length(), run = run->m_Next) {
        if (chars < first || chars >= last)
            continue;
        // The given style's own fields go on top of each run's style, so attributes it does not
        // set still come from the run.
        TextStyle layered(false);
        layered.CopyOwnFields(style);
        layered.SetParent(run->m_Style);
        run->m_Style = SharedStyle(layered);
    }
    NormalizeRuns(nullptr, false);
    RelayoutRange(2 * first, 2 * last - 1);
}

void KXRichText::GetSelectionStyle(TextStyle& style) {
    if (!m_CaretActive && !m_SelectionActive)
        return;
    int32_t runStart = 0;
    const TextRun* first = FindRun(m_CaretActive ? m_CaretPosition : m_SelectionStart, runStart);
    const TextRun* last = m_CaretActive ? first : FindRun(m_SelectionEnd, runStart);
    if (!first || !last)
        return;
    style.Assign(*first->m_Style);
    for (const TextRun* run = first; run != last && run->m_Next;) {
        run = run->m_Next;
        // Leaves what the selected runs have in common; for a caret the style of its single run is
        // taken whole.
        style.Intersect(*run->m_Style);
    }
    // The root's name is read before the parent is cut off, as the lookup may need the chain. The
    // result then stands alone, without pointing into the engine's styles.
    const KXString root = style.GetRootName();
    style.SetName(root.GetBuffer() ? root.GetBuffer() : "");
    style.SetParent(nullptr);
}
