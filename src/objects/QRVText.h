// The page object that shows rich text inside its rectangle (less a margin taken from a border child):
// hypertext links on tagged runs, variable values shown in the text, text from an outside file, one
// section at a time, scrolling kept in step with a scroll bar, an input field bound to a variable, and
// runs highlighted one after the other in time with a sound.
#pragma once

#include "events/QRVEventList.h"
#include "events/QRVEventMap.h"
#include "objects/QRVHotSpot.h"
#include "objects/QRVPlayerObject.h"
#include "qrvfile/QRVString.h"
#include "richtext/KXRichText.h"

#include <cstdint>
#include <memory>
#include <vector>

class QRVRunView;

class QRVText : public QRVHotSpot, public KXRichText {
public:
    static constexpr int16_t kKind = 4;

    // Text flags.
    static constexpr uint32_t kPartialLines = 0x1;
    static constexpr uint32_t kSections = 0x2;
    static constexpr uint32_t kStartSoundWhenShown = 0x4;
    static constexpr uint32_t kWideBlanks = 0x8;

    // Input flags.
    static constexpr uint32_t kInputField = 0x1;
    static constexpr uint32_t kLetters = 0x2;
    static constexpr uint32_t kDigits = 0x4;
    static constexpr uint32_t kOtherCharacters = 0x8;
    static constexpr uint32_t kTabMovesFocus = 0x10;
    static constexpr uint32_t kEnterMovesFocus = 0x20;
    static constexpr uint32_t kMultiLine = 0x40;
    static constexpr uint32_t kStoreOnChange = 0x80;
    static constexpr uint32_t kUpperCase = 0x100;
    static constexpr uint32_t kLowerCase = 0x200;
    static constexpr uint32_t kFocusWhenShown = 0x400;
    static constexpr uint32_t kEnterTriggerOnLeave = 0x800;

    // Actions the text takes.
    static constexpr uint32_t kNextHighlightStep = 510;
    static constexpr uint32_t kScrollbarPosition = 607;
    static constexpr uint32_t kScrollbarUpdate = 600;

    enum LinkState : int32_t { kNormal = 0, kInactive = 1, kOver = 2, kPressed = 3 };

    // The runs whose style carries the tag id: a state shown in one of the text's four link styles, and
    // mouse triggers of its own.
    class QRVHypertextLink {
    public:
        explicit QRVHypertextLink(uint32_t tagId = 0) : m_TagId(tagId) {}
        virtual ~QRVHypertextLink() = default;
        QRVHypertextLink(const QRVHypertextLink&) = delete;
        QRVHypertextLink& operator=(const QRVHypertextLink&) = delete;

        // The same tag id with copies of the event list and map.
        virtual QRVHypertextLink* Clone() const;
        // Pointer codes 2 to 8; inside: the point lies in the box of a run that carries the tag.
        virtual void HandlePointer(const QRVGraphicalObjectAction& action, bool inside, QRVText& text);
        // Runs the event of every map entry that matches the mouse trigger code.
        void FireTrigger(uint16_t mouseCode);
        // The tag shows the link style of the current state.
        void Restyle(QRVText& text);

        uint32_t m_TagId;
        int32_t m_State = kNormal;
        QRVEventList m_Events;
        QRVEventMap m_EventMap;
    };

    class QRVTextProperties : public QRVHotSpot::QRVHotSpotProperties {
    public:
        QRVTextProperties();
        QRVTextProperties(const QRVTextProperties& other);
        QRVTextProperties& operator=(const QRVTextProperties&) = delete;

        // The hot-spot record, then (unless the content is absent) the text fields.
        void Read(QRVCompiledFile& file) override;
        QRVObjectProperties* Clone() const override { return new QRVTextProperties(*this); }
        void CopyFrom(const QRVObjectProperties& other) override;
        // The text fields as a fresh rich text has them.
        void LoadFromRichText(KXRichText& text);
        void ApplyToRichText(KXRichText& text);
        // The link style of a state.
        const KXRichText::TextStyle& LinkStyleOf(int32_t state) const;

        QRVObjectCode m_ScrollbarCode = QRVObjectCode::None();
        int32_t m_ScrollMode = 0;
        QRVString m_Text;
        int32_t m_VerticalAlignment = 0;
        uint32_t m_TextFlags = kPartialLines;
        int32_t m_TabWidth = 30;
        int32_t m_ShadowX = 3;
        int32_t m_ShadowY = 3;
        KXRichText::TextStyle m_DefaultStyle;
        KXRichText::TextStyle m_HighlightStyle;
        std::vector<uint32_t> m_StepTags;
        std::vector<int32_t> m_StepEndTimes;
        QRVObjectCode m_SoundCode = QRVObjectCode::None();
        uint32_t m_InputFlags = 0x8E;
        KXString m_VariableName;
        int32_t m_MaxLength = 0;
        std::vector<std::unique_ptr<QRVHypertextLink>> m_Links;
        // Normal, over, inactive, pressed: the file's order.
        KXRichText::TextStyle m_LinkStyles[4];
        QRVObjectCode m_ExternalTextCode = QRVObjectCode::None();
        QRVObjectCode m_SpareCode = QRVObjectCode::None();
        uint8_t m_Pending = 0;
        uint8_t m_Smoothing = 1;

    private:
        void ReadTextFields(QRVCompiledFile& file);
        void CopyOwnFields(const QRVTextProperties& source);
    };

    QRVText(uint32_t classWord, int32_t number);
    QRVText(const QRVText& other);
    ~QRVText() override;

    // ---- Page object ----
    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override;
    void EnterPageInstance(QRVPageInstance& instance, bool active) override;
    void LeavePageInstance(bool active) override;
    void Show(int32_t depth) override;
    void Hide(int32_t depth) override;
    void Paint(const QRVRect& clip, QRVGraphicsContext& context) override;
    void SetBounds(const QRVRect& rect) override;
    int32_t GetHeightForWidth(int32_t width) override;
    bool NeedsOwnSurface() override;
    bool HasNoPicture(bool withChildren) override;
    void UpdateFlags() override;
    bool OnMouseMove(const QRVGraphicalObjectAction& event) override;
    void FireLeftDown(uint32_t bits) override;
    void FireLeftUp(uint32_t bits) override;
    void FireRightDown(uint32_t bits) override;
    void FireRightUp(uint32_t bits) override;
    void FireMouseLeave(uint32_t bits) override;

    // ---- Rich text ----
    TextRun* CopyRuns(TextRun* first, TextRun*& firstCopy, TextRun* end) override;
    int32_t MeasureRun(TextRun* run, int32_t availableWidth) override;

    // ---- Scrolling ----
    void UpdateScrollbar();
    void ScrollLineUp();
    void ScrollLineDown();
    void ScrollPageUp();
    void ScrollPageDown();
    void ScrollParagraphUp();
    void ScrollParagraphDown();
    void ScrollToLine(int32_t line);
    void ScrollToFraction(double position);
    void ScrollIntoView(int32_t position);

    // ---- Input field ----
    void TakeFocus();
    void MoveFocusToNextField(bool next);
    void StoreInputVariable();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    bool HasFocus() const { return m_HasFocus; }
    bool IsInputField();

    // ---- Sound and highlighting ----
    void StartLinkedSound();
    void StopLinkedSound();
    void HighlightStep();
    int32_t GetHighlightIndex() const { return m_HighlightIndex; }
    bool IsHighlightArmed() const { return m_HighlightArmed; }

    void LoadExternalText();
    int32_t GetCurrentSection() const { return m_CurrentSection; }
    int32_t GetSectionCount() const { return m_SectionCount; }
    bool IsPointerOverLink() const { return m_PointerOverLink; }
    void SetPointerOverLink(bool over) { m_PointerOverLink = over; }
    bool IsSmoothDrawing() const { return m_SmoothDrawing; }
    int32_t GetMarginX() const { return m_MarginX; }
    int32_t GetMarginY() const { return m_MarginY; }
    int32_t GetVisibleHeight() const;
    QRVTextProperties& GetTextProperties();
    // Redraws the object when it shows.
    void Redraw();

private:
    void ResetState();
    void ComputeMargins();
    void ApplyPendingProperties();
    bool HasVariableReferences() const;
    void BindLinks();
    void ComputeSections();
    void LoadInputVariable();
    bool IsInScreenView() const;
    bool IsInPrinterOrScreenView() const;
    void DrawText(QRVGraphicsContext& context);
    void DrawSmoothly(const QRVRect& clip, QRVGraphicsContext& context);
    void PostToObject(const QRVObjectCode& target, QRVObjectAction* action, int32_t delayMs);
    void SetScrollY(int32_t y);
    void EndScroll();
    void ShowSection(int32_t section);
    // The line holding the scroll position, and whether the position is exactly its top.
    struct TopLineInfo {
        int32_t index;
        bool exact;
    };
    TopLineInfo TopLine();
    // In sections mode a step goes to the neighbouring section; answers whether it did.
    bool StepSection(int32_t direction);
    int32_t MaxScrollY();
    bool ParagraphStartLine(int32_t line);
    void OnVariableChanged(const KXString& name);

    // Links and the pointer.
    bool HandleLinkPointer(const QRVGraphicalObjectAction& action);
    void FireOwnMouse(uint16_t kind, uint32_t bits);
    // Input field.
    bool HandleInputPointer(const QRVGraphicalObjectAction& action);
    void LoseFocus();
    bool OnInputKeyDown(uint32_t key);
    bool OnInputChar(uint32_t ch);
    bool AcceptsCharacter(char& c);
    void InsertFiltered(const std::string& text);
    void MoveCaretByKey(uint32_t key, bool shift, bool control);
    int32_t SkipVariableRun(int32_t position, bool towardStart) const;
    void DeleteByKey(bool backspace);
    void AfterEdit();
    void UpdateCaret(bool scroll);
    void RemoveCaret();
    POINT TextAreaPoint(const QRVGraphicalObjectAction& action) const;

    QRVRunView* m_RunView = nullptr;
    bool m_HasFocus = false;
    bool m_MouseSelecting = false;
    bool m_CaretShown = false;
    int32_t m_CaretHeight = 0;
    bool m_HighlightArmed = false;
    int32_t m_HighlightIndex = 0;
    uint32_t m_HighlightStart = 0;
    int32_t m_CurrentSection = 0;
    int32_t m_SectionCount = 0;
    std::vector<int32_t> m_SectionTops;
    std::vector<int32_t> m_SectionHeights;
    int32_t m_MarginX = 0;
    int32_t m_MarginY = 0;
    bool m_PointerOverLink = false;
    bool m_SmoothDrawing = false;
    // Held off while the field itself stores its value or moves the focus with Enter.
    bool m_StoringVariable = false;
    bool m_EnterMovingFocus = false;
};

// The stored class (1,4).
using QRVPlayerText = QRVPlayerObject<QRVText, QRVText::QRVTextProperties>;
