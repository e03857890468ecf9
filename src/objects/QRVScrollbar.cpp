/*
 * Lays out a scroll bar's child parts and turns pointer input into actions for its target.
 * HandleAction sorts what arrives: a state report goes to TakeTargetState, a press to OnPress, and
 * moves and releases during a drag to OnDragPointer. The record's m_Position and m_Proportion are
 * the shared state: reports write both, a drag writes the position, and LayoutThumb turns them
 * into the thumb's rectangle. The track has to be placed before the thumb, whose place is worked
 * out from the track's bounds. Page steps are posted to the queue, while thumb positions are
 * delivered directly.
 */
#include "objects/QRVScrollbar.h"

#include "events/QRVActionKinds.h"
#include "interfaces/QRVApp.h"
#include "objects/QRVButton.h"
#include "objects/QRVImage.h"
#include "platform/WinUser.h"
#include "player/QRVRunView.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "render/QRVClipSaver.h"
#include "render/QRVGfxImage.h"
#include "render/QRVGraphicsContext.h"
#include "resources/QRVClassRegistry.h"

#include <algorithm>
#include <cmath>

namespace {

const QRVClassRegistration registration(QRVGraphicalObject::kCategory, QRVScrollbar::kKind,
                                        QRVCreateObject<QRVPlayerScrollbar>);

// Pointer action codes; the hot spot's kLeftDown and its twins are trigger kinds.
constexpr uint32_t kPressLeft = 2, kReleaseLeft = 3, kPressRight = 5, kReleaseRight = 6, kPointerMove = 8;
constexpr uint32_t kCaptureLost = 17;
// The scroll bar's 607 marks its position as filled in.
constexpr int16_t kThumbFlags = QRVScrollbarObjectAction::kPositionSet;

// Positions and proportions are kept within 0 to 1; anything that is not at least 0, NaN too, is 0.
double ClampUnit(double value) {
    return value >= 0.0 ? std::min(value, 1.0) : 0.0;
}

// Geometry is worked out in 64 bits and stored in 32, wrapping as rectangles do.
int32_t To32(int64_t value) {
    return static_cast<int32_t>(value);
}

// Each code is optional: a record that ends before it leaves None, which FindPart answers with
// null.
void ReadCode(QRVObjectCode& code, QRVFile& file) {
    ReadOptional(code, QRVObjectCode::None(), [&] { return ReadObjectCode(file); });
}

// The width and height of the picture an object draws stretched with its proportions kept, loaded for
// the measurement when it was not loaded. False when the object does not draw it so, has no picture or
// the picture has no area.
bool KeptAspectPictureSize(QRVGraphicalObject& object, int32_t& width, int32_t& height) {
    const QRVImageLoadParams& placement = object.GetGraphicalProperties().m_Placement;
    if (placement.m_DrawMode != kImageStretched || placement.m_KeepAspect == 0)
        return false;
    // Only a picture loaded for this measurement is released again, so one the object already held
    // stays loaded.
    const bool loadedHere = object.GetPicture() == nullptr;
    if (loadedHere)
        object.LoadPicture();
    // Zeroed first, so that an object whose picture could not be loaded fails the area test below.
    width = height = 0;
    int32_t bits = 0;
    if (QRVGfxImage* picture = object.GetPicture())
        picture->GetSize(width, height, bits);
    if (loadedHere)
        object.ReleasePicture();
    return width > 0 && height > 0;
}

// The first direct child that is an image.
QRVGraphicalObject* FirstImageChild(QRVGraphicalObject& object) {
    for (int32_t index = 0; index < object.GetChildCount(); ++index) {
        if (auto* image = dynamic_cast<QRVImage*>(object.GetChildAt(index)))
            return image;
    }
    return nullptr;
}

} // namespace

// ---- Record ----

QRVScrollbar::QRVScrollbarProperties::QRVScrollbarProperties(const QRVScrollbarProperties& other)
    : QRVHotSpotProperties(other) {
    CopyOwnFields(other);
}

void QRVScrollbar::QRVScrollbarProperties::Read(QRVCompiledFile& file) {
    ReadScrollbarFields(file);
    QRVHotSpotProperties::Read(file);
}

// The order of the reads is the file's layout. Moving one shifts every field after it, and the
// hot-spot record that Read takes next.
void QRVScrollbar::QRVScrollbarProperties::ReadScrollbarFields(QRVCompiledFile& file) {
    ReadCode(m_Target, file);
    ReadOptional(m_Active, int32_t{1}, [&] { return ReadInt32(file); });
    ReadCode(m_UpArrow, file);
    ReadCode(m_DownArrow, file);
    // The four extra codes are read only to move past them; without this the thumb's code would be
    // taken from the first of them in a file of version 0x100001 or older.
    if (file.GetVersion() <= kLastVersionWithExtraCodes) {
        QRVObjectCode dropped;
        for (int i = 0; i < 4; ++i)
            ReadCode(dropped, file);
    }
    ReadCode(m_Thumb, file);
    ReadCode(m_Track, file);
    ReadOptional(m_Proportion, 0.1, [&] { return ReadDouble(file); });
    ReadOptional(m_Position, 0.0, [&] { return ReadDouble(file); });
    ReadOptional(m_Outline, uint8_t{0}, [&] { return ReadUInt8(file); });
    ReadOptional(m_ProportionalThumb, uint8_t{1}, [&] { return ReadUInt8(file); });
}

// A record of another class, or the record itself, changes nothing, not even the hot-spot fields.
void QRVScrollbar::QRVScrollbarProperties::CopyFrom(const QRVObjectProperties& other) {
    const auto* source = dynamic_cast<const QRVScrollbarProperties*>(&other);
    if (!source || source == this)
        return;
    CopyOwnFields(*source);
    QRVHotSpotProperties::CopyFrom(other);
}

// Both the copy constructor and CopyFrom copy through here, so a new field has to be added to this
// list or cloned objects lose it.
void QRVScrollbar::QRVScrollbarProperties::CopyOwnFields(const QRVScrollbarProperties& source) {
    m_Target = source.m_Target;
    m_Active = source.m_Active;
    m_UpArrow = source.m_UpArrow;
    m_DownArrow = source.m_DownArrow;
    m_Thumb = source.m_Thumb;
    m_Track = source.m_Track;
    m_Proportion = source.m_Proportion;
    m_Position = source.m_Position;
    m_Outline = source.m_Outline;
    m_ProportionalThumb = source.m_ProportionalThumb;
}

// The unchecked cast relies on the concrete class embedding a QRVScrollbarProperties, as
// QRVPlayerScrollbar does.
QRVScrollbar::QRVScrollbarProperties& QRVScrollbar::GetScrollbarProperties() {
    return static_cast<QRVScrollbarProperties&>(GetGraphicalProperties());
}

// ---- Parts and layout ----

QRVGraphicalObject* QRVScrollbar::FindPart(const QRVObjectCode& code) {
    if (code.IsNone())
        return nullptr;
    return dynamic_cast<QRVGraphicalObject*>(FindChild(code, true));
}

// Works inward from the bounds: the outline, then the arrows each take their share of r, the track
// gets what is left, and the thumb comes last.
void QRVScrollbar::LayoutParts(const QRVRect& bounds) {
    // Children that are no part fill the bar, as every object's children do.
    QRVHotSpot::LayoutChildren(bounds);
    const QRVScrollbarProperties& p = GetScrollbarProperties();
    if (!IsActive()) {
        PlacePartsAtDesign(bounds);
        return;
    }
    QRVRect r = bounds;
    // One pixel on each side keeps the parts off the outline that Paint draws along the bounds.
    if (p.m_Outline)
        r.Inflate(-1, -1);
    // A hidden arrow, or a part that is not a button, counts as absent and leaves its room to the
    // track.
    auto visibleArrow = [this](const QRVObjectCode& code) -> QRVGraphicalObject* {
        auto* button = dynamic_cast<QRVButton*>(FindPart(code));
        return button && button->GetGraphicalProperties().m_Visible != 0 ? button : nullptr;
    };
    QRVGraphicalObject* up = visibleArrow(p.m_UpArrow);
    QRVGraphicalObject* down = visibleArrow(p.m_DownArrow);
    const int64_t arrows = (up ? 1 : 0) + (down ? 1 : 0);
    if (arrows > 0) {
        const int64_t width = int64_t{r.right} - r.left;
        const int64_t halfHeight = (int64_t{r.bottom} - r.top) / 2;
        // Plain arrows are square unless together they would take more than half the height, which
        // they then share. Two arrows in a bar 20 wide and 60 high would need 40 of the 30
        // allowed, so each gets 15 and the track keeps 30; at a height of 100 each is 20 high.
        const int64_t plain = arrows * width > halfHeight ? halfHeight / arrows : width;
        auto arrowHeight = [&](QRVGraphicalObject& arrow) {
            int32_t pictureWidth = 0, pictureHeight = 0;
            if (KeptAspectPictureSize(arrow, pictureWidth, pictureHeight))
                return width * pictureWidth / pictureHeight;
            return plain;
        };
        if (up) {
            const int32_t bottom = To32(r.top + arrowHeight(*up));
            up->SetBounds(QRVRect(r.left, r.top, r.right, bottom));
            r.top = bottom;
        }
        if (down) {
            const int32_t top = To32(r.bottom - arrowHeight(*down));
            down->SetBounds(QRVRect(r.left, top, r.right, r.bottom));
            r.bottom = top;
        }
    }
    if (QRVGraphicalObject* track = FindPart(p.m_Track))
        track->SetBounds(r);
    LayoutThumb(bounds.GetWidth());
}

// Every part moves by the distance the bar itself has moved from its design place: a bar designed
// at left 100 and now at 130 shifts its parts by 30. Sizes stay as designed.
void QRVScrollbar::PlacePartsAtDesign(const QRVRect& bounds) {
    const QRVScrollbarProperties& p = GetScrollbarProperties();
    const QRVRect& design = p.m_DesignRect;
    const int32_t dx = To32(int64_t{bounds.left} - design.left);
    const int32_t dy = To32(int64_t{bounds.top} - design.top);
    // Outer parts first, so that a part inside another ends where its own design puts it.
    for (const QRVObjectCode* code : {&p.m_Track, &p.m_UpArrow, &p.m_DownArrow, &p.m_Thumb}) {
        if (QRVGraphicalObject* part = FindPart(*code))
            part->SetBounds(part->GetDesignRect().GetTranslated(dx, dy));
    }
}

// The length comes from the first rule that applies: the thumb's stretched picture, the proportion
// of the track, or the bar's width. With a track 200 high, a proportion of 0.25 and a position of
// 0.5, the thumb is 50 long, can travel 150 and starts 75 below the track's top.
void QRVScrollbar::LayoutThumb(int32_t barWidth) {
    const QRVScrollbarProperties& p = GetScrollbarProperties();
    QRVGraphicalObject* track = FindPart(p.m_Track);
    QRVGraphicalObject* thumb = FindPart(p.m_Thumb);
    if (!track || !thumb || !IsActive())
        return;
    const QRVRect t = track->GetBounds();
    const int64_t trackHeight = int64_t{t.bottom} - t.top;
    int64_t length = barWidth;
    int32_t pictureWidth = 0, pictureHeight = 0;
    QRVGraphicalObject* image = FirstImageChild(*thumb);
    if (image && KeptAspectPictureSize(*image, pictureWidth, pictureHeight))
        length = int64_t{barWidth} * pictureWidth / pictureHeight;
    else if (p.m_ProportionalThumb)
        length = static_cast<int64_t>(static_cast<double>(trackHeight) * ClampUnit(p.m_Proportion));
    // A very small proportion would leave nothing to grab: 0.01 of a track 200 high is 2, raised
    // here to 10.
    length = std::max<int64_t>(length, kMinimumThumbLength);
    const double travel = static_cast<double>(trackHeight - length);
    const int64_t top = t.top + std::llround(travel * ClampUnit(p.m_Position));
    thumb->SetBounds(QRVRect(t.left, To32(top), t.right, To32(top + length)));
}

// ---- Page life cycle and drawing ----

void QRVScrollbar::EnterPageInstance(QRVPageInstance& instance, bool active) {
    // A drag cut short by leaving the page must not go on when the page is entered again.
    m_dragging = false;
    QRVHotSpot::EnterPageInstance(instance, active);
    if (!g_pQRVApp)
        return;
    // This action lives on the stack, so its delivery has to be complete when DeliverAction
    // returns; the posted ones are allocated with new instead.
    QRVObjectAction first;
    first.SetActionCode(kScrollToFirstLine);
    Address(first);
    g_pQRVApp->DeliverAction(first);
}

void QRVScrollbar::Paint(const QRVRect& clip, QRVGraphicsContext& context) {
    QRVClipSaver saver(context);
    context.SetClipRect(clip);
    if (GetScrollbarProperties().m_Outline) {
        context.SetSolidPen(0);
        // With a null brush only the border is drawn and the inside is left as it was.
        context.SetNullBrush();
        context.DrawRectangle(GetBounds());
    }
    PaintChildren(clip, context);
}

bool QRVScrollbar::HasNoPicture(bool withChildren) {
    if (GetScrollbarProperties().m_Outline)
        return false;
    return QRVHotSpot::HasNoPicture(withChildren);
}

// ---- Actions ----

bool QRVScrollbar::HandleAction(QRVObjectAction& action, QRVActionContext& context) {
    // An action for another object is refused outright and does not reach the hot spot either.
    if (!(action.GetTarget() == GetCode()))
        return false;
    // The class alone marks a report; its action code is not looked at.
    if (const auto* report = dynamic_cast<const QRVScrollbarObjectAction*>(&action)) {
        TakeTargetState(*report);
        return true;
    }
    const uint32_t code = action.GetActionCode();
    if (const auto* pointer = dynamic_cast<const QRVGraphicalObjectAction*>(&action)) {
        if ((code == kPressLeft || code == kPressRight) && IsVisible()) {
            // A press on the thumb ends here. A press beside it goes on to the hot spot as well,
            // because RepeatPageStep later relies on the press number and mouse state kept there.
            if (OnPress(*pointer))
                return true;
        } else if ((code == kReleaseLeft || code == kReleaseRight || code == kPointerMove) && m_dragging) {
            OnDragPointer(*pointer);
        } else if (code == kCaptureLost) {
            // The capture is already gone, so the flag is cleared without releasing anything; the
            // thumb stays where the last move put it.
            m_dragging = false;
        }
    }
    if (code == kAutoRepeatAction && RepeatPageStep(action))
        return true;
    return QRVHotSpot::HandleAction(action, context);
}

void QRVScrollbar::Address(QRVObjectAction& action) {
    action.SetTarget(GetScrollbarProperties().m_Target);
    QRVObjectCode viewCode, pageCode;
    GetViewCode(viewCode);
    GetPageCode(pageCode);
    action.SetViewCode(viewCode);
    action.SetPageCode(pageCode);
}

void QRVScrollbar::TakeTargetState(const QRVScrollbarObjectAction& report) {
    // A report without flags carries no state. One with any flag is taken whole, position and
    // proportion together.
    if (report.m_flags == 0)
        return;
    QRVScrollbarProperties& p = GetScrollbarProperties();
    p.m_Position = ClampUnit(report.m_position);
    p.m_Proportion = ClampUnit(report.m_proportion);
    // Only the thumb depends on these two values, so the arrows and the track are not laid out
    // again.
    LayoutThumb(GetBounds().GetWidth());
    Invalidate();
}

// ---- Thumb and page steps ----

bool QRVScrollbar::OnPress(const QRVGraphicalObjectAction& event) {
    // The drag belongs to the button that began it.
    if (m_dragging)
        return true;
    // The thumb is tested first, with its right and bottom edges outside it, as rectangles count
    // them.
    QRVGraphicalObject* thumb = FindPart(GetScrollbarProperties().m_Thumb);
    if (thumb) {
        const QRVRect& r = thumb->GetBounds();
        if (event.m_x >= r.left && event.m_x < r.right && event.m_y >= r.top && event.m_y < r.bottom) {
            BeginThumbDrag(event, r);
            return true;
        }
    }
    // Stays 0 for a press that makes no step, so that no repeat can match it. A right press steps
    // once too, but its repeats are refused by RepeatPageStep.
    m_pressStep = 0;
    if (PageStep(event.m_x, event.m_y))
        m_pressStep = StepCodeToward(event.m_x, event.m_y);
    return false;
}

void QRVScrollbar::BeginThumbDrag(const QRVGraphicalObjectAction& event, const QRVRect& thumb) {
    m_pressX = event.m_x;
    m_pressY = event.m_y;
    m_thumbLeftAtPress = thumb.left;
    m_thumbTopAtPress = thumb.top;
    m_dragButton = event.GetActionCode();
    if (QRVRunView* view = GetRunView())
        view->SetCaptureObject(this);
    // Set after taking the capture: handing it over tells the old holder that it lost it.
    m_dragging = true;
}

void QRVScrollbar::OnDragPointer(const QRVGraphicalObjectAction& event) {
    // The release point counts as a last move, so the thumb ends where the button was let go.
    FollowPointer(event.m_y);
    const uint32_t code = event.GetActionCode();
    // A left release ends any drag; a right release only the drag its press began.
    if (code == kReleaseLeft || (code == kReleaseRight && m_dragButton == kPressRight))
        EndThumbDrag();
}

void QRVScrollbar::EndThumbDrag() {
    m_dragging = false;
    if (QRVRunView* view = GetRunView())
        view->ReleaseCaptureObject(this);
}

void QRVScrollbar::FollowPointer(int32_t y) {
    const QRVScrollbarProperties& p = GetScrollbarProperties();
    QRVGraphicalObject* track = FindPart(p.m_Track);
    QRVGraphicalObject* thumb = FindPart(p.m_Thumb);
    if (!IsActive() || !track || !thumb)
        return;
    const QRVRect t = track->GetBounds();
    const QRVRect old = thumb->GetBounds();
    const int64_t height = int64_t{old.bottom} - old.top;
    const int64_t lowest = t.bottom - height;
    // Measured from the press and not from the previous move, so rounding and limiting do not add
    // up. A thumb whose top was 40, pressed at y 45 and dragged to y 75, goes to 70.
    int64_t top = int64_t{m_thumbTopAtPress} + (int64_t{y} - m_pressY);
    // The track's top is applied last and therefore wins when the thumb is longer than the track.
    top = std::max<int64_t>(std::min(top, lowest), t.top);
    thumb->SetBounds(QRVRect(old.left, To32(top), old.right, To32(top + height)));
    Invalidate();
    // The position is the part of the free travel already covered. On a track from 100 to 300 with
    // a thumb 50 long, a top of 175 gives 75 / 150 = 0.5. A thumb that fills the track has no
    // travel and reports 0 rather than dividing by zero.
    const int64_t travel = (int64_t{t.bottom} - t.top) - height;
    const double position = travel > 0 ? static_cast<double>(top - t.top) / static_cast<double>(travel) : 0.0;
    // Stored as well as sent, so that the next layout of the bar keeps the thumb where it was
    // dragged.
    GetScrollbarProperties().m_Position = position;
    SendThumbPosition(position);
}

uint32_t QRVScrollbar::StepCodeToward(int32_t x, int32_t y) {
    QRVGraphicalObject* thumb = FindPart(GetScrollbarProperties().m_Thumb);
    // Without a thumb the right edge, -1, lies before the left edge, 0, so the column test below
    // rejects every x and no step is made.
    const QRVRect t = thumb ? thumb->GetBounds() : QRVRect(0, 0, -1, -1);
    if (x < t.left || x >= t.right)
        return 0;
    const QRVRect& bounds = GetBounds();
    // The thumb's own rows give no step. With a thumb from 100 to 140, y 99 answers 602, y 100 to
    // 139 answer 0 and y 140 answers 605.
    if (y >= bounds.top && y < t.top)
        return kPageUp;
    if (y >= t.bottom && y < bounds.bottom)
        return kPageDown;
    return 0;
}

bool QRVScrollbar::PageStep(int32_t x, int32_t y) {
    const uint32_t code = StepCodeToward(x, y);
    if (code != 0)
        SendPageStep(code);
    return code != 0;
}

bool QRVScrollbar::RepeatPageStep(const QRVObjectAction& action) {
    // A repeat can still be queued after its press has ended. The press number rejects one left
    // from an earlier press, and the mouse state and the button itself reject one whose button has
    // come up.
    const auto* repeat = dynamic_cast<const QRVHotspotAutoRepeatObjectAction*>(&action);
    if (!repeat || repeat->m_Right || repeat->m_PressNumber != GetPressNumber() ||
        GetMouseState() != kPressed || !IsButtonStillDown(false))
        return false;
    // A thumb that jumped past the press point stops the repeat rather than stepping back.
    const uint32_t code = StepCodeToward(repeat->m_X, repeat->m_Y);
    if (code == 0 || code != m_pressStep)
        return false;
    SendPageStep(code);
    // The system's keyboard speed (0 to 31) serves as the delay in milliseconds; the queue's grid makes
    // the steps fall about every 55 ms.
    DWORD delay = 0;
    if (!SystemParametersInfoA(SPI_GETKEYBOARDSPEED, 0, &delay, 0))
        delay = kDefaultRepeatDelayMs;
    // The copy carries the same point and press number, so the next round makes the same checks.
    // This chain goes on until one of them fails.
    auto* next = new QRVHotspotAutoRepeatObjectAction(*repeat);
    PostToSelf(next, static_cast<int32_t>(delay));
    return true;
}

void QRVScrollbar::SendPageStep(uint32_t code) {
    if (!g_pQRVApp)
        return;
    auto* step = new QRVObjectAction();
    step->SetActionCode(code);
    Address(*step);
    g_pQRVApp->PostDelayedAction(0, step, nullptr);
}

void QRVScrollbar::SendThumbPosition(double position) {
    if (!g_pQRVApp)
        return;
    QRVScrollbarObjectAction moved;
    moved.SetActionCode(kThumbMoved);
    moved.m_flags = kThumbFlags;
    moved.m_position = position;
    // The flags mark only the position as filled in; the proportion is the target's to report.
    moved.m_proportion = 0.0;
    Address(moved);
    g_pQRVApp->DeliverAction(moved);
}
