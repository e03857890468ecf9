/*
 * Draws or measures a block of text within a rectangle. DrawTextA strips the mnemonic marks, takes
 * the line height from the selected font and has the text cut into lines. It then either writes
 * the needed size into the rectangle or puts the lines out one below the other through
 * ExtTextOutA. Widths come from the layout code the output also uses, so breaks and alignment
 * agree with what is drawn.
 */
#include "platform/gdi/TextInternal.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The text as it is shown: without the '&' that marks a mnemonic ("&&" shows one '&').
std::string WithoutPrefixes(const std::string& text) {
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        // The character after a '&' is copied without being looked at, so a second '&' survives. A
        // '&' at the very end has nothing to mark and stays.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

int WidthOf(HDC hdc, const std::string& text) {
    // Stays zero when the measurement fails, so such text counts as having no width.
    SIZE size{};
    GetTextExtentPoint32A(hdc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// Breaks one paragraph at blanks so that each line fits the width; a word wider than the width keeps a
// line of its own. Blanks at a break are dropped.
void BreakParagraph(HDC hdc, const std::string& paragraph, int width, std::vector<std::string>& lines) {
    size_t start = 0;
    while (true) {
        size_t end = start, lastFit = std::string::npos;
        while (end < paragraph.size()) {
            const size_t next = paragraph.find(' ', end + 1);
            const size_t wordEnd = next == std::string::npos ? paragraph.size() : next;
            // The line is measured from its start, so the blanks between words count. With room
            // for five equal characters, "aa bb cc" fits up to 2 and 5, fails at 8 and breaks at
            // 5. While lastFit is unset the word is the first of its line and is taken at any
            // width, which keeps the outer loop moving forward.
            if (WidthOf(hdc, paragraph.substr(start, wordEnd - start)) > width &&
                lastFit != std::string::npos)
                break;
            lastFit = end = wordEnd;
        }
        lines.push_back(paragraph.substr(start, end - start));
        start = paragraph.find_first_not_of(' ', end);
        if (start == std::string::npos || end >= paragraph.size())
            return;
    }
}

std::vector<std::string> LinesOf(HDC hdc, const std::string& text, UINT format, int width) {
    std::vector<std::string> lines;
    if (format & DT_SINGLELINE) {
        lines.push_back(text);
        return lines;
    }
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string paragraph = text.substr(start, end - start);
        if (format & DT_WORDBREAK)
            BreakParagraph(hdc, paragraph, width, lines);
        else
            lines.push_back(paragraph);
        if (end >= text.size())
            break;
        // A carriage return with its line feed is one break: in "a\r\nb" the next paragraph starts
        // at 3, not at an empty one at 2.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

} // namespace

int DrawTextA(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format) {
    KDC* dc = FindDC(hdc);
    if (!dc || !rect || !text)
        return 0;
    std::string all(text, count < 0 ? std::strlen(text) : static_cast<size_t>(count));
    if (!(format & DT_NOPREFIX))
        all = WithoutPrefixes(all);
    TEXTMETRICA tm;
    if (!GetTextMetricsA(hdc, &tm))
        return 0;
    const int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    const std::vector<std::string> lines = LinesOf(hdc, all, format, rect->right - rect->left);
    const int height = lineHeight * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const std::string& line : lines)
            widest = std::max(widest, WidthOf(hdc, line));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }
    int y = rect->top;
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
        y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
        y = rect->bottom - lineHeight;
    // This also clears TA_UPDATECP, under which ExtTextOutA would ignore x and y. The old setting
    // goes back after the last line.
    const UINT align = SetTextAlign(hdc, TA_LEFT | TA_TOP);
    const UINT clip = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    for (const std::string& line : lines) {
        const int width = WidthOf(hdc, line);
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (rect->right - rect->left - width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - width;
        ExtTextOutA(hdc, x, y, clip, rect, line.data(), static_cast<UINT>(line.size()), nullptr);
        y += lineHeight;
    }
    SetTextAlign(hdc, align);
    return (format & (DT_VCENTER | DT_BOTTOM)) && (format & DT_SINGLELINE) ? y - rect->top : height;
}
