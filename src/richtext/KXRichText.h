// The rich-text engine: a text held as a chain of styled runs, laid out into lines, drawn, edited through
// a caret and a selection, and written and read as RTF.
#pragma once

#include "foundation/KXString.h"
#include "platform/WinGdi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QRVGraphicsContext;

class KXRichText {
public:
    class IdSet;
    class TabStopList;
    class TextStyle;
    class TagEffectStyle;

    // One cached font: the logical font it was asked for (the cache key), its metrics on the device it was
    // first made on, and its handle.
    struct FontItem {
        LOGFONTA m_LogFont;
        TEXTMETRICA m_Metrics;
        HFONT m_Font = HFONT();
        HFONT GetFont();
        void DeleteFont();
    };

    // A run of text in one style. Runs of the model chain carry only text, style and next; laid-out copies
    // carry everything.
    struct TextRun {
        std::string m_Text;
        int32_t m_X = 0;
        int32_t m_Y = 0;
        int32_t m_Width = 0;
        int32_t m_Height = 0;
        int32_t m_JustificationExtra = 0;
        FontItem* m_Font = nullptr;
        std::vector<int32_t> m_Edges; // right edge of each character from m_X
        const TextStyle* m_Style = nullptr;
        TextRun* m_Next = nullptr;

        int32_t Length() const { return static_cast<int32_t>(m_Text.size()); }
        bool EndsWithLineEnd() const { return !m_Text.empty() && m_Text.back() == '\n'; }
        bool StartsWithTab() const { return !m_Text.empty() && m_Text[0] == '\t'; }
        bool EndsWithBlank() const { return !m_Text.empty() && m_Text.back() == ' '; }
        // The edge before character i (0 at the run's start).
        int32_t EdgeBefore(int32_t i) const;
    };

    // A laid-out line owning its runs.
    struct TextLine {
        int32_t m_Y = 0;
        int32_t m_Ascent = 0;
        int32_t m_Descent = 0;
        TextRun* m_FirstRun = nullptr;
        TextLine* m_Next = nullptr;
        int32_t Height() const { return m_Ascent + m_Descent; }
    };

    struct SelectionState {
        int32_t m_Anchor = 0;
        int32_t m_Start = -1; // caret or selection start, -1 for neither
        int32_t m_End = -1;   // selection end, -1 without a selection
    };

    KXRichText();
    virtual ~KXRichText();
    KXRichText(const KXRichText&) = delete;
    KXRichText& operator=(const KXRichText&) = delete;

    // Copies the chain from first up to but not including end with fresh texts and nothing measured, then
    // splits the copy at tabs; answers the last run copied.
    virtual TextRun* CopyRuns(TextRun* first, TextRun*& firstCopy, TextRun* end);
    // Measures a laid-out run within the available width; answers how many characters fit.
    virtual int32_t MeasureRun(TextRun* run, int32_t availableWidth);

    // ---- Process-wide fonts ----
    // The publication's character set, preferred when a font's face offers it.
    static void SetCharacterSet(uint32_t charSet);
    // Deletes every cached font; called at shutdown, after which no font handle may be used.
    static void FreeFontCache();
    static int32_t GetFontCacheCount();
    FontItem* FindOrCreateFont(LOGFONTA& font);

    // ---- Styles ----
    const TextStyle* FindEqualStyle(const TextStyle& style) const;
    const TextStyle* AddDerivedStyle(const TextStyle& style);
    const TextStyle* SharedStyle(const TextStyle& style);
    void SetDefaultStyle(const TextStyle& style);
    void GetDefaultStyle(TextStyle& style) const;
    const TextStyle* GetDefaultStylePointer() const { return m_BaseStyles.front().get(); }
    void SetTagEffectStyle(uint32_t tagId, const TextStyle& style);
    void RemoveTagEffectStyle(uint32_t tagId);
    void CollectTagIds(IdSet& ids) const;

    // ---- Settings ----
    void SetSize(int32_t width, int32_t height);
    void GetSize(int32_t& width, int32_t& height) const;
    void SetVerticalAlignment(int32_t alignment) { m_VerticalAlignment = alignment; }
    int32_t GetVerticalAlignment() const { return m_VerticalAlignment; }
    void SetShowPartialLines(int32_t show) { m_ShowPartialLines = show; }
    int32_t GetShowPartialLines() const { return m_ShowPartialLines; }
    // A width of 0 or less keeps the width in force.
    void SetDefaultTabWidth(int32_t width);
    int32_t GetDefaultTabWidth() const { return m_DefaultTabWidth; }
    void SetShadowOffset(int32_t dx, int32_t dy);
    void GetShadowOffset(int32_t& dx, int32_t& dy) const;
    void SetScrollPosition(int32_t x, int32_t y);
    void GetScrollPosition(int32_t& x, int32_t& y) const;
    int32_t GetLogPixelsY() const { return m_LogPixelsY; }

    // ---- Layout and drawing ----
    void Layout();
    void RelayoutRange(int32_t from, int32_t to);
    void ApplyTagEffects();
    void Draw(QRVGraphicsContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Lays the text out on the context's device and draws the lines from firstLine that fit entirely into
    // the page rectangle; firstLine becomes the first line of the next page. The first line is always
    // consumed, so that every page makes progress. Answers whether lines remain.
    bool DrawPage(int32_t& firstLine, int32_t left, int32_t top, int32_t right, int32_t bottom,
                  QRVGraphicsContext& context);
    int32_t GetTextHeight();
    int32_t GetLineCount();
    int32_t GetLineOfPosition(int32_t position);
    int32_t GetLineTop(int32_t index);
    int32_t GetLineHeight(int32_t index);
    bool IsLayoutValid() const { return m_LayoutValid; }
    const TextLine* GetFirstLine() const { return m_Lines; }

    // ---- Caret and selection ----
    bool SetCaret(int32_t position);
    void SetCaretAtPoint(int32_t x, int32_t y);
    bool ExtendSelection(int32_t position);
    void ExtendSelectionToPoint(int32_t x, int32_t y);
    bool MoveCaret(int32_t position);
    void ClearSelection() { m_SelectionActive = false; }
    void HideCaret() { m_CaretActive = false; }
    void SelectAll();
    bool GetSelection(int32_t& start, int32_t& end) const;
    bool GetCaret(int32_t& position) const;
    bool SelectTag(uint32_t tagId);
    void SaveSelection(SelectionState& state) const;
    void RestoreSelection(const SelectionState& state);
    int32_t GetLength() const;

    bool PreviousPosition(int32_t& position) const;
    bool NextPosition(int32_t& position) const;
    bool LineUpPosition(int32_t& position);
    bool LineDownPosition(int32_t& position);
    bool StartPosition(int32_t& position) const;
    bool LineStartPosition(int32_t& position);
    bool EndPosition(int32_t& position) const;
    bool LineEndPosition(int32_t& position);

    // ---- Editing ----
    void InsertText(const char* text, int32_t length);
    void InsertChar(char c) { InsertText(&c, 1); }
    void InsertString(const char* text) { InsertText(text, -1); }
    void DeleteForward();
    void ApplyParagraphStyle(const TextStyle& style);
    void GetSelectionStyle(TextStyle& style);

    // ---- Runs and hit testing ----
    TextRun* FindRun(int32_t position, int32_t& runStart) const;
    TextRun* FindLineRun(int32_t position, int32_t& runStart, TextLine*& line);
    int32_t HitTest(int32_t x, int32_t y, bool& inside, TextRun*& run);
    int32_t PositionFromPoint(int32_t x, int32_t y);
    void GetCaretRect(RECT& rect, int32_t position);
    void SplitRun(TextRun* run, int32_t index);
    void NormalizeRuns(TextRun* first, bool splitAtTabs);
    const TextRun* GetFirstRun() const { return m_Runs; }

    // ---- RTF ----
    bool GetRtf(KXString& rtf);
    void WriteRtf(KXString& rtf);
    bool SetRtf(const char* rtf);
    bool ReadRtf(const char* rtf);
    void GetSelectedText(KXString& text);
    // When set, tag ids are neither written nor read.
    void SetIdsOff(int32_t off) { m_IdsOff = off; }

protected:
    friend class KXMeasureGuard;
    // ---- Measuring context ----
    void BeginMeasure();
    void EndMeasure();
    QRVGraphicsContext* MeasureContext() const { return m_Measure; }
    void SelectMeasureFont(HFONT font);

    // ---- Layout steps ----
    void FreeLines();
    void CreateRunFonts(TextRun* run, bool allFollowing, const TextStyle* style = nullptr);
    bool FindTabStop(int32_t x, const TabStopList& stops, int32_t& kind, int32_t& position) const;
    void PlaceTab(TextRun* run, int64_t x, int64_t x0, int64_t width, TextRun*& searchStart);
    int32_t MeasureTabSegment(TextRun* tabRun, int32_t kind);
    TextRun* BreakLine(TextRun* first, int32_t x0, int32_t width, TextLine*& line);
    void AlignLine(TextLine* line, int32_t x0, int32_t width);
    void BuildLines(TextLine**& insertAt, TextRun* first, int32_t& y, bool startsParagraph);
    int32_t LineAdvance(const TextLine* line) const;
    void SetRunJustification(QRVGraphicsContext& context, const TextRun* run);
    // The blanks a run's justification extra is spread over: a chain's final blank takes no width.
    static int32_t JustifiedBlanksOf(const TextRun* run);
    void AlignVertically(TextLine* first);
    void ShiftLine(TextLine* line, int32_t dy);
    const TextStyle* EffectiveStyle(const TextRun* run);
    struct DrawState;
    void DrawLinePass(DrawState& state, TextLine* line, bool startsParagraph, int32_t lineChars);
    void DrawBullet(DrawState& state, TextLine* line);
    void DrawRunText(DrawState& state, TextRun* run, const TextStyle& style, bool lastOfLine);
    void InvertSelection(DrawState& state, TextLine* line, TextRun* run, int32_t runChars);
    void ShadowOffsetFor(const TextRun* run, int32_t& dx, int32_t& dy) const;
    void EnsureLayout();
    // One final line-end run in the default style.
    void ResetToEmptyText();
    static void FreeRunChain(TextRun* run);
    static void FreeLineChain(TextLine* line);

    // ---- Editing steps ----
    char CharAt(int32_t index) const;
    TextRun* PreviousRun(const TextRun* run) const;
    void ReplaceSelection(const char* text, int32_t length);
    void InsertAtCaret(const char* text, int32_t length);
    void JoinParagraphAttributes(int32_t start);
    bool ParagraphOfPosition(int32_t position, int32_t& start, int32_t& end) const;

    // ---- RTF steps ----
    struct RtfFont {
        std::string m_Face;
        int32_t m_Number;
    };
    struct RtfColor {
        COLORREF m_Color;
        int32_t m_Number;
    };
    void BuildRtfFontTable();
    void BuildRtfColorTable(const TextRun* first, const TextRun* end);
    void AddRtfColor(COLORREF colour);
    int32_t RtfColorNumber(COLORREF colour) const;
    void WriteRtfCharacterFormat(std::string& out, const TextStyle& style);
    void WriteRtfParagraph(std::string& out, const TextStyle& style);
    void WriteRtfText(std::string& out, const char* text, int32_t length);
    const char* ReadRtfControlWord(const char* p, std::string& word, int32_t& value);
    const char* ReadRtfGroup(const char* p, bool& handled);
    const char* ReadRtfFontTable(const char* p);
    const char* ReadRtfColorTable(const char* p);
    const char* SkipRtfGroup(const char* p);
    bool ApplyRtfCharacterWord(const std::string& word, int32_t value);
    bool ApplyRtfParagraphWord(const std::string& word, int32_t value);
    void ApplyRtfSymbolWord(const std::string& word, int32_t value);
    void AppendRtfText(const char* text, int32_t length);
    void CloseRtfRun();
    void StyleFinalRunAtTextEnd();
    void TakeRtfGroupStyle(TextRun* run);
    TextStyle& RtfGroupStyle() { return *m_RtfGroups.back(); }

    // ---- Fields ----
    int32_t m_LayoutWidth = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_ScrollX = 0;
    int32_t m_ScrollY = 0;
    int32_t m_ShowPartialLines = 1;
    int32_t m_DefaultTabWidth = 30;
    int32_t m_VerticalAlignment = 0;
    int32_t m_ShadowDx = 3;
    int32_t m_ShadowDy = 3;
    TextRun* m_Runs = nullptr;
    std::vector<std::unique_ptr<TagEffectStyle>> m_TagEffects; // newest last
    bool m_SelectionActive = false;
    int32_t m_Anchor = 0;
    int32_t m_SelectionStart = 0;
    int32_t m_SelectionEnd = 0;
    bool m_CaretActive = false;
    int32_t m_CaretPosition = 0;
    TextLine* m_Lines = nullptr;
    bool m_LayoutValid = false;
    bool m_IncrementalRelayout = true;
    QRVGraphicsContext* m_Measure = nullptr;
    int32_t m_MeasureNesting = 0;
    HFONT m_MeasureFont = HFONT(); // the font last selected into the measuring context
    HDC m_MeasureDC = HDC();
    std::unique_ptr<QRVGraphicsContext> m_OwnMeasure;
    int32_t m_LogPixelsY = 96;

    // RTF reader and writer state.
    std::vector<RtfFont> m_RtfFonts; // newest first
    std::vector<RtfColor> m_RtfColors;
    std::vector<std::unique_ptr<TextStyle>> m_RtfGroups;
    int32_t m_RtfTabKind = 0;
    int32_t m_RtfInsertPosition = 0;
    TextRun* m_RtfTail = nullptr;
    bool m_RtfTailFresh = false;
    bool m_RtfAppendedSincePlain = false;
    TextRun* m_RtfLastAppended = nullptr;
    int32_t m_IdsOff = 0;

    std::vector<std::unique_ptr<TextStyle>> m_DerivedStyles; // newest last
    std::vector<std::unique_ptr<TextStyle>> m_BaseStyles;    // the first is the default style
};

#include "richtext/KXRichTextStyle.h"

// The nesting of the measuring context: raised for a scope, lowered at its end.
class KXMeasureGuard {
public:
    explicit KXMeasureGuard(KXRichText& text);
    ~KXMeasureGuard();
    KXMeasureGuard(const KXMeasureGuard&) = delete;
    KXMeasureGuard& operator=(const KXMeasureGuard&) = delete;

private:
    KXRichText& m_Text;
};
