// A vertical scroll bar made of child objects of the design: an up-arrow and a down-arrow button, a track
// and a thumb. It controls one target, in practice a text, through actions: it places the thumb from the
// position and proportion the target reports, lets the reader drag the thumb and click beside it for page
// steps that repeat while the button is held, and draws an optional black outline. The arrows are plain
// buttons whose own events scroll the target.
#pragma once

#include "objects/QRVHotSpot.h"
#include "objects/QRVPlayerObject.h"

#include <cstdint>

class QRVGraphicalObjectAction;
class QRVScrollbarObjectAction;

class QRVScrollbar : public QRVHotSpot {
public:
    static constexpr int16_t kKind = 16;

    // Files of this version and older store four more object codes after the arrows.
    static constexpr uint32_t kLastVersionWithExtraCodes = 0x100001;
    static constexpr int32_t kMinimumThumbLength = 10;
    // The repeat delay when the keyboard speed cannot be read.
    static constexpr DWORD kDefaultRepeatDelayMs = 100;

    // Actions sent to the target.
    static constexpr uint32_t kScrollToFirstLine = 511;
    static constexpr uint32_t kPageUp = 602;
    static constexpr uint32_t kPageDown = 605;
    static constexpr uint32_t kThumbMoved = 607;

    class QRVScrollbarProperties : public QRVHotSpot::QRVHotSpotProperties {
    public:
        QRVScrollbarProperties() = default;
        QRVScrollbarProperties(const QRVScrollbarProperties& other);
        QRVScrollbarProperties& operator=(const QRVScrollbarProperties&) = delete;

        // The scroll bar's own fields in the object's data record, then the hot-spot record.
        void Read(QRVCompiledFile& file) override;
        // Each field on its own: a record that ends before it leaves its short value.
        void ReadScrollbarFields(QRVCompiledFile& file);
        QRVObjectProperties* Clone() const override { return new QRVScrollbarProperties(*this); }
        void CopyFrom(const QRVObjectProperties& other) override;

        QRVObjectCode m_Target = QRVObjectCode::None();
        // 0: the parts stay where the design put them, the thumb never moves and drags do nothing.
        int32_t m_Active = 1;
        QRVObjectCode m_UpArrow = QRVObjectCode::None();
        QRVObjectCode m_DownArrow = QRVObjectCode::None();
        QRVObjectCode m_Thumb = QRVObjectCode::None();
        QRVObjectCode m_Track = QRVObjectCode::None();
        // The visible part of the target and its scroll position, both 0 to 1.
        double m_Proportion = 0.1;
        double m_Position = 0.0;
        uint8_t m_Outline = 0;
        // The thumb's length follows the proportion.
        uint8_t m_ProportionalThumb = 1;

    private:
        void CopyOwnFields(const QRVScrollbarProperties& source);
    };

    QRVScrollbar(uint32_t classWord, int32_t number) : QRVHotSpot(classWord, number) {}
    // A copy starts idle.
    QRVScrollbar(const QRVScrollbar& other) : QRVHotSpot(other) {}

    // Presses and releases for the thumb and the page steps, the target's position reports and the
    // repeat of a held press beside the thumb; the rest as a hot spot.
    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override;
    // The activation, then the target scrolls to its first line.
    void EnterPageInstance(QRVPageInstance& instance, bool active) override;
    // The outline, then the children; the scroll bar has no picture of its own.
    void Paint(const QRVRect& clip, QRVGraphicsContext& context) override;
    // An outline is something to draw even without a picture.
    bool HasNoPicture(bool withChildren) override;
    // The parts are laid out in the bounds instead of each filling them.
    void LayoutChildren(const QRVRect& rect) override { LayoutParts(rect); }

    // Arrows at the ends, the track between them and the thumb on the track.
    void LayoutParts(const QRVRect& rect);
    // The thumb's length and place on the track from the proportion and the position; barWidth is the
    // scroll bar's width.
    void LayoutThumb(int32_t barWidth);
    // One page step toward the point: 602 above the thumb, 605 below it, nothing elsewhere. Answers
    // whether a step was sent.
    bool PageStep(int32_t x, int32_t y);
    // The graphical child with the code, at any depth; null for no such child.
    QRVGraphicalObject* FindPart(const QRVObjectCode& code);

    bool IsDraggingThumb() const { return m_dragging; }
    QRVScrollbarProperties& GetScrollbarProperties();

private:
    // An inactive bar shows each part at its design rectangle, moved as the bar was.
    void PlacePartsAtDesign(const QRVRect& bounds);
    bool IsActive() { return GetScrollbarProperties().m_Active != 0; }
    // 602 or 605 for a point above or below the thumb in its column, else 0.
    uint32_t StepCodeToward(int32_t x, int32_t y);
    bool OnPress(const QRVGraphicalObjectAction& event);
    void OnDragPointer(const QRVGraphicalObjectAction& event);
    void BeginThumbDrag(const QRVGraphicalObjectAction& event, const QRVRect& thumb);
    void EndThumbDrag();
    void FollowPointer(int32_t y);
    void TakeTargetState(const QRVScrollbarObjectAction& report);
    // The repeat of the current left press beside the thumb; false leaves the action to the hot spot.
    bool RepeatPageStep(const QRVObjectAction& action);
    // The target's action with the scroll bar's view and page codes.
    void Address(QRVObjectAction& action);
    void SendPageStep(uint32_t code);
    void SendThumbPosition(double position);

    bool m_dragging = false;
    int32_t m_pressX = 0;
    int32_t m_pressY = 0;
    int32_t m_thumbLeftAtPress = 0;
    int32_t m_thumbTopAtPress = 0;
    // The press that began the drag: 2 left or 5 right; its release ends the drag.
    uint32_t m_dragButton = 0;
    // The page step the current press made: its repeats go the same way only.
    uint32_t m_pressStep = 0;
};

// The stored class (1,16).
using QRVPlayerScrollbar = QRVPlayerObject<QRVScrollbar, QRVScrollbar::QRVScrollbarProperties>;
