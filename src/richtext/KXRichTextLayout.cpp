/*
 * Turns a chain of styled text runs into positioned lines and paints them. Layout copies the
 * model's runs and gives them fonts; BuildLines then has BreakLine cut off one line at a time and
 * AlignLine place it, and AlignVertically moves the finished lines. RelayoutRange does the same
 * for the touched paragraphs only and splices the result between the old lines, with Layout as its
 * fallback. ApplyTagEffects comes last and changes fonts without breaking lines again. Measuring
 * shares m_Measure and m_MeasureFont, so it runs under a KXMeasureGuard or the swap that Draw
 * makes. Caret and selection positions count two per character, so 2 * n stands before character
 * n.
 */
#include "richtext/KXRichText.h"

#include "render/QRVClipSaver.h"
#include "render/QRVGraphicsContext.h"

#include <algorithm>
#include <cstring>

namespace {

// The available width passed when a caller wants a run's whole size and discards the returned fit.
constexpr int32_t kMeasureAll = 30000;
// Indents, tab positions and exact line spacing stay within this many pixels; coordinates within kMaxY.
constexpr int64_t kMaxIndent = 1000000;
// At 2^30 a coordinate can still have an indent of up to kMaxIndent added to it without leaving 32
// bits.
constexpr int64_t kMaxCoordinate = int64_t(1) << 30;
constexpr int32_t kMaxEm = 2048;

// Callers do their sums in 64 bits and narrow here, so a huge indent or height saturates instead
// of wrapping. The limit itself must fit in 32 bits.
int32_t Clamped(int64_t value, int64_t limit) {
    return static_cast<int32_t>(std::clamp(value, -limit, limit));
}

// The blanks that justification widens: a chain's final blank is not one of them.
int32_t AlignmentOf(const KXRichText::TextRun* run) {
    // As used below, 1 sets a line flush right, 2 centres it and 3 widens its blanks; other values
    // leave the runs where BreakLine put them.
    int32_t alignment = 0;
    run->m_Style->GetAlignment(alignment);
    return alignment;
}

// The run's ascent with sub- and superscript moving it from the baseline.
int32_t RunAscent(const KXRichText::TextRun* run, int32_t& descent) {
    // What leaves the ascent goes to the descent and the reverse, so their sum is unchanged. With
    // height 20, ascent 16 and descent 4, a subscript gives 10 and 10, a superscript 30 and -10.
    // AlignLine subtracts the ascent from the line's, which is what lowers or raises the run.
    const TEXTMETRICA& tm = run->m_Font->m_Metrics;
    int32_t ascent = tm.tmAscent;
    descent = tm.tmDescent;
    int32_t flag = 0;
    if (run->m_Style->GetSubscript(flag) && flag) {
        ascent -= tm.tmHeight * 30 / 100;
        descent += tm.tmHeight * 30 / 100;
    }
    if (run->m_Style->GetSuperscript(flag) && flag) {
        ascent += tm.tmHeight * 70 / 100;
        descent -= tm.tmHeight * 70 / 100;
    }
    return ascent;
}

} // namespace

// ---- Fonts of runs ----

void KXRichText::CreateRunFonts(TextRun* run, bool allFollowing, const TextStyle* style) {
    for (TextRun* r = run; r; r = allFollowing ? r->m_Next : nullptr) {
        // Without an explicit style a run keeps the font it has. A given style always replaces it,
        // which ApplyTagEffects relies on.
        if (r->m_Font && !style)
            continue;
        const TextStyle& s = style ? *style : *r->m_Style;
        int32_t bold = 0, italic = 0, underline = 0, subscript = 0, superscript = 0, size = 12;
        KXString face;
        s.GetBold(bold);
        s.GetItalic(italic);
        s.GetUnderline(underline);
        s.GetSubscript(subscript);
        s.GetSuperscript(superscript);
        s.GetFace(face);
        s.GetSize(size);
        // Sub- and superscript shrink to six tenths, truncated: size 12 becomes 7. RunAscent then
        // shifts by the metrics of this smaller font.
        if (subscript || superscript)
            size = static_cast<int32_t>(int64_t(size) * 6 / 10);
        LOGFONTA font;
        // MulDiv's rounding, in 64 bits, and the em kept within what a device can realise.
        const int64_t scaled = int64_t(size) * m_LogPixelsY;
        // Half the divisor is added away from zero before dividing: size 11 at 96 pixels per inch
        // gives (1056 + 36) / 72 = 15, where plain truncation would give 14.
        const int64_t em = (scaled >= 0 ? scaled + 36 : scaled - 36) / 72;
        // A negative lfHeight asks for that em height; a positive one would mean the height of the
        // whole character cell.
        font.lfHeight = -Clamped(em, kMaxEm);
        font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        font.lfItalic = italic ? 1 : 0;
        font.lfUnderline = underline ? 1 : 0;
        // The string functions below need a real pointer, so a face without a buffer becomes an
        // empty name.
        const char* name = face.GetBuffer() ? face.GetBuffer() : "";
        // Marlett is a symbol font, and asking for it with the ANSI character set could make the
        // font mapper choose another face.
        font.lfCharSet = std::strcmp(name, "Marlett") == 0 ? DEFAULT_CHARSET : ANSI_CHARSET;
        font.lfOutPrecision = OUT_TT_ONLY_PRECIS;
        // A longer face name is cut to what the logical font holds.
        std::strncpy(font.lfFaceName, name, LF_FACESIZE - 1);
        r->m_Font = FindOrCreateFont(font);
    }
}

// ---- Measuring ----

int32_t KXRichText::JustifiedBlanksOf(const TextRun* run) {
    // The answer depends on m_Next: "a b " has two blanks inside a chain but only one as its last
    // run. It is therefore right for a line only after BreakLine has cut the line off.
    const int32_t blanks = static_cast<int32_t>(std::count(run->m_Text.begin(), run->m_Text.end(), ' '));
    return (!run->m_Next && run->EndsWithBlank()) ? blanks - 1 : blanks;
}

// Both MeasureRun and DrawRunText come through here, so text is drawn with the same spacing its
// edges were measured with. The extra is the run's total, which the context spreads over the given
// number of blanks.
void KXRichText::SetRunJustification(QRVGraphicsContext& context, const TextRun* run) {
    const int32_t blanks = run->m_JustificationExtra > 0 ? JustifiedBlanksOf(run) : 0;
    if (blanks > 0)
        context.SetTextJustification(run->m_JustificationExtra, blanks);
    else
        context.SetTextJustification(0, 0);
}

// Returns how many characters fit in availableWidth, counting a leading tab, and stores the run's
// size and edges. m_Edges[i] is the right edge of character i relative to the run's m_X, which is
// why m_X can change later without a new measure.
int32_t KXRichText::MeasureRun(TextRun* run, int32_t availableWidth) {
    KXMeasureGuard measuring(*this);
    run->m_Edges.clear();
    SelectMeasureFont(run->m_Font->GetFont());
    const TEXTMETRICA& tm = run->m_Font->m_Metrics;
    const int32_t length = run->Length();
    if (length == 0) {
        run->m_Width = 0;
        run->m_Height = tm.tmHeight;
        return 0;
    }
    // One edge per character, starting at 0; a leading tab keeps that 0 because the measuring
    // below skips it.
    run->m_Edges.assign(static_cast<size_t>(length), 0);
    SetRunJustification(*m_Measure, run);
    // A tab has no width of its own: PlaceTab expresses it by moving the run's m_X to the stop.
    const int32_t skip = run->StartsWithTab() ? 1 : 0;
    if (skip && length == 1) {
        run->m_Width = 0;
        run->m_Height = tm.tmHeight;
        return 1;
    }
    int fit = 0;
    const SIZE size = m_Measure->GetTextExtentEx(run->m_Text.data() + skip, length - skip, availableWidth,
                                                 &fit, run->m_Edges.data() + skip);
    run->m_Width = size.cx;
    run->m_Height = size.cy;
    const int32_t last = length - 1;
    const char c = run->m_Text[static_cast<size_t>(last)];
    if (c == '\n' || (!run->m_Next && c == ' ')) {
        // A line end, and a chain's final blank, take no width.
        if (length == 1) {
            run->m_Edges[0] = 0;
            run->m_Width = 0;
        } else {
            // The last character shares its predecessor's right edge. For a tab followed by a line
            // end both edges are 0, and so is the width.
            run->m_Edges[static_cast<size_t>(last)] = run->m_Edges[static_cast<size_t>(last - 1)];
            run->m_Width = run->m_Edges[static_cast<size_t>(last)];
        }
        // If only that zero-width character failed to fit, it is counted after all: "abc " with
        // room for just "abc" goes from 3 to 4, so a final blank alone never forces a break.
        if (fit == length - skip - 1)
            ++fit;
    }
    // The tab is added back so that callers can compare the result with Length().
    return fit + skip;
}

// ---- Tabs ----

bool KXRichText::FindTabStop(int32_t x, const TabStopList& stops, int32_t& kind, int32_t& position) const {
    if (stops.GetCount() > 0) {
        // The first stop in list order that lies strictly beyond x is taken, so the list must
        // ascend for this to be the nearest one.
        for (int32_t i = 0; i < stops.GetCount(); ++i) {
            int32_t at = 0;
            stops.GetAt(i, kind, at);
            at = Clamped(at, kMaxIndent);
            if (at > x) {
                position = at;
                return true;
            }
        }
        // By now kind holds the last stop examined, so it means nothing when the result is false;
        // PlaceTab resets it.
        return false;
    }
    const int64_t width = m_DefaultTabWidth;
    kind = TabStopList::kLeft;
    // The next multiple strictly right of x: with a width of 48, x = 50 gives 48 * (98 / 48) = 96,
    // and x = 48 also gives 96. The default width must not be 0.
    position = static_cast<int32_t>(width * ((x + width) / width));
    return true;
}

// Gives the width of the text that a stop has to align: from the tab up to the next tab run, the
// line end or the end of the chain. At a decimal stop it ends with the first point.
int32_t KXRichText::MeasureTabSegment(TextRun* tabRun, int32_t kind) {
    int64_t total = 0;
    for (TextRun* run = tabRun; run; run = run->m_Next) {
        if (run != tabRun && run->StartsWithTab())
            break;
        // These sizes are provisional for the runs after the tab, since BreakLine measures each
        // one again with the room really left.
        MeasureRun(run, kMeasureAll);
        if (kind == TabStopList::kDecimal) {
            const size_t point = run->m_Text.find('.');
            // The edge after the point is used, so the point itself sits just left of the stop. If
            // "12.5" has digits and point 8 wide, the result is 24.
            if (point != std::string::npos)
                return Clamped(total + run->m_Edges[point], kMaxCoordinate);
        }
        total += run->m_Width;
        if (run->EndsWithLineEnd())
            break;
    }
    return Clamped(total, kMaxCoordinate);
}

// Sets the run's m_X so that the text after the tab lines up with its stop. It must run before
// BreakLine measures the run, because the room left is counted from m_X.
void KXRichText::PlaceTab(TextRun* run, int64_t x, int64_t x0, int64_t width, TextRun*& searchStart) {
    const int32_t alignment = AlignmentOf(run);
    if (alignment == 1 || alignment == 2) {
        // Right-aligned and centred paragraphs have no tab stops: the tab is a blank.
        run->m_Text[0] = ' ';
        run->m_X = static_cast<int32_t>(x);
        return;
    }
    // BreakLine looks for earlier blanks from this run on, so text in front of the tab is no
    // longer a place to break.
    searchStart = run;
    TabStopList stops;
    run->m_Style->GetTabStops(stops);
    int32_t kind = TabStopList::kLeft, position = 0;
    // With no stop left, or one beyond the right edge, the tab takes no room and the text goes on
    // at x.
    if (!FindTabStop(static_cast<int32_t>(x), stops, kind, position) || position > x0 + width) {
        kind = TabStopList::kLeft;
        position = static_cast<int32_t>(x);
    }
    // With x = 100, a stop at 200 and a segment of 60, a right or decimal stop places the text at
    // 140 and a centred one at 170. The lower bound x keeps a long segment from sliding back over
    // the text before it.
    int64_t placed = position;
    if (kind != TabStopList::kLeft) {
        const int64_t segment = MeasureTabSegment(run, kind);
        placed =
            std::max<int64_t>(x, kind == TabStopList::kCentre ? position - segment / 2 : position - segment);
    }
    run->m_X = static_cast<int32_t>(placed);
}

// ---- Breaking ----

KXRichText::TextRun* KXRichText::BreakLine(TextRun* first, int32_t x0, int32_t width, TextLine*& line) {
    const int64_t right = int64_t(x0) + width;
    int64_t x = x0;
    TextRun* searchStart = first;
    TextRun* before = nullptr; // the run before r in the line
    TextRun* last = nullptr;   // the line's last run, once known
    TextRun* overflow = nullptr;
    int32_t fit = 0;
    TextRun* r = first;
    for (; r; before = r, r = r->m_Next) {
        // An empty run only gets a position: it cannot overflow, and it does not count as text
        // when a break inside a word is considered.
        if (r->m_Text.empty()) {
            r->m_X = static_cast<int32_t>(x);
            continue;
        }
        if (r->StartsWithTab())
            PlaceTab(r, x, x0, width, searchStart);
        else
            r->m_X = static_cast<int32_t>(x);
        // This can be negative when indents exceed the layout width or a tab has moved the run;
        // only exactly 0 gets the special case below.
        const int64_t left = right - r->m_X;
        fit = MeasureRun(r, Clamped(left, kMaxCoordinate));
        if (fit < r->Length()) {
            if (left != 0) {
                overflow = r;
                break;
            }
            last = r; // nothing left at all: the run ends the line whole
            break;
        }
        if (r->EndsWithLineEnd()) {
            last = r;
            break;
        }
        x = int64_t(r->m_X) + r->m_Width;
        // The line is exactly full. A line end waiting at the start of the next run is drawn in
        // here, or it would open an empty line of its own.
        if (x == right) {
            TextRun* next = r->m_Next;
            if (next && !next->m_Text.empty() && next->m_Text[0] == '\n') {
                next->m_X = static_cast<int32_t>(x);
                last = next;
            } else {
                last = r;
            }
            break;
        }
    }
    // The chain ran out before the line was full, so the last run visited closes it.
    if (!r && !last)
        last = before;
    if (overflow) {
        TextRun* breakRun = nullptr;
        int32_t breakAfter = 0;
        // A blank in the run itself, from the first character that does not fit.
        for (int32_t i = std::min(fit, overflow->Length() - 1); i >= 0 && !breakRun; --i) {
            // The search starts one past the fitting text because a blank may hang over the
            // margin: "hello world" with five characters fitting breaks at index 5, leaving "hello
            // " on this line.
            if (overflow->m_Text[static_cast<size_t>(i)] == ' ') {
                breakRun = overflow;
                breakAfter = i;
            }
        }
        // Else the last blank of the runs since the line's last tab.
        const bool inOverflowRun = breakRun != nullptr;
        for (TextRun* q = searchStart; !inOverflowRun && q != overflow; q = q->m_Next) {
            // The walk goes forward and overwrites earlier finds, so the latest blank before the
            // overflowing run wins.
            const size_t blank = q->m_Text.rfind(' ');
            if (blank != std::string::npos && (!q->StartsWithTab() || blank > 0)) {
                breakRun = q;
                breakAfter = static_cast<int32_t>(blank);
            }
        }
        if (!breakRun) {
            // Inside the word; every line holds at least one character.
            bool textBefore = false;
            for (TextRun* q = first; q != overflow; q = q->m_Next)
                textBefore = textBefore || !q->m_Text.empty();
            // Some of the word fits, so it is cut after the last fitting character.
            if (fit > 0) {
                breakRun = overflow;
                breakAfter = fit - 1;
            } else if (textBefore) {
                // Nothing of the run fits but the line already has text, so the whole run moves to
                // the next line. breakRun stays null and no run is split.
                last = before;
            } else {
                // Taking one character even when none fits ensures that each call consumes text;
                // otherwise BuildLines would loop forever in a narrow layout.
                breakRun = overflow;
                breakAfter = 0;
            }
        }
        if (breakRun) {
            // A break after the run's final character needs no split, which would only leave an
            // empty run behind.
            if (breakAfter + 1 < breakRun->Length()) {
                SplitRun(breakRun, breakAfter + 1);
                breakRun->m_Width = breakRun->m_Edges[static_cast<size_t>(breakAfter)];
            }
            last = breakRun;
        }
    }
    // Cutting the link makes this run the last of its chain. That is what gives its final blank no
    // width and no share of justification in AlignLine.
    TextRun* rest = last->m_Next;
    last->m_Next = nullptr;
    line = new TextLine;
    line->m_FirstRun = first;
    return rest;
}

// ---- Aligning ----

void KXRichText::AlignLine(TextLine* line, int32_t x0, int32_t width) {
    TextRun* last = nullptr;
    // Measured again because BreakLine has since split runs and cut the chain, which changes
    // widths and the treatment of the final blank.
    for (TextRun* run = line->m_FirstRun; run; run = run->m_Next) {
        MeasureRun(run, kMeasureAll);
        last = run;
    }
    if (last->Length() == 1)
        last->m_Height = last->m_Font->m_Metrics.tmHeight;
    const bool endsParagraph = last->EndsWithLineEnd();
    int64_t total = 0;
    int32_t blanks = 0;
    // Starting from 0 means a superscript's negative descent cannot make the line smaller.
    line->m_Ascent = line->m_Descent = 0;
    for (TextRun* run = line->m_FirstRun; run; run = run->m_Next) {
        int32_t descent = 0;
        const int32_t ascent = RunAscent(run, descent);
        line->m_Ascent = std::max(line->m_Ascent, ascent);
        line->m_Descent = std::max(line->m_Descent, descent);
        total += run->m_Width;
        blanks += JustifiedBlanksOf(run);
    }
    const int32_t alignment = AlignmentOf(line->m_FirstRun);
    int64_t cx = 0;
    if (alignment == 1 || alignment == 2) {
        // With x0 = 10, width 100 and runs totalling 60, flush right starts at 50 and centred at
        // 30. An overfull line gives a negative difference and starts left of x0.
        cx = alignment == 1 ? x0 + width - total : x0 + (width - total) / 2;
        for (TextRun* run = line->m_FirstRun; run; run = run->m_Next) {
            run->m_X = Clamped(cx, kMaxCoordinate);
            cx += run->m_Width;
        }
    } else if (alignment == 3 && !endsParagraph) {
        // A line closed by a line end is not stretched, and an overfull one gets nothing rather
        // than being squeezed.
        int64_t spare = std::max<int64_t>(0, width - total);
        m_Measure->SetTextJustification(0, 0);
        cx = line->m_FirstRun->m_X;
        for (TextRun* run = line->m_FirstRun; run; run = run->m_Next) {
            const int32_t own = JustifiedBlanksOf(run);
            // Each run takes its rounded part of what remains, and both totals shrink after it, so
            // no pixel is lost. For 10 pixels over three runs with one blank each the shares are
            // 3, 4 and 3.
            const int64_t share = blanks > 0 ? (spare * own + blanks / 2) / blanks : 0;
            run->m_JustificationExtra = Clamped(run->m_JustificationExtra + share, kMaxCoordinate);
            run->m_X = Clamped(cx, kMaxCoordinate);
            // The run advances by what it measures with its share: a measure that sets its own extra
            // (doubled blanks) replaces the share.
            MeasureRun(run, kMeasureAll);
            cx += run->m_Width;
            spare -= share;
            blanks -= own;
        }
    }
    // Puts all runs on one baseline: in a line of ascent 30, a run of ascent 16 starts 14 below
    // the line's top.
    for (TextRun* run = line->m_FirstRun; run; run = run->m_Next) {
        int32_t descent = 0;
        run->m_Y = line->m_Y + line->m_Ascent - RunAscent(run, descent);
    }
}

// Positive spacing is in 1024ths of the line's height, so 1536 on a height of 20 advances 30.
// Negative spacing is an exact distance in pixels: -25 advances 25 whatever the height. The line's
// first run decides.
int32_t KXRichText::LineAdvance(const TextLine* line) const {
    int32_t spacing = 1024;
    line->m_FirstRun->m_Style->GetLineSpacing(spacing);
    if (spacing > 0)
        return Clamped(int64_t(line->Height()) * spacing / 1024, kMaxIndent);
    return Clamped(-int64_t(spacing), kMaxIndent);
}

// Consumes the chain and links each new line in front of whatever *insertAt points to. On return
// insertAt is the link after the last new line and y is the top for the line that follows. The
// runs need their fonts beforehand.
void KXRichText::BuildLines(TextLine**& insertAt, TextRun* first, int32_t& y, bool startsParagraph) {
    while (first) {
        const TextStyle& style = *first->m_Style;
        int32_t indent = 0, rightIndent = 0, bullet = 0;
        if (startsParagraph)
            style.GetFirstIndent(indent);
        else
            style.GetLeftIndent(indent);
        int64_t x0 = Clamped(indent, kMaxIndent);
        // Room for the bullet is kept on every line of the paragraph, so wrapped lines stay under
        // the text. DrawBullet computes the same size and draws to the left of the first run.
        if (style.GetBullet(bullet) && bullet)
            x0 += first->m_Font->m_Metrics.tmAscent + first->m_Font->m_Metrics.tmDescent;
        style.GetRightIndent(rightIndent);
        // Large indents can make this zero or negative; the loop still ends because BreakLine
        // takes some text each time.
        const int32_t width =
            Clamped(int64_t(m_LayoutWidth) - Clamped(rightIndent, kMaxIndent) - x0, kMaxCoordinate);
        TextLine* line = nullptr;
        TextRun* rest = BreakLine(first, static_cast<int32_t>(x0), width, line);
        line->m_Y = y;
        AlignLine(line, static_cast<int32_t>(x0), width);
        TextRun* last = line->m_FirstRun;
        while (last->m_Next)
            last = last->m_Next;
        // Decides which indent the next line gets: the first-line one after a line end, the left
        // one after a wrap.
        startsParagraph = last->EndsWithLineEnd();
        y = Clamped(int64_t(y) + LineAdvance(line), kMaxCoordinate);
        line->m_Next = *insertAt;
        *insertAt = line;
        // Moving on to the new line's own link keeps the lines in order and leaves the older lines
        // attached behind them.
        insertAt = &line->m_Next;
        first = rest;
    }
}

// Runs hold their own vertical position rather than an offset within the line, so they must move
// along with it.
void KXRichText::ShiftLine(TextLine* line, int32_t dy) {
    line->m_Y = Clamped(int64_t(line->m_Y) + dy, kMaxCoordinate);
    for (TextRun* run = line->m_FirstRun; run; run = run->m_Next)
        run->m_Y = Clamped(int64_t(run->m_Y) + dy, kMaxCoordinate);
}

// 1 aligns to the bottom, 2 centres, 3 spreads the lines over m_Height, and 0 leaves them alone.
// RelayoutRange calls this again on lines that were shifted before, so shifts are worked out from
// the current positions.
void KXRichText::AlignVertically(TextLine* first) {
    if (!first || m_VerticalAlignment == 0)
        return;
    TextLine* last = first;
    int32_t count = 1;
    int64_t heights = first->Height();
    for (; last->m_Next; last = last->m_Next) {
        ++count;
        heights += last->m_Next->Height();
    }
    const int64_t bottom = int64_t(last->m_Y) + last->Height();
    int64_t shift = 0;
    switch (m_VerticalAlignment) {
    case 1:
        shift = m_Height - bottom;
        break;
    case 2:
        // Subtracting the first line's top makes a repeat harmless. In a height of 100, lines from
        // 0 to 60 move by 20; lines already from 20 to 80 give (100 - 80 - 20) / 2 = 0.
        shift = (m_Height - bottom - first->m_Y) / 2;
        break;
    case 3: {
        int64_t spare = m_Height - heights;
        int64_t gaps = count - 1;
        int64_t y = 0;
        for (TextLine* line = first; line; line = line->m_Next) {
            ShiftLine(line, Clamped(y - line->m_Y, kMaxCoordinate));
            // The remainder is divided anew at each gap, so rounding does not add up: 10 pixels
            // over three gaps become 3, 3 and 4.
            const int64_t gap = gaps > 0 ? spare / gaps : 0;
            y += line->Height() + gap;
            spare -= gap;
            gaps = std::max<int64_t>(0, gaps - 1);
        }
        return;
    }
    default:
        return;
    }
    for (TextLine* line = first; line; line = line->m_Next)
        ShiftLine(line, Clamped(shift, kMaxCoordinate));
}

// ---- Full and partial layout ----

void KXRichText::FreeLines() {
    FreeLineChain(m_Lines);
    m_Lines = nullptr;
}

void KXRichText::EnsureLayout() {
    if (!m_LayoutValid)
        Layout();
}

void KXRichText::Layout() {
    KXMeasureGuard measuring(*this);
    FreeLines();
    TextRun* copy = nullptr;
    // Lines are built from a copy because breaking splits runs and PlaceTab may turn a tab into a
    // blank, and neither may reach m_Runs.
    CopyRuns(m_Runs, copy, nullptr);
    CreateRunFonts(copy, true);
    int32_t y = 0;
    TextLine** at = &m_Lines;
    BuildLines(at, copy, y, true);
    AlignVertically(m_Lines);
    // Must be set before the next call: ApplyTagEffects starts a full Layout when the layout is
    // invalid, and the two would recurse without end.
    m_LayoutValid = true;
    ApplyTagEffects();
}

// Expects m_Runs to hold the new text while m_Lines still shows the old one. The range is in
// doubled positions of the new text. Without a valid layout there is nothing to update, as the
// next EnsureLayout builds everything.
void KXRichText::RelayoutRange(int32_t from, int32_t to) {
    if (!m_LayoutValid)
        return;
    if (!m_IncrementalRelayout) {
        m_LayoutValid = false;
        return;
    }
    KXMeasureGuard measuring(*this);
    // The paragraphs of the model that hold the range.
    TextRun* startRun = m_Runs;
    TextRun* endRun = nullptr;
    int64_t startChars = 0, endChars = -1, chars = 0;
    for (TextRun* run = m_Runs; run; run = run->m_Next) {
        chars += run->Length();
        if (!run->EndsWithLineEnd())
            continue;
        // With paragraphs of 3 characters each, from = 6 starts at the second one, since 2 * 3 <=
        // 6, while from = 5 still starts at the first.
        if (2 * chars <= from) {
            startRun = run->m_Next;
            startChars = chars;
        } else if (endChars < 0 && 2 * chars > to) {
            endRun = run->m_Next;
            endChars = chars;
        }
    }
    // No line end lies beyond the range, so the rebuilt part reaches to the end of the text and
    // endRun stays null.
    if (endChars < 0)
        endChars = chars;
    // The text after the range is the same in old and new, so counting from the end finds its
    // first line among the old ones. With 10 characters behind the range and 20 in the old text,
    // that line starts at 10.
    const int64_t fromEnd = chars - endChars;
    // The old lines that start there, counted from the start and from the end of the old text.
    int64_t oldTotal = 0;
    for (TextLine* line = m_Lines; line; line = line->m_Next)
        for (TextRun* run = line->m_FirstRun; run; run = run->m_Next)
            oldTotal += run->Length();
    TextLine** gap = nullptr;
    TextLine* after = nullptr;
    int64_t lineStart = 0;
    for (TextLine** link = &m_Lines; *link; link = &(*link)->m_Next) {
        if (!gap && lineStart == startChars)
            gap = link;
        else if (gap && fromEnd > 0 && lineStart == oldTotal - fromEnd) {
            after = *link;
            break;
        }
        for (TextRun* run = (*link)->m_FirstRun; run; run = run->m_Next)
            lineStart += run->Length();
    }
    // The old lines do not match the paragraph borders, for example when the new paragraph starts
    // where the old text ended. Nothing has been freed yet, so a full layout can still take over.
    if (!gap || (fromEnd > 0 && !after) || endChars < startChars) {
        Layout();
        return;
    }
    int32_t y = (*gap)->m_Y;
    TextLine* old = *gap;
    while (old != after) {
        TextLine* next = old->m_Next;
        // Each line is unhooked before it is freed, so that freeing it cannot run on into the
        // lines being kept.
        old->m_Next = nullptr;
        FreeLineChain(old);
        old = next;
    }
    *gap = after;
    TextRun* copy = nullptr;
    CopyRuns(startRun, copy, endRun);
    CreateRunFonts(copy, true);
    TextLine** at = gap;
    BuildLines(at, copy, y, true);
    // The kept lines are still right in themselves and only need to move by the change in height
    // above them.
    if (after && after->m_Y != y) {
        const int32_t dy = Clamped(int64_t(y) - after->m_Y, kMaxCoordinate);
        for (TextLine* line = after; line; line = line->m_Next)
            ShiftLine(line, dy);
    }
    AlignVertically(m_Lines);
    m_LayoutValid = true;
    ApplyTagEffects();
}

// ---- Tag effects ----

const KXRichText::TextStyle* KXRichText::EffectiveStyle(const TextRun* run) {
    const TextStyle* effective = run->m_Style;
    if (effective->GetOwnTagIds().GetCount() == 0)
        return effective;
    // Effects are tried from the back of the list. A match is laid over the style reached so far,
    // and the next test reads the tag ids of that new style.
    for (auto it = m_TagEffects.rbegin(); it != m_TagEffects.rend(); ++it) {
        if (effective->GetOwnTagIds().Contains((*it)->m_TagId)) {
            (*it)->m_Style.SetParent(effective);
            effective = &(*it)->m_Style;
        }
    }
    return effective;
}

void KXRichText::ApplyTagEffects() {
    if (!m_LayoutValid) {
        Layout();
        return;
    }
    KXMeasureGuard measuring(*this);
    for (TextLine* line = m_Lines; line; line = line->m_Next) {
        for (TextRun* run = line->m_FirstRun; run; run = run->m_Next) {
            if (run->m_Style->GetOwnTagIds().GetCount() == 0)
                continue;
            // After a partial relayout the kept lines already carry their effect fonts. Getting
            // the same item back skips them, so they are not centred a second time.
            FontItem* before = run->m_Font;
            CreateRunFonts(run, false, EffectiveStyle(run));
            if (run->m_Font == before)
                continue; // the same font measures the same
            // Saved first because MeasureRun overwrites both: a run growing from 40 to 50 wide
            // then moves 5 to the left. Its neighbours and the line breaks stay as they were.
            const int32_t oldWidth = run->m_Width, oldHeight = run->m_Height;
            MeasureRun(run, kMeasureAll);
            // The run stays centred in its old box.
            run->m_X += (oldWidth - run->m_Width) / 2;
            run->m_Y += (oldHeight - run->m_Height) / 2;
        }
    }
}

// ---- Queries ----

int32_t KXRichText::GetTextHeight() {
    EnsureLayout();
    const TextLine* last = m_Lines;
    while (last && last->m_Next)
        last = last->m_Next;
    return last ? last->m_Y + last->Height() : 0;
}

int32_t KXRichText::GetLineCount() {
    EnsureLayout();
    int32_t count = 0;
    for (const TextLine* line = m_Lines; line; line = line->m_Next)
        ++count;
    // Text without lines still counts as one line, although GetTextHeight gives 0 for it.
    return std::max(count, 1);
}

int32_t KXRichText::GetLineOfPosition(int32_t position) {
    // -1 stands for the caret's own position.
    if (position == -1)
        position = m_CaretPosition;
    int32_t runStart = 0;
    TextLine* found = nullptr;
    if (!FindLineRun(position, runStart, found))
        return -1;
    int32_t index = 0;
    for (const TextLine* line = m_Lines; line && line != found; line = line->m_Next)
        ++index;
    return index;
}

namespace {

const KXRichText::TextLine* LineAt(const KXRichText::TextLine* line, int32_t index) {
    for (; line && index > 0; --index)
        line = line->m_Next;
    // An index equal to the number of lines reaches 0 with line already null, so everything past
    // the end gives null.
    return index == 0 ? line : nullptr;
}

} // namespace

int32_t KXRichText::GetLineTop(int32_t index) {
    EnsureLayout();
    const TextLine* line = index >= 0 ? LineAt(m_Lines, index) : nullptr;
    return line ? line->m_Y : -1;
}

int32_t KXRichText::GetLineHeight(int32_t index) {
    EnsureLayout();
    const TextLine* line = index >= 0 ? LineAt(m_Lines, index) : nullptr;
    return line ? line->Height() : -1;
}

// ---- Drawing ----

struct KXRichText::DrawState {
    QRVGraphicsContext& context;
    // Added to layout coordinates to reach device coordinates; the scroll offset is already taken
    // off.
    int32_t ox, oy;
    RECT clip;
    // Pass 0 paints backgrounds, 1 shadows, 2 the text with its selection. Each pass covers all
    // lines, so a background cannot cover a neighbouring line's glyphs.
    int32_t pass = 0;
    HFONT font = HFONT();
    COLORREF colour = 0;
    // Needed because 0 is a real colour, black, and cannot mean that none has been set.
    bool colourSet = false;
};

void KXRichText::Draw(QRVGraphicsContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // The text is measured on the device it is drawn on.
    ++m_MeasureNesting;
    // Draw may be called while another measurement is under way, so its device and font are kept
    // and put back at the end.
    QRVGraphicsContext* outerMeasure = m_Measure;
    const HFONT outerFont = m_MeasureFont;
    m_Measure = &context;
    // The font selected in the other device says nothing about this one, so the record is cleared
    // and the next measure selects its font here.
    m_MeasureFont = HFONT();
    // Has to follow the switch of m_Measure, so that a layout built now uses this device's widths.
    EnsureLayout();
    {
        QRVClipSaver saver(context);
        context.SetClipRect(QRVRect(left, top, right, bottom));
        context.SetBkMode(TRANSPARENT);
        DrawState state{context, left - m_ScrollX, top - m_ScrollY, RECT{left, top, right, bottom}};
        for (state.pass = 0; state.pass < 3; ++state.pass) {
            bool startsParagraph = true;
            int32_t chars = 0;
            for (TextLine* line = m_Lines; line; line = line->m_Next) {
                DrawLinePass(state, line, startsParagraph, chars);
                const TextRun* last = line->m_FirstRun;
                // Characters are counted for every line, including those outside the clip, because
                // the selection is found by character index.
                for (; last; last = last->m_Next) {
                    chars += last->Length();
                    if (!last->m_Next)
                        startsParagraph = last->EndsWithLineEnd();
                }
            }
        }
        context.SetTextJustification(0, 0);
        // The cached font leaves the context, which never owned it.
        context.DeleteFont();
    }
    m_Measure = outerMeasure;
    m_MeasureFont = outerFont;
    EndMeasure();
}

void KXRichText::ShadowOffsetFor(const TextRun* run, int32_t& dx, int32_t& dy) const {
    // The horizontal offset alone decides whether both values are pixels. Otherwise -5 with a font
    // height of 20 gives 5 * 20 / 100 = 1 pixel.
    if (m_ShadowDx > 0) {
        dx = m_ShadowDx;
        dy = m_ShadowDy;
        return;
    }
    // Offsets of 0 and below are percentages of the font's height across and average width down.
    const TEXTMETRICA& tm = run->m_Font->m_Metrics;
    dx = Clamped(-int64_t(m_ShadowDx) * tm.tmHeight / 100, kMaxCoordinate);
    dy = Clamped(-int64_t(m_ShadowDy) * tm.tmAveCharWidth / 100, kMaxCoordinate);
}

void KXRichText::DrawBullet(DrawState& state, TextLine* line) {
    const TextRun* first = line->m_FirstRun;
    const TextStyle& style = *first->m_Style;
    // Must agree with the room BuildLines reserved, or the bullet would overlap the text or leave
    // a gap.
    const int32_t size = first->m_Font->m_Metrics.tmAscent + first->m_Font->m_Metrics.tmDescent;
    const int32_t left = first->m_X - size + state.ox, top = line->m_Y + state.oy;
    QRVGraphicsContext& gc = state.context;
    COLORREF colour = 0;
    bool none = false;
    if (state.pass == 0) {
        if (style.GetBackground(colour, none); none)
            return;
        gc.SetSolidPen(colour);
        gc.SetSolidBrush(colour);
        gc.DrawRectangle(QRVRect(left, top, left + size, top + size));
        return;
    }
    int32_t dx = 0, dy = 0;
    if (state.pass == 1) {
        if (style.GetShadow(colour, none); none)
            return;
        ShadowOffsetFor(first, dx, dy);
    } else {
        style.GetColor(colour);
    }
    // The dot fills the middle third of its square: a size of 18 leaves 6 on each side and a dot 6
    // across.
    const int32_t inset = size / 3;
    gc.SetSolidPen(colour);
    gc.SetSolidBrush(colour);
    gc.DrawEllipse(
        QRVRect(left + inset + dx, top + inset + dy, left + size - inset + dx, top + size - inset + dy));
}

void KXRichText::DrawLinePass(DrawState& state, TextLine* line, bool startsParagraph, int32_t lineChars) {
    int32_t bullet = 0;
    // The background square is painted beside every line because every line is indented for the
    // bullet; the dot appears only where a paragraph starts.
    if (line->m_FirstRun->m_Style->GetBullet(bullet) && bullet && (state.pass == 0 || startsParagraph))
        DrawBullet(state, line);
    const RECT& clip = state.clip;
    int32_t runChars = lineChars;
    // The count advances in the loop header so that runs skipped by continue are included too.
    for (TextRun* run = line->m_FirstRun; run; runChars += run->Length(), run = run->m_Next) {
        const TextStyle& style = *EffectiveStyle(run);
        const int64_t left = int64_t(run->m_X) + state.ox, top = int64_t(run->m_Y) + state.oy;
        const int64_t right = left + run->m_Width, bottom = top + run->m_Height;
        // Runs without width, such as a lone line end, have no box to test against the clip and
        // must not end the line early.
        if (run->m_Width > 0) {
            // Runs right of the clip, above or below it end the line; one left of it may be followed by
            // runs that show (a field scrolled sideways).
            if (left >= clip.right || bottom <= clip.top || top >= clip.bottom)
                break;
            if (right <= clip.left)
                continue;
        }
        // When partial lines are hidden, a run cut by the top or bottom of the clip ends the line.
        if (!m_ShowPartialLines && (bottom > clip.bottom || top < clip.top))
            break;
        if (state.pass == 0) {
            COLORREF background = 0;
            bool none = false;
            style.GetBackground(background, none);
            if (!none && run->m_Width > 0) {
                state.context.SetSolidPen(background);
                state.context.SetSolidBrush(background);
                state.context.DrawRectangle(QRVRect(static_cast<int32_t>(left), static_cast<int32_t>(top),
                                                    static_cast<int32_t>(right),
                                                    static_cast<int32_t>(bottom)));
            }
            continue;
        }
        DrawRunText(state, run, style, !run->m_Next);
        // Comes after the run's text, so that glyphs and background are inverted together.
        if (state.pass == 2 && m_SelectionActive)
            InvertSelection(state, line, run, runChars);
    }
}

void KXRichText::DrawRunText(DrawState& state, TextRun* run, const TextStyle& style, bool lastOfLine) {
    COLORREF colour = 0;
    int32_t dx = 0, dy = 0;
    if (state.pass == 1) {
        bool none = false;
        if (style.GetShadow(colour, none); none)
            return;
        ShadowOffsetFor(run, dx, dy);
    } else {
        style.GetColor(colour);
    }
    int32_t start = run->StartsWithTab() ? 1 : 0;
    int32_t end = run->Length();
    // The line end is not drawn. CR before LF goes with it, so a run of just those two characters
    // draws nothing.
    if (lastOfLine && end > start && run->m_Text[static_cast<size_t>(end - 1)] == '\n') {
        --end;
        if (end > start && run->m_Text[static_cast<size_t>(end - 1)] == '\r')
            --end;
    }
    if (end <= start)
        return;
    QRVGraphicsContext& gc = state.context;
    const HFONT font = run->m_Font->GetFont();
    if (font != state.font) {
        gc.SelectFont(font);
        state.font = font;
        // During Draw this context is also m_Measure, so the record of its selected font has to
        // follow.
        m_MeasureFont = font;
    }
    // Every run sets its own justification, so none carries over from the run before.
    SetRunJustification(gc, run);
    if (!state.colourSet || colour != state.colour) {
        gc.SetTextColor(colour);
        state.colour = colour;
        state.colourSet = true;
    }
    gc.TextOut(run->m_X + state.ox + dx, run->m_Y + state.oy + dy, run->m_Text.data() + start, end - start);
}

void KXRichText::InvertSelection(DrawState& state, TextLine* line, TextRun* run, int32_t runChars) {
    const int32_t length = run->Length();
    // Both indices are inclusive: a selection from 4 to 10 covers characters 2 to 4.
    const int32_t firstSelected = m_SelectionStart / 2, lastSelected = (m_SelectionEnd - 1) / 2;
    // Intersects the selection with the run: for a run holding characters 3 to 7 and a selection
    // of 2 to 4, a is 3 and b is 4.
    const int32_t a = std::max(runChars, firstSelected);
    const int32_t b = std::min(runChars + length - 1, lastSelected);
    if (length == 0 || a > b)
        return;
    int32_t x1 = run->m_X + run->EdgeBefore(a - runChars);
    if (a == runChars && run->StartsWithTab() && firstSelected == runChars) {
        // The gap before a tabbed run belongs to the tab.
        RECT caret;
        GetCaretRect(caret, 2 * runChars);
        // The scroll offset is added back because state.ox takes it off again when the rectangle
        // is drawn.
        x1 = caret.left + m_ScrollX;
    }
    int32_t x2 = run->m_X + run->EdgeBefore(b - runChars + 1);
    // If the selection continues past this run, the band reaches to the next run's start and so
    // covers the gap a tab leaves.
    if (lastSelected > b && run->m_Next)
        x2 = run->m_Next->m_X;
    // The band has the line's full height rather than the run's, so it stays even across runs of
    // different sizes.
    if (x2 > x1)
        state.context.PatBlt(x1 + state.ox, line->m_Y + state.oy, x2 - x1, line->Height(), DSTINVERT);
}
