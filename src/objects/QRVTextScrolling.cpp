// Scrolling a text by lines, paragraphs, pages and sections, and keeping its scroll bar in step.
#include "objects/QRVText.h"

#include "events/QRVActionKinds.h"
#include "interfaces/QRVApp.h"
#include "model/QRVPageView.h"

#include <algorithm>
#include <cmath>

// Returns without sending anything when no scroll bar code is set, the text is out of the screen
// view or there is no application, so the scrolling methods can call it after every move.
void QRVText::UpdateScrollbar() {
    const QRVTextProperties& p = GetTextProperties();
    if (p.m_ScrollbarCode.IsNone() || !IsInScreenView() || !g_pQRVApp)
        return;
    QRVScrollbarObjectAction action;
    action.SetActionCode(kScrollbarUpdate);
    action.SetTarget(p.m_ScrollbarCode);
    QRVObjectCode viewCode, pageCode;
    QRVObject::GetViewCode(viewCode);
    QRVObject::GetPageCode(pageCode);
    action.SetViewCode(viewCode);
    action.SetPageCode(pageCode);
    action.m_flags = QRVScrollbarObjectAction::kPositionSet | QRVScrollbarObjectAction::kProportionSet;
    const int32_t textHeight = GetTextHeight();
    const int32_t visible = GetVisibleHeight();
    int32_t x = 0, y = 0;
    GetScrollPosition(x, y);
    // Position is the share of the scrollable range, proportion the visible share of the text:
    // height 500, area 200 and y 150 give 150/300 = 0.5 and 200/500 = 0.4. The test also keeps the
    // first divisor above zero.
    if (textHeight > visible) {
        action.m_position = double(y) / double(textHeight - visible);
        action.m_proportion = double(visible) / double(textHeight);
    } else {
        action.m_position = 0.0;
        action.m_proportion = 1.0;
    }
    g_pQRVApp->DeliverAction(action);
}

// Never negative, so it can serve as the upper bound of a std::clamp that starts at 0.
int32_t QRVText::MaxScrollY() {
    return std::max(0, GetTextHeight() - GetVisibleHeight());
}

// Keeps the horizontal offset and does not limit y; the page methods use this to set a trial
// position that may lie outside the text.
void QRVText::SetScrollY(int32_t y) {
    int32_t x = 0, old = 0;
    GetScrollPosition(x, old);
    SetScrollPosition(x, y);
}

void QRVText::EndScroll() {
    UpdateScrollbar();
    UpdateCaret(false);
    Redraw();
}

void QRVText::ShowSection(int32_t section) {
    if (section < 0 || section >= m_SectionCount || section == m_CurrentSection)
        return;
    m_CurrentSection = section;
    EndScroll();
}

// True whenever the text has sections, even at the first or last one, where ShowSection ignores
// the step. Callers then never go on to scroll by lines.
bool QRVText::StepSection(int32_t direction) {
    if (m_SectionCount == 0)
        return false;
    ShowSection(m_CurrentSection + direction);
    return true;
}

QRVText::TopLineInfo QRVText::TopLine() {
    int32_t x = 0, y = 0;
    GetScrollPosition(x, y);
    const int32_t count = GetLineCount();
    if (count == 0 || y < GetLineTop(0))
        return TopLineInfo{0, false};
    // Stays the answer when the loop finds no line starting below y.
    int32_t index = count - 1;
    for (int32_t i = 0; i + 1 < count; ++i) {
        if (GetLineTop(i + 1) > y) {
            index = i;
            break;
        }
    }
    return TopLineInfo{index, GetLineTop(index) == y};
}

void QRVText::ScrollToLine(int32_t line) {
    const int32_t count = GetLineCount();
    if (count > 0) {
        const int32_t top = GetLineTop(std::clamp(line, 0, count - 1));
        // Near the end the line does not reach the top of the area: with height 500 and area 200,
        // a line at 400 scrolls to 300.
        SetScrollY(std::clamp(top, 0, MaxScrollY()));
    }
    EndScroll();
}

// A position outside 0 ... 1 (or none at all) is held to the nearer end, so the scroll stays inside
// 0 ... text height - visible height also for a text shorter than its area.
void QRVText::ScrollToFraction(double position) {
    // Tested before the clamp, whose comparisons would let a NaN through into the integer
    // conversion.
    if (std::isnan(position))
        position = 0.0;
    position = std::clamp(position, 0.0, 1.0);
    const int32_t range = GetTextHeight() - GetVisibleHeight();
    SetScrollY(std::clamp(static_cast<int32_t>(range * position), 0, MaxScrollY()));
    UpdateCaret(false);
    Redraw();
}

void QRVText::ScrollLineUp() {
    if (StepSection(-1))
        return;
    auto [top, exact] = TopLine();
    if (top == 0 && exact)
        return;
    // A partly hidden top line is first brought into full view: with tops 0, 20 and 40, y 25 goes
    // to 20 and the next call to 0.
    ScrollToLine(exact ? top - 1 : top);
}

void QRVText::ScrollLineDown() {
    if (StepSection(1))
        return;
    const int32_t top = TopLine().index;
    if (top < GetLineCount() - 1)
        ScrollToLine(top + 1);
}

void QRVText::ScrollPageUp() {
    if (StepSection(-1))
        return;
    auto [top, exact] = TopLine();
    if (top == 0) {
        if (!exact)
            ScrollToLine(0);
        return;
    }
    int32_t x = 0, y = 0;
    GetScrollPosition(x, y);
    SetScrollY(y - (GetVisibleHeight() - GetLineHeight(top)));
    // Moves up by at least one line, even where the top line is as tall as the area.
    ScrollToLine(std::min(TopLine().index, top - 1));
}

void QRVText::ScrollPageDown() {
    if (StepSection(1))
        return;
    auto [top, exact] = TopLine();
    const int32_t last = GetLineCount() - 1;
    // Also true for an empty text, where last is -1; ScrollToLine then sets no position.
    if (top >= last) {
        if (!exact)
            ScrollToLine(last);
        return;
    }
    int32_t x = 0, y = 0;
    GetScrollPosition(x, y);
    SetScrollY(y + (GetVisibleHeight() - GetLineHeight(top)));
    ScrollToLine(std::max(TopLine().index, top + 1));
}

// Whether a line begins a paragraph: the first line, or one after a line that ends with a line end.
bool QRVText::ParagraphStartLine(int32_t line) {
    if (line <= 0)
        return true;
    int32_t index = 0;
    for (const TextLine* l = GetFirstLine(); l; l = l->m_Next, ++index) {
        // The last run decides; a line without runs does not end a paragraph.
        if (index == line - 1) {
            const TextRun* run = l->m_FirstRun;
            while (run && run->m_Next)
                run = run->m_Next;
            return run && run->EndsWithLineEnd();
        }
    }
    return true;
}

void QRVText::ScrollParagraphUp() {
    if (StepSection(-1))
        return;
    const int32_t top = TopLine().index;
    if (top == 0)
        return ScrollLineUp();
    int32_t start = top;
    while (!ParagraphStartLine(start))
        --start;
    // The top line already starts its paragraph, so the search goes on to the start of the one
    // before.
    if (start == top) {
        start = top - 1;
        while (!ParagraphStartLine(start))
            --start;
    }
    ScrollToLine(start);
}

void QRVText::ScrollParagraphDown() {
    if (StepSection(1))
        return;
    const int32_t top = TopLine().index;
    const int32_t last = GetLineCount() - 1;
    int32_t next = top + 1;
    while (next <= last && !ParagraphStartLine(next))
        ++next;
    // Without a further paragraph the last line is the target.
    ScrollToLine(std::min(next, last));
}

void QRVText::ScrollIntoView(int32_t position) {
    int32_t x = 0, y = 0;
    GetScrollPosition(x, y);
    const uint32_t input = GetTextProperties().m_InputFlags;
    if ((input & kInputField) && !(input & kMultiLine)) {
        RECT caret;
        GetCaretRect(caret, position);
        const int32_t visibleWidth = GetBounds().GetWidth() - 2 * m_MarginX;
        // The caret is measured from the visible left edge, so x is added back, with 2 units to
        // spare. For x 50 and a width of 100, a caret at -10 gives 38 and one at 105 gives 57.
        if (caret.left < 0)
            SetScrollPosition(std::max(0, x + caret.left - 2), y);
        else if (caret.left >= visibleWidth)
            SetScrollPosition(x + caret.left - visibleWidth + 2, y);
        return;
    }
    const int32_t visible = GetVisibleHeight();
    if (GetTextHeight() <= visible) {
        SetScrollPosition(x, 0);
        return;
    }
    const int32_t line = GetLineOfPosition(position);
    const int32_t lineTop = GetLineTop(line);
    const int32_t lineBottom = lineTop + GetLineHeight(line);
    if (lineTop < y) {
        SetScrollPosition(x, lineTop);
    } else if (lineBottom > y + visible) {
        // The highest line from which the position's line still fits entirely.
        int32_t from = line;
        // With lines of 20, an area of 90 and a line ending at 200, this stops at the line
        // starting at 120, since 100 would need 100 units. A line taller than the area is shown
        // from its own top.
        while (from > 0 && lineBottom - GetLineTop(from - 1) <= visible)
            --from;
        SetScrollPosition(x, GetLineTop(from));
    }
}
