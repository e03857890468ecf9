/*
 * Draws one page of the text per call: it lays the text out for the target device, puts line
 * firstLine at the top, moves firstLine on to the first line of the next page and returns whether
 * lines remain. Calling it until it returns false walks through the whole text.
 */
#include "render/QRVGraphicsContext.h"
#include "richtext/KXRichText.h"

bool KXRichText::DrawPage(int32_t& firstLine, int32_t left, int32_t top, int32_t right, int32_t bottom,
                          QRVGraphicsContext& context) {
    // Measured on the device it is drawn on.
    ++m_MeasureNesting;
    QRVGraphicsContext* outerMeasure = m_Measure;
    const HFONT outerFont = m_MeasureFont;
    m_Measure = &context;
    m_MeasureFont = HFONT();
    const int32_t pageHeight = bottom - top;
    if (right - left != m_LayoutWidth)
        SetSize(right - left, pageHeight);
    // Font heights follow the device's resolution.
    const int dpi = GetDeviceCaps(context.GetMainDC(), LOGPIXELSY);
    if (dpi > 0 && dpi != m_LogPixelsY) {
        m_LogPixelsY = dpi;
        m_LayoutValid = false;
    }
    if (!m_LayoutValid)
        Layout();
    const int32_t count = GetLineCount();
    const int32_t pageTop = firstLine < count ? GetLineTop(firstLine) : GetTextHeight();
    SetScrollPosition(m_ScrollX, pageTop);
    // The top line is taken even when it is taller than the page, so each call moves on.
    ++firstLine;
    while (firstLine < count && GetLineTop(firstLine) + GetLineHeight(firstLine) <= pageTop + pageHeight)
        ++firstLine;
    m_Measure = outerMeasure;
    m_MeasureFont = outerFont;
    --m_MeasureNesting;
    Draw(context, left, top, right, bottom);
    return firstLine < count;
}
