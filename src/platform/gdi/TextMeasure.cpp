/*
 * Lays out text along its baseline and answers how much room it takes. LayoutText is the centre:
 * it adds up advances in device pixels, and both the measuring functions here and the text output
 * build on its edges. The setters store alignment, character extra and justification in the DC
 * state, which LayoutText reads on its next call. Measuring leaves the running justification error
 * in the DC alone, so it can be repeated freely before drawing.
 */
#include "platform/gdi/TextInternal.h"
#include "platform/metafile/MetaRecorder.h"

#include <algorithm>

namespace {

KDcState* StateOf(HDC hdc) {
    KDC* dc = FindDC(hdc);
    return dc ? &dc->state : nullptr;
}

// Spreads the justification extra over the break characters: each gets the whole share, and the
// remainder is handed out one pixel at a time as the running error term crosses the break count.
class KBreakSpreader {
public:
    KBreakSpreader(const KDcState& s, int breakChar) : breakChar_(breakChar), error_(s.breakError) {
        // Without a positive extra and count, count_ stays 0: ExtraFor then adds nothing and Error
        // hands back the DC's value unchanged.
        if (s.breakCount <= 0 || s.breakExtra <= 0)
            return;
        const int extra = LogicalWidthToDevice(s, s.breakExtra);
        count_ = s.breakCount;
        share_ = extra / count_;
        remainder_ = extra % count_;
    }
    int ExtraFor(unsigned char c) {
        if (count_ == 0 || c != breakChar_)
            return 0;
        // Ten pixels over four breaks give a share of 2 and a remainder of 2. The error runs 2, 4,
        // 2, 4 and is cut back at each 4, so the breaks get 2, 3, 2 and 3, which is 10. Since the
        // remainder is below the count, one extra pixel per break is enough.
        error_ += remainder_;
        if (error_ >= count_) {
            error_ -= count_;
            return share_ + 1;
        }
        return share_;
    }
    int Error() const { return error_; }

private:
    int breakChar_;
    int count_ = 0, share_ = 0, remainder_ = 0;
    int error_;
};

// The extent of text in logical units, the height being the font's cell.
SIZE LogicalExtent(const KDcState& s, const KTextLayout& layout) {
    return SIZE{LogicalWidthOf(s, layout.width), LogicalHeightOf(s, layout.font->Metrics().tmHeight)};
}

bool ValidText(LPCSTR text, int count) {
    // A null text is fine with a count of 0, since the layout then reads no character.
    return count >= 0 && (text || count == 0);
}

} // namespace

bool LayoutText(const KDcState& s, const char* text, int count, const INT* dx, KTextLayout& out) {
    out.font = SelectedFontInstance(s);
    if (!out.font)
        return false;
    out.edges.resize(static_cast<size_t>(std::max(count, 0)));
    KBreakSpreader spreader(s, out.font->Metrics().tmBreakChar);
    const int extra = LogicalWidthToDevice(s, s.charExtra) * (s.charExtra < 0 ? -1 : 1);
    int32_t x = 0;
    for (int i = 0; i < count; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The caller's spacing replaces the advance and both extras, and leaves the justification
        // error as it was.
        if (dx)
            x += s.mapMode == MM_TEXT ? dx[i] : ScaleRound(dx[i], s.viewportExt.cx, s.windowExt.cx);
        else
            x += out.font->Advance(c) + extra + spreader.ExtraFor(c);
        // Edges are running sums: advances of 7, 3 and 7 give 7, 10 and 17. Character i thus
        // starts at edge i - 1, and the last edge is the width, including the extra after the last
        // character.
        out.edges[static_cast<size_t>(i)] = x;
    }
    out.width = x;
    out.breakError = spreader.Error();
    return true;
}

UINT SetTextAlign(HDC hdc, UINT align) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::SetTextAlign(hdc, align);
    KDcState* s = StateOf(hdc);
    if (!s)
        return GDI_ERROR;
    const UINT previous = s->textAlign;
    s->textAlign = align & TA_MASK;
    return previous;
}

UINT GetTextAlign(HDC hdc) {
    KDcState* s = StateOf(hdc);
    return s ? s->textAlign : GDI_ERROR;
}

int SetTextCharacterExtra(HDC hdc, int extra) {
    if (IsMetaFileDC(hdc))
        return KMetaDc::SetTextCharacterExtra(hdc, extra);
    KDcState* s = StateOf(hdc);
    // 0 is an ordinary extra, so failure needs a value outside the useful range.
    if (!s)
        return static_cast<int>(0x80000000u);
    const int previous = s->charExtra;
    s->charExtra = extra;
    return previous;
}

int GetTextCharacterExtra(HDC hdc) {
    KDcState* s = StateOf(hdc);
    return s ? s->charExtra : static_cast<int>(0x80000000u);
}

BOOL SetTextJustification(HDC hdc, int breakExtra, int breakCount) {
    KDcState* s = StateOf(hdc);
    if (!s)
        return FALSE;
    const bool none = breakExtra == 0 || breakCount <= 0;
    s->breakExtra = none ? 0 : breakExtra;
    s->breakCount = none ? 0 : breakCount;
    // The carried error belongs to the old count and would misplace pixels under a new one.
    // Callers start a new line of text by setting the justification again.
    s->breakError = 0;
    return TRUE;
}

BOOL GetTextExtentExPointA(HDC hdc, LPCSTR text, int count, int maxExtent, LPINT fit, LPINT widths,
                           SIZE* size) {
    KDcState* s = StateOf(hdc);
    KTextLayout layout;
    if (!s || !ValidText(text, count) || !LayoutText(*s, text, count, nullptr, layout))
        return FALSE;
    int fitting = 0;
    for (int i = 0; i < count; ++i) {
        // Converting the running edge, not each advance, keeps rounding from piling up along the
        // text.
        const int edge = LogicalWidthOf(*s, layout.edges[static_cast<size_t>(i)]);
        if (widths)
            widths[i] = edge;
        // Counts the unbroken run of fitting characters from the start: edges 7, 10 and 17 with a
        // limit of 12 give 2. The test on fitting stops a later edge, pulled back by a negative
        // extra, from counting again.
        if (edge <= maxExtent && fitting == i)
            fitting = i + 1;
    }
    if (fit)
        *fit = fitting;
    if (size)
        *size = LogicalExtent(*s, layout);
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, SIZE* size) {
    // The limit of 0 has no effect here: it bears on the fit count alone, and the size covers the
    // whole text.
    return GetTextExtentExPointA(hdc, text, count, 0, nullptr, nullptr, size);
}

BOOL GetTextExtentPointA(HDC hdc, LPCSTR text, int count, SIZE* size) {
    return GetTextExtentPoint32A(hdc, text, count, size);
}

BOOL GetCharWidth32A(HDC hdc, UINT first, UINT last, LPINT widths) {
    KDcState* s = StateOf(hdc);
    // The array must have room for last - first + 1 widths. They are bare advances, without
    // character extra or justification.
    if (!s || !widths || first > last || last > 0xFF)
        return FALSE;
    std::shared_ptr<KFontInstance> font = SelectedFontInstance(*s);
    if (!font)
        return FALSE;
    for (UINT c = first; c <= last; ++c)
        widths[c - first] = LogicalWidthOf(*s, font->Advance(static_cast<unsigned char>(c)));
    return TRUE;
}

BOOL GetCharWidthA(HDC hdc, UINT first, UINT last, LPINT widths) {
    return GetCharWidth32A(hdc, first, last, widths);
}
