/*
 * Keeps a button's up, down or over state and paints the matching face and picture. Mouse and key
 * events set the state and invalidate the object first, and then pass the event on to the hot
 * spot. Paint draws the face, then the state's picture, then the hot spot's own content, and a
 * pressed button shifts the context's origin so that later drawing moves with it. The three
 * pictures are owned here: they are loaded on entering an active page or on showing, and released
 * on hiding, leaving or destruction. Any of them may be null, and painting, hit testing and the
 * depth check allow for that.
 */
#include "objects/QRVButton.h"

#include "events/QRVTrigger.h"
#include "model/QRVResourceObject.h"
#include "objects/QRVImageForResource.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFileFolderGuard.h"
#include "render/QRVClipSaver.h"
#include "render/QRVGfxImage.h"
#include "render/QRVGraphicsContext.h"
#include "resources/QRVClassRegistry.h"

namespace {

const QRVClassRegistration registration(QRVGraphicalObject::kCategory, QRVButton::kKind,
                                        QRVCreateObject<QRVPlayerButton>);

// Indexes into m_Pictures, in the order of the codes array in LoadStateImages. They run from 0,
// whereas the states run from 1.
constexpr int32_t kUpPicture = 0, kDownPicture = 1, kOverPicture = 2;
// A key length of 0 opens the next sub-folder of the open folder, whatever its key.
constexpr uint32_t kNextSubFolder = 0;

} // namespace

// ---- Record ----

QRVButton::QRVButtonProperties::QRVButtonProperties(const QRVButtonProperties& other)
    : QRVHotSpotProperties(other) {
    CopyOwnFields(other);
}

void QRVButton::QRVButtonProperties::Read(QRVCompiledFile& file) {
    QRVFileFolderGuard folder(file);
    // Has to come before the hot-spot record is read, because that record lies inside this folder.
    folder.Open(QRVObjectCode::None(), kNextSubFolder, false, false, true);
    QRVHotSpotProperties::Read(file);
    m_Flags = ReadUInt16(file);
    m_UpPicture = ReadObjectCode(file);
    m_DownPicture = ReadObjectCode(file);
    m_OverPicture = ReadObjectCode(file);
    m_FaceColour = ReadUInt32(file);
    m_LightColour = ReadUInt32(file);
    m_ShadowColour = ReadUInt32(file);
    // The 16 stored bits are taken as signed, so 0xFFFF is read as -1.
    m_Bevel = static_cast<int16_t>(ReadUInt16(file));
    folder.Close();
}

void QRVButton::QRVButtonProperties::CopyFrom(const QRVObjectProperties& other) {
    // Properties that are not a button's give null here and leave this object unchanged, its
    // hot-spot part included.
    const auto* source = dynamic_cast<const QRVButtonProperties*>(&other);
    if (!source || source == this)
        return;
    CopyOwnFields(*source);
    QRVHotSpotProperties::CopyFrom(other);
}

void QRVButton::QRVButtonProperties::CopyOwnFields(const QRVButtonProperties& source) {
    m_Flags = source.m_Flags;
    m_UpPicture = source.m_UpPicture;
    m_DownPicture = source.m_DownPicture;
    m_OverPicture = source.m_OverPicture;
    m_FaceColour = source.m_FaceColour;
    m_LightColour = source.m_LightColour;
    m_ShadowColour = source.m_ShadowColour;
    m_Bevel = source.m_Bevel;
}

// ---- Life cycle ----

QRVButton::~QRVButton() { ReleaseStateImages(); }

QRVButton::QRVButtonProperties& QRVButton::GetButtonProperties() {
    return static_cast<QRVButtonProperties&>(GetGraphicalProperties());
}

bool QRVButton::HandleAction(QRVObjectAction& action, QRVActionContext& context) {
    // A state outside up, down and over, which SetState can store, makes the button disabled, and
    // actions are then reported as not handled.
    if (!IsEnabled())
        return false;
    return QRVHotSpot::HandleAction(action, context);
}

void QRVButton::EnterPageInstance(QRVPageInstance& instance, bool active) {
    // Reset before the base class runs, so anything it triggers already sees a button that is up.
    m_State = kUp;
    QRVHotSpot::EnterPageInstance(instance, active);
    // On an inactive page no pictures are loaded, and the slots stay null until Show loads them.
    if ((GetButtonProperties().m_Flags & kStatePictures) && active)
        LoadStateImages();
}

void QRVButton::LeavePageInstance(bool active) {
    QRVHotSpot::LeavePageInstance(active);
    // Done after the base class has left the page, so the pictures still exist while it does so.
    ReleaseStateImages();
}

void QRVButton::Show(int32_t depth) {
    QRVHotSpot::Show(depth);
    m_State = kUp;
    // May follow a load in EnterPageInstance. LoadStateImages releases the old pictures first, so
    // nothing is loaded twice into the same slot.
    LoadStateImages();
}

void QRVButton::Hide(int32_t depth) {
    QRVHotSpot::Hide(depth);
    ReleaseStateImages();
}

void QRVButton::LoadStateImages() {
    ReleaseStateImages();
    const QRVButtonProperties& p = GetButtonProperties();
    const QRVObjectCode* codes[3] = {&p.m_UpPicture, &p.m_DownPicture, &p.m_OverPicture};
    const QRVRect& r = GetBounds();
    for (int32_t i = 0; i < 3; ++i) {
        // The cast drops children that are not resource objects. A missing child or a resource of
        // 0 leaves the slot null, which PaintStateImage handles by falling back to the up picture.
        auto* resource = dynamic_cast<QRVResourceObject*>(FindChild(*codes[i], true));
        if (!resource || resource->GetResource() == 0)
            continue;
        m_Pictures[i] =
            createImageForResource(resource->GetResource(), p.m_Placement, r.left, r.top, r.right, r.bottom);
    }
}

void QRVButton::ReleaseStateImages() {
    // Iterates by reference so that the slots themselves become null, which makes a second release
    // harmless when Hide is followed by LeavePageInstance and the destructor.
    for (QRVGfxImage*& picture : m_Pictures) {
        delete picture;
        picture = nullptr;
    }
}

// ---- State ----

void QRVButton::SetStateAndInvalidate(int16_t state) {
    // There is no test for an unchanged state, so every call asks for a repaint.
    m_State = state;
    Invalidate();
}

void QRVButton::SetPressed() { SetStateAndInvalidate(kDown); }
void QRVButton::SetOver() { SetStateAndInvalidate(kOverState); }

void QRVButton::FireLeftDown(uint32_t bits) {
    // Skips the repaint if the button is already down, for instance because a key pressed it. The
    // event is passed on either way.
    if (m_State != kDown)
        SetPressed();
    QRVHotSpot::FireLeftDown(bits);
}

void QRVButton::FireLeftUp(uint32_t bits) {
    // Releasing leads to over rather than up. The mouse brings the button back to up only through
    // FireMouseLeave.
    SetOver();
    QRVHotSpot::FireLeftUp(bits);
}

void QRVButton::FireRightDown(uint32_t bits) {
    SetPressed();
    QRVHotSpot::FireRightDown(bits);
}

void QRVButton::FireRightUp(uint32_t bits) {
    SetOver();
    QRVHotSpot::FireRightUp(bits);
}

void QRVButton::FireMouseEnter(uint32_t bits) {
    SetStateAndInvalidate(kOverState);
    QRVHotSpot::FireMouseEnter(bits);
}

void QRVButton::FireMouseLeave(uint32_t bits) {
    SetStateAndInvalidate(kUp);
    QRVHotSpot::FireMouseLeave(bits);
}

bool QRVButton::HasKeyboardEvent(uint32_t keyCode) {
    // An object without properties has no key events. The key code is cut to 16 bits for the
    // comparison with the triggers.
    const QRVObjectObjectProperties* properties = GetObjectProperties();
    return properties && properties->m_EventMap.FindEvent(QRVKeyboardTrigger(static_cast<uint16_t>(keyCode)),
                                                          0) != QRVEventMap::kNoEvent;
}

void QRVButton::FireKeyTrigger(uint32_t keyCode) {
    // Only a key with an event in the map presses the button visibly, but the base class gets
    // every key.
    if (HasKeyboardEvent(keyCode))
        SetPressed();
    QRVHotSpot::FireKeyTrigger(keyCode);
}

void QRVButton::OnKeyReleased(uint32_t keyCode) {
    // Goes to up, not over, and only from down: if the mouse has meanwhile changed the state to
    // over, the key release leaves it.
    if (m_State == kDown && HasKeyboardEvent(keyCode))
        SetStateAndInvalidate(kUp);
}

// ---- Drawing ----

void QRVButton::PaintFace(QRVGraphicsContext& context) {
    const QRVButtonProperties& p = GetButtonProperties();
    QRVRect r = GetBounds();
    const int32_t n = p.m_Bevel;
    if (p.m_Flags & kOutline) {
        context.SetSolidPen(0);
        context.SetNullBrush();
        context.DrawRectangle(r);
        // The outline takes one pixel on each side, and the bevel and face are fitted inside it.
        r = QRVRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    }
    const bool down = m_State == kDown;
    // Light falls on the top and left when raised. Pressing exchanges the two colours, here and
    // for the other two sides below.
    context.SetSolidPen(down ? p.m_ShadowColour : p.m_LightColour);
    // Each line is one pixel shorter at both ends than the one outside it, which mitres the
    // corners. For a rectangle 0,0,20,10 and bevel 2 the top lines run from 0 to 19 and from 1 to
    // 18, and the face that remains is 2,2,18,8.
    for (int32_t i = 0; i < n; ++i) {
        context.DrawLine(r.left + i, r.top + i, r.right - i - 1, r.top + i);
        context.DrawLine(r.left + i, r.top + i + 1, r.left + i, r.bottom - i - 1);
    }
    context.SetSolidPen(down ? p.m_LightColour : p.m_ShadowColour);
    for (int32_t j = 0; j < n; ++j) {
        context.DrawLine(r.left + j, r.bottom - j - 1, r.right - j, r.bottom - j - 1);
        context.DrawLine(r.right - j - 1, r.top + j, r.right - j - 1, r.bottom - j - 1);
    }
    r = QRVRect(r.left + n, r.top + n, r.right - n, r.bottom - n);
    // The pen has the face colour too, otherwise the rectangle would get a visible edge in the
    // last bevel colour.
    context.SetSolidPen(p.m_FaceColour);
    context.SetSolidBrush(p.m_FaceColour);
    context.DrawRectangle(r);
    // The origin moves only after the face is drawn, so the face stays in place while the picture
    // and children painted afterwards shift by the bevel.
    if (down) {
        const POINT origin = context.GetOrigin();
        context.SetOrigin(origin.x - n, origin.y - n);
    }
}

void QRVButton::Paint(const QRVRect& clip, QRVGraphicsContext& context) {
    // Lives until the end of Paint, so it also spans the hot spot's painting.
    QRVClipSaver saver(context);
    context.SetClipRect(clip);
    const QRVButtonProperties& p = GetButtonProperties();
    if (p.m_Flags & kFace)
        PaintFace(context);
    if (p.m_Flags & kStatePictures)
        PaintStateImage(context, clip);
    QRVHotSpot::Paint(clip, context);
}

void QRVButton::DrawImage(int32_t index, QRVGraphicsContext& context, const QRVRect& dest, const QRVRect& clip) {
    if (QRVGfxImage* picture = m_Pictures[index])
        picture->Draw(context, dest, clip);
}

void QRVButton::PaintStateImage(QRVGraphicsContext& context, const QRVRect& clip) {
    int32_t index;
    switch (m_State) {
    case kUp:
        index = kUpPicture;
        break;
    case kDown:
        // Falls back to the up picture only if there is one. With neither loaded, the index names
        // an empty slot and DrawImage draws nothing.
        index = m_Pictures[kDownPicture] || !m_Pictures[kUpPicture] ? kDownPicture : kUpPicture;
        break;
    case kOverState:
        index = m_Pictures[kOverPicture] || !m_Pictures[kUpPicture] ? kOverPicture : kUpPicture;
        break;
    default:
        return;
    }
    const QRVButtonProperties& p = GetButtonProperties();
    const QRVRect& r = GetBounds();
    // With a face the shift has already been made by PaintFace, so the picture is drawn in the
    // plain rectangle. Only buttons without a face shift below.
    if (!(p.m_Flags & kShiftedPictures) || (p.m_Flags & kFace)) {
        DrawImage(index, context, r, clip);
        return;
    }
    const int32_t n = p.m_Bevel;
    // The shifted destination can reach past the button, so it is clipped to the bounds: with
    // bevel 2 a top of 10 becomes 7 when the button is not down.
    context.SetClipRect(r);
    if (m_State != kDown) {
        DrawImage(index, context, QRVRect(r.left + 1 - n, r.top - 1 - n, r.right, r.bottom), clip);
        return;
    }
    const POINT origin = context.GetOrigin();
    context.SetOrigin(origin.x - n, origin.y - n);
    DrawImage(index, context, r, clip);
    // The children painted afterwards are shifted as the picture was.
    context.SetOrigin(origin.x - n, origin.y - n);
}

bool QRVButton::HitTest(int32_t x, int32_t y) {
    const QRVRect& r = GetBounds();
    // The right and bottom edges do not belong to the button: with left 10 and right 50, x = 49
    // hits and x = 50 misses.
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
        return false;
    const uint16_t flags = GetButtonProperties().m_Flags;
    // The up picture decides in every state, so the sensitive area does not change while the
    // button is pressed. If it is not loaded, the whole rectangle counts.
    if ((flags & kStatePictures) && (flags & kHitByPicture) && m_Pictures[kUpPicture])
        return m_Pictures[kUpPicture]->HitTest(x, y, r);
    return true;
}

void QRVButton::UpdateFlags() {
    const QRVButtonProperties& p = GetButtonProperties();
    if (p.m_Flags & kStatePictures) {
        const int32_t mode = p.m_Placement.m_DrawMode;
        // Pictures with these placements may leave part of the rectangle uncovered, so the object
        // is marked as partial and in need of a mask before the base class evaluates the flags.
        if (p.m_Placement.m_Transparency != kImageOpaque || mode == kImageClipped || mode == kImageStretched ||
            mode == kImageCentred)
            GetDrawFlags().m_Flags |= kFlagPartial | kFlagMask;
    }
    QRVHotSpot::UpdateFlags();
}

bool QRVButton::HasNoPicture(bool withChildren) {
    // Children are left out of this first test and only asked at the end, once the button itself
    // is known to draw nothing.
    if (!QRVGraphicalObject::HasNoPicture(false))
        return false;
    // The flags alone count here, so a button set to use pictures is treated as visible even if
    // none of them could be loaded.
    if (GetButtonProperties().m_Flags & (kFace | kStatePictures))
        return false;
    return withChildren ? ChildrenHaveNoPicture() : true;
}

bool QRVButton::CanShareSurfaceDepth(int32_t parentDepth) {
    // Only a parent surface of 8 bits can be too poor for the pictures, and any other depth is
    // accepted at once.
    if (parentDepth != 8)
        return true;
    for (QRVGfxImage* picture : m_Pictures) {
        if (!picture)
            continue;
        int32_t width = 0, height = 0, bits = 0;
        picture->GetSize(width, height, bits);
        // A 4-bit picture passes, a 24-bit one does not, and an 8-bit one passes only if its
        // palette matches. Empty slots are skipped, so the answer depends on which pictures are
        // loaded at the time.
        if (bits > 8 || (bits == 8 && !picture->MatchesPalette()))
            return false;
    }
    return true;
}
