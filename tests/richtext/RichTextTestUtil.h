// Fixtures of the rich-text tests: an engine whose default style is a fixed-advance face, the protected
// parts the tests look into, and the font cache emptied after each case.
#pragma once

#include "render/RenderTestUtil.h"
#include "richtext/KXRichText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

class KProbeText : public KXRichText {
public:
    using KXRichText::AlignVertically;
    using KXRichText::BreakLine;
    using KXRichText::FindTabStop;
    using KXRichText::m_IncrementalRelayout;
    using KXRichText::m_Lines;
    using KXRichText::m_Runs;

    // The model runs as "text|text|..." for compact expectations.
    std::string RunTexts() const {
        std::string out;
        for (const TextRun* run = GetFirstRun(); run; run = run->m_Next)
            out += (out.empty() ? "" : "|") + run->m_Text;
        return out;
    }
    std::string Text() const {
        std::string out;
        for (const TextRun* run = GetFirstRun(); run; run = run->m_Next)
            out += run->m_Text;
        return out;
    }
    // One entry per laid-out run: its line index, x, y, width and text.
    struct Placed {
        int line, x, y, width;
        std::string text;
        bool operator==(const Placed&) const = default;
    };
    std::vector<Placed> Placement() {
        GetLineCount();
        std::vector<Placed> out;
        int index = 0;
        for (const TextLine* line = GetFirstLine(); line; line = line->m_Next, ++index)
            for (const TextRun* run = line->m_FirstRun; run; run = run->m_Next)
                out.push_back({index, run->m_X, run->m_Y, run->m_Width, run->m_Text});
        return out;
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        GetLineCount();
        for (const TextLine* line = GetFirstLine(); line; line = line->m_Next) {
            std::string text;
            for (const TextRun* run = line->m_FirstRun; run; run = run->m_Next)
                text += run->m_Text;
            out.push_back(text);
        }
        return out;
    }
};

class RichTextTest : public ::testing::Test {
protected:
    // DejaVu Sans Mono at 12 points (16 pixels at 96 dpi): every character advances the same width.
    static constexpr const char* kMono = "DejaVu Sans Mono";

    void SetUp() override { UseFace(text, kMono, 12); }
    void TearDown() override { KXRichText::FreeFontCache(); }

    static void UseFace(KXRichText& engine, const char* face, int size) {
        KXRichText::TextStyle style(true);
        style.SetFace(face);
        style.SetSize(size);
        engine.SetDefaultStyle(style);
    }
    // The advance of one character of the fixed face at 16 pixels (12 points at 96 dpi), from the GDI.
    static int Advance(int pixels = 16) {
        HDC dc = CreateCompatibleDC(HDC());
        LOGFONTA font;
        font.lfHeight = -pixels;
        std::strcpy(font.lfFaceName, kMono);
        HFONT handle = CreateFontIndirectA(&font);
        HGDIOBJ old = SelectObject(dc, handle);
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc, "M", 1, &size);
        SelectObject(dc, old);
        DeleteObject(handle);
        DeleteDC(dc);
        return size.cx;
    }

    KTestPlayer app;
    KProbeText text;
};
