/*
 * Moves the graphical object that is its parent, either along a timed path or by bouncing it
 * between the walls of its container. Start finds the container, prepares the path or the bounce
 * state and runs the first tick; later ticks work out the place from the time elapsed, not from
 * the last place, so late ticks lose no distance. Positions are kept relative to an enclosing
 * frame and moved by its offset on each tick, so the object follows a frame that moves. The run
 * ends in Stop, which tells the object.
 */
#include "objects/QRVAnimationController.h"

#include "model/QRVPage.h"
#include "model/QRVPageInstance.h"
#include "objects/QRVGraphicalObject.h"
#include "platform/WinTime.h"
#include "player/QRVUpdateController.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/ReadRect.h"
#include "resources/QRVClassRegistry.h"

#include <cmath>
#include <limits>

namespace {

// Constructed during static initialisation, so that the registry can create the player's class
// from a stored category and kind.
const QRVClassRegistration registration(QRVAnimationController::kCategory, QRVAnimationController::kKind,
                                        QRVCreateObject<QRVPlayerAnimationController>);

// The class code of a frame, the container that bounds the objects inside it.
constexpr int16_t kFrameCategory = 1;
constexpr int16_t kFrameKind = 1;

// Degrees to radians with pi taken as 3.141592653.
constexpr double kRadiansPerDegree = 0.017453292516666667;
// The speed is a distance per step of this length: a speed of 3 moves 3 units every 10 ms, 300 in
// a second.
constexpr DWORD kBounceStepMs = 10;

// A frame is recognised by its class code, not its C++ type; a node that is no QRVObject is never
// one.
bool IsFrame(const QRVRecursiveObjectContainer& node) {
    const auto* object = dynamic_cast<const QRVObject*>(&node);
    return object && object->GetCode().m_Category == kFrameCategory && object->GetCode().m_Kind == kFrameKind;
}

// A coordinate that fits in 32 bits, truncated toward zero; false for one beyond the range (a tangent
// near 90 or 270 degrees).
bool TruncatedCoordinate(double value, int32_t& coordinate) {
    // The bounds are exclusive and one beyond the range, because truncation brings 2147483647.9
    // back to 2147483647, while 2147483648.0 does not fit. Casting a value that does not fit would
    // be undefined behaviour; the negated test also turns away NaN.
    if (!(value > double(std::numeric_limits<int32_t>::min()) - 1.0 &&
          value < double(std::numeric_limits<int32_t>::max()) + 1.0))
        return false;
    coordinate = static_cast<int32_t>(value);
    return true;
}

int32_t SaturatedCoordinate(double value) {
    int32_t coordinate = 0;
    if (TruncatedCoordinate(value, coordinate))
        return coordinate;
    // Beyond the range only the sign is left to go by, so the point lands at the far end on the
    // proper side.
    return value > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
}

// A rectangle of the width and height of home whose centre is the point: the odd pixel goes right and
// down.
// A point far out on a path keeps the rectangle at the edge of the drawable range.
QRVRect CentredOn(const POINT& centre, const QRVRect& home) {
    // The differences are taken in 64 bits because two 32-bit edges can lie further apart than 32
    // bits hold. With centre 10 and width 5 the edges are 8 and 13; FlyGeometryOf finds the centre
    // 8 + 5 / 2 = 10 again.
    const int64_t w = int64_t(home.right) - home.left, h = int64_t(home.bottom) - home.top;
    return QRVRect(ClampFileCoordinate(centre.x - w / 2), ClampFileCoordinate(centre.y - h / 2),
                   ClampFileCoordinate(centre.x + w / 2 + w % 2), ClampFileCoordinate(centre.y + h / 2 + h % 2));
}

// The candidate moved back inside the container by what sticks out.
void KeepInside(int64_t& low, int64_t& high, int32_t containerLow, int32_t containerHigh) {
    // Both edges shift by the same amount, so the size is kept: in a container from 0 to 100, 95
    // to 115 becomes 80 to 100. Only one side is corrected, so an object larger than the container
    // still sticks out at the other.
    if (low < containerLow) {
        high += containerLow - low;
        low = containerLow;
    } else if (high > containerHigh) {
        low -= high - containerHigh;
        high = containerHigh;
    }
}

} // namespace

// ---- Path ----

QRVAnimationController::QRVAnimationPath::Position
QRVAnimationController::QRVAnimationPath::GetPositionAt(uint32_t t, POINT& point, uint16_t& value) const {
    if (m_Entries.empty())
        return kNoPoint;
    // An entry's time is the duration of the segment leading to it, not a time since the start,
    // and the first entry's time is never used. With times 0, 100 and 200, t = 250 uses up the
    // first segment and stands 150 into the second, three quarters of the way.
    size_t next = 1;
    while (next < m_Entries.size() && m_Entries[next].time < t) {
        t -= m_Entries[next].time;
        ++next;
    }
    // A path of a single point comes here at once, at any time, and answers that point as past its
    // end.
    if (next >= m_Entries.size()) {
        const Entry& last = m_Entries.back();
        point = {last.x, last.y};
        value = last.value;
        return kPastEnd;
    }
    const Entry& from = m_Entries[next - 1];
    const Entry& to = m_Entries[next];
    // A segment without duration is reached only with t at 0, and dividing by its time would fail.
    // It answers its end point as still on the path, so even a last segment of this kind ends one
    // later tick on.
    if (to.time == 0) {
        point = {to.x, to.y};
        value = to.value;
        return kOnPath;
    }
    // Multiplied before dividing, in 64 bits, so that small distances keep their steps: from 0 to
    // 10, 150 of 200 ms gives 1500 / 200 = 7.
    const auto between = [&](int64_t a, int64_t b) {
        return static_cast<int32_t>(a + (b - a) * t / to.time);
    };
    point = {between(from.x, to.x), between(from.y, to.y)};
    value = static_cast<uint16_t>(between(from.value, to.value));
    // The loop leaves t equal to a segment's time inside that segment, so the exact last moment is
    // told apart from a time beyond it.
    return next + 1 == m_Entries.size() && t == to.time ? kAtEnd : kOnPath;
}

// Follows a ray from the centre to the rectangle's edge; 0 degrees points up and the angle grows
// clockwise. The top or bottom edge is tried first, and a side edge is taken when the ray misses
// it. In a square from 0 to 100 with centre (50, 50), 30 degrees meets the top at (78, 0); 60
// degrees would meet it at x = 136, so the right edge is taken at (100, 21).
POINT QRVAnimationController::GetEdgePoint(const QRVRect& rect, int32_t cx, int32_t cy, int32_t angle) {
    const double tangent = std::tan(angle * kRadiansPerDegree);
    int32_t x = 0;
    int32_t y = 0;
    bool found = false;
    if (angle <= 90 || angle >= 270) {
        y = rect.top;
        found = TruncatedCoordinate(cx - tangent * (double(rect.top) - cy), x);
    } else {
        y = rect.bottom;
        found = TruncatedCoordinate(cx + tangent * (double(cy) - rect.bottom), x);
    }
    // The right end is exclusive, so a ray that meets the top or bottom at x = right is handled as
    // a hit on the side.
    if (found && rect.left <= x && x < rect.right)
        return {x, y};
    // The tangent is now measured from the horizontal, at 90 or 270 degrees, where it is zero
    // rather than unbounded.
    if (angle < 180)
        return {rect.right, SaturatedCoordinate(cy + std::tan((angle - 90) * kRadiansPerDegree) *
                                                         (double(rect.right) - cx))};
    return {rect.left,
            SaturatedCoordinate(cy + std::tan((angle - 270) * kRadiansPerDegree) * (double(rect.left) - cx))};
}

namespace {

struct FlyGeometry {
    QRVRect grown;
    int32_t cx;
    int32_t cy;
};

// The container moved to (0, 0) and grown by half the object on each side, and the object's centre.
FlyGeometry FlyGeometryOf(const QRVRect& container, const QRVRect& object) {
    // Growing by half the object makes a centre on the edge mean an object just outside. In a
    // container 200 wide, an object 40 wide with its centre on the grown right edge at 220 covers
    // 200 to 240.
    const QRVRect relative = object.GetTranslated(-container.left, -container.top);
    const int32_t halfWidth = relative.GetWidth() / 2, halfHeight = relative.GetHeight() / 2;
    const QRVRect grown(-halfWidth, -halfHeight, container.GetWidth() + halfWidth,
                        container.GetHeight() + halfHeight);
    return {grown, relative.left + relative.GetWidth() / 2, relative.top + relative.GetHeight() / 2};
}

} // namespace

QRVAnimationController::QRVAnimationPath QRVAnimationController::BuildFlyInPath(const QRVRect& container,
                                                                                const QRVRect& object,
                                                                                int32_t angle, int16_t time) {
    const FlyGeometry geometry = FlyGeometryOf(container, object);
    const POINT edge = GetEdgePoint(geometry.grown, geometry.cx, geometry.cy, angle);
    QRVAnimationPath path;
    // The flight starts with the object outside and ends at the centre it has now. The 0 only
    // fills the first entry, whose time is not read.
    path.m_Entries.push_back({edge.x, edge.y, 0, kBuiltPointValue});
    path.m_Entries.push_back({geometry.cx, geometry.cy, static_cast<uint16_t>(time), kBuiltPointValue});
    return path;
}

QRVAnimationController::QRVAnimationPath QRVAnimationController::BuildFlyOutPath(const QRVRect& container,
                                                                                 const QRVRect& object,
                                                                                 int32_t angle,
                                                                                 int16_t time) {
    const FlyGeometry geometry = FlyGeometryOf(container, object);
    const POINT edge = GetEdgePoint(geometry.grown, geometry.cx, geometry.cy, angle);
    QRVAnimationPath path;
    // The fly-in reversed: from the present centre to the point where the object is just outside
    // the container.
    path.m_Entries.push_back({geometry.cx, geometry.cy, 0, kBuiltPointValue});
    path.m_Entries.push_back({edge.x, edge.y, static_cast<uint16_t>(time), kBuiltPointValue});
    return path;
}

// ---- Record ----

QRVAnimationController::QRVAnimationControllerProperties::QRVAnimationControllerProperties(
    const QRVAnimationControllerProperties& other)
    : QRVObjectObjectProperties(other) {
    CopyOwnFields(other);
}

void QRVAnimationController::QRVAnimationControllerProperties::Read(QRVCompiledFile& file) {
    QRVObjectObjectProperties::Read(file);
    uint32_t count = 0;
    ReadOptional(count, 0u, [&] { return ReadUInt32(file); });
    // Each point is read before it is kept: a count beyond the record ends in the record's end.
    m_Path.m_Entries.clear();
    for (uint32_t index = 0; index < count; ++index) {
        QRVAnimationPath::Entry entry;
        entry.x = ReadInt32(file);
        entry.y = ReadInt32(file);
        entry.time = ReadUInt16(file);
        entry.value = ReadUInt16(file);
        m_Path.m_Entries.push_back(entry);
    }
    // The fields follow one another without keys, so this order is the record's order; it differs
    // from the order in CopyOwnFields. The 16-bit fields are read unsigned and cast, so 0xFFFE in
    // the speed becomes -2.
    m_Mode = ReadUInt8(file);
    m_Speed = static_cast<int16_t>(ReadUInt16(file));
    m_FlyInAngle = static_cast<int16_t>(ReadUInt16(file));
    m_FlyOutAngle = static_cast<int16_t>(ReadUInt16(file));
    m_BounceCount = static_cast<int16_t>(ReadUInt16(file));
    m_FlyInTime = static_cast<int16_t>(ReadUInt16(file));
    m_FlyOutTime = static_cast<int16_t>(ReadUInt16(file));
}

void QRVAnimationController::QRVAnimationControllerProperties::CopyFrom(const QRVObjectProperties& other) {
    const auto* source = dynamic_cast<const QRVAnimationControllerProperties*>(&other);
    // Properties of another type change nothing here, not even the base part; copying onto itself
    // is skipped too.
    if (!source || source == this)
        return;
    CopyOwnFields(*source);
    QRVObjectObjectProperties::CopyFrom(other);
}

void QRVAnimationController::QRVAnimationControllerProperties::CopyOwnFields(
    const QRVAnimationControllerProperties& source) {
    m_Path = source.m_Path;
    m_Mode = source.m_Mode;
    m_Speed = source.m_Speed;
    m_FlyInAngle = source.m_FlyInAngle;
    m_FlyInTime = source.m_FlyInTime;
    m_FlyOutAngle = source.m_FlyOutAngle;
    m_FlyOutTime = source.m_FlyOutTime;
    m_BounceCount = source.m_BounceCount;
}

// ---- Life cycle ----

void QRVAnimationController::EnterPageInstance(QRVPageInstance& instance, bool active) {
    QRVObject::EnterPageInstance(instance, active);
    m_pageInstance = &instance;
    m_active = false;
    // A parent that is not graphical leaves this null, and Start and Tick then move nothing.
    m_animatedObject = dynamic_cast<QRVGraphicalObject*>(GetParent());
}

void QRVAnimationController::LeavePageInstance(bool active) {
    // Enough to end the ticking: the next Tick sees it and answers kNoFurtherTick.
    m_active = false;
    QRVObject::LeavePageInstance(active);
}

void QRVAnimationController::FindBoundingContainer() {
    m_boundingFrame = nullptr;
    m_page = nullptr;
    // The nearest frame or page instance above the object wins. Both results are cleared first, so
    // nothing from an earlier run survives when the object has been moved in the tree.
    for (QRVRecursiveObjectContainer* node = m_animatedObject ? m_animatedObject->GetParent() : nullptr; node;
         node = node->GetParent()) {
        if (auto* instance = dynamic_cast<QRVPageInstance*>(node)) {
            // For a copy m_page stays null, and GetContainerRect has to rely on m_pageInstance.
            if (!instance->IsCopy())
                m_page = dynamic_cast<QRVPage*>(instance);
            return;
        }
        if (IsFrame(*node)) {
            m_boundingFrame = dynamic_cast<QRVGraphicalObject*>(node);
            return;
        }
    }
}

QRVRect QRVAnimationController::GetContainerRect() const {
    // The frame comes first because it lies closer to the object than the page; without any
    // container the rectangle is the default one.
    if (m_boundingFrame)
        return m_boundingFrame->GetBounds();
    if (m_pageInstance)
        return m_pageInstance->GetRect();
    if (m_page)
        return m_page->GetRect();
    return QRVRect();
}

POINT QRVAnimationController::GetFrameOffset() const {
    if (!m_boundingFrame)
        return {0, 0};
    // Bounds are kept outside the frame's own coordinates while paths count from its corner, so
    // this is subtracted on the way in and added on the way out.
    return {m_boundingFrame->GetBounds().left, m_boundingFrame->GetBounds().top};
}

bool QRVAnimationController::IsBounceMode() const {
    const int32_t mode = GetKindProperties().m_Mode;
    return mode == kAnimationBounce || mode == kAnimationBounceVertical || mode == kAnimationBounceHorizontal;
}

void QRVAnimationController::Start() {
    if (!m_animatedObject)
        return;
    m_animatedObject->SetAnimator(this);
    if (m_UpdateController)
        m_UpdateController->Schedule(this, 0, kTargetPriority);
    // Has to be reset before the first tick, which recognises a new run by it and takes the home
    // rectangle and the time origin then.
    m_startTime = kNotStarted;
    m_active = true;
    // Comes before the code below, because GetFrameOffset and GetContainerRect read what it finds.
    FindBoundingContainer();
    const QRVAnimationControllerProperties& properties = GetKindProperties();
    const POINT offset = GetFrameOffset();
    if (IsBounceMode()) {
        m_segmentRect = m_animatedObject->GetBounds().GetTranslated(-offset.x, -offset.y);
        // Both directions start with the signed speed, so a positive one sets off to the right and
        // down. The bounce mode decides later which of them is used.
        m_dx = m_dy = properties.m_Speed;
        m_reflections = 0;
        m_finishing = false;
    }
    if (properties.m_Mode == kAnimationFlyIn)
        m_runPath = BuildFlyInPath(GetContainerRect(), m_animatedObject->GetBounds(), properties.m_FlyInAngle,
                                   properties.m_FlyInTime);
    else if (properties.m_Mode == kAnimationFlyOut)
        m_runPath = BuildFlyOutPath(GetContainerRect(), m_animatedObject->GetBounds(),
                                    properties.m_FlyOutAngle, properties.m_FlyOutTime);
    else
        m_runPath = properties.m_Path;
    DWORD next = 0;
    // The first tick runs inside Start, so the object takes its starting place without waiting for
    // the scheduler. A path without points therefore already stops here.
    Tick(next);
}

void QRVAnimationController::Stop() {
    // Cleared before the object is called, so if either call leads back into Start, the new run
    // stays active.
    m_active = false;
    if (!m_animatedObject)
        return;
    m_animatedObject->Invalidate();
    m_animatedObject->AnimatorStopped(this);
}

void QRVAnimationController::Tick(DWORD& nextDue) {
    if (m_active && m_animatedObject) {
        const DWORD now = timeGetTime();
        if (IsBounceMode())
            TickBounce(now);
        else
            TickPath(now);
    }
    // Read after the tick, which may have ended the run.
    nextDue = m_active ? 0 : kNoFurtherTick;
}

void QRVAnimationController::TickPath(DWORD now) {
    const POINT offset = GetFrameOffset();
    uint32_t elapsed = 0;
    // Home is taken before the object is first moved. Later the unsigned difference stays right
    // when the millisecond clock wraps: a start at 4294967290 and a now of 4 give 10.
    if (m_startTime == kNotStarted)
        m_homeRect = m_animatedObject->GetBounds().GetTranslated(-offset.x, -offset.y);
    else
        elapsed = now - m_startTime;
    POINT centre{};
    uint16_t value = 0;
    const QRVAnimationPath::Position position = m_runPath.GetPositionAt(elapsed, centre, value);
    // Without a point the object is not moved and the start time stays unset; control then falls
    // through to Stop.
    if (position != QRVAnimationPath::kNoPoint) {
        m_animatedObject->SetBounds(CentredOn(centre, m_homeRect).GetTranslated(offset.x, offset.y));
        if (m_startTime == kNotStarted)
            m_startTime = now;
    }
    // Both ending positions have already placed the object on the last point, so a tick that comes
    // late still finishes in the right place.
    if (position == QRVAnimationPath::kOnPath)
        return;
    // A fly-in ends on the very rectangle the object had before, whatever centring and clamping
    // made of the last point.
    if (GetKindProperties().m_Mode == kAnimationFlyIn)
        m_animatedObject->SetBounds(m_homeRect.GetTranslated(offset.x, offset.y));
    Stop();
}

void QRVAnimationController::TickBounce(DWORD now) {
    const int32_t mode = GetKindProperties().m_Mode;
    const bool vertical = mode != kAnimationBounceHorizontal;
    const bool horizontal = mode != kAnimationBounceVertical;
    if (m_startTime == kNotStarted) {
        // Home is kept with the frame's offset included, unlike m_segmentRect, because it is
        // compared with the candidate and handed to SetBounds as it stands.
        m_homeRect = m_animatedObject->GetBounds();
        m_startTime = now;
        if (mode != kAnimationBounce)
            m_finishing = false;
    }
    const QRVRect container = GetContainerRect();
    // Whole steps since the segment began: after 45 ms there are 4, and a speed of 3 puts the
    // object 12 units from the segment's start.
    const int64_t steps = (now - m_startTime) / kBounceStepMs;
    int64_t left = int64_t(m_segmentRect.left) + container.left,
            right = int64_t(m_segmentRect.right) + container.left;
    int64_t top = int64_t(m_segmentRect.top) + container.top,
            bottom = int64_t(m_segmentRect.bottom) + container.top;
    if (horizontal) {
        left += steps * m_dx;
        right += steps * m_dx;
    }
    if (vertical) {
        top += steps * m_dy;
        bottom += steps * m_dy;
    }
    // The vertical limits apply in every mode, so a horizontal bounce also pulls in an object that
    // hangs over the top or bottom; a vertical bounce leaves the horizontal place alone.
    if (mode != kAnimationBounceVertical)
        KeepInside(left, right, container.left, container.right);
    KeepInside(top, bottom, container.top, container.bottom);
    const QRVRect candidate(static_cast<int32_t>(left), static_cast<int32_t>(top),
                            static_cast<int32_t>(right), static_cast<int32_t>(bottom));

    // After its last turn a one-axis bounce runs on until it has gone past home in its direction
    // of travel, and is then set exactly on it. Moving up by 3 from 43 with home at 40, it reaches
    // 40, then 37, and is put back to 40.
    if (m_finishing && mode != kAnimationBounce) {
        const bool passedHome =
            vertical ? (m_dy > 0 ? candidate.top > m_homeRect.top : candidate.top < m_homeRect.top)
                     : (m_dx > 0 ? candidate.left > m_homeRect.left : candidate.left < m_homeRect.left);
        if (passedHome) {
            m_animatedObject->SetBounds(m_homeRect);
            Stop();
            return;
        }
    }
    // The walls are tested on every tick, also when the object did not move: one that starts in the
    // corner its motion points into turns at once.
    m_animatedObject->SetBounds(candidate);

    bool reflected = false;
    // The direction is part of the test: an object that has just turned still touches the wall,
    // and without the sign it would turn again on the next tick. KeepInside has put an
    // overshooting edge exactly on the wall, so it meets the comparison.
    if (horizontal && ((m_dx < 0 && candidate.left <= container.left) ||
                       (m_dx > 0 && candidate.right >= container.right))) {
        m_dx = -m_dx;
        ++m_reflections;
        reflected = true;
    }
    // Tested independently of the other axis, so a hit in a corner turns both directions and
    // counts as two reflections.
    if (vertical && ((m_dy < 0 && candidate.top <= container.top) ||
                     (m_dy > 0 && candidate.bottom >= container.bottom))) {
        m_dy = -m_dy;
        ++m_reflections;
        reflected = true;
    }
    if (reflected) {
        // The next segment starts from the wall, relative to the container. Both axes share one
        // start time, so the axis that did not turn restarts from its present place too; otherwise
        // it would jump back.
        m_segmentRect = candidate.GetTranslated(-container.left, -container.top);
        m_startTime = now;
    }
    // A plain bounce stops where its last turn happened, while the one-axis modes only note that
    // they now have to return home.
    if (m_reflections == GetKindProperties().m_BounceCount) {
        // A bounce that ends lets go of its object, so that a show or hide waiting for it completes.
        if (mode == kAnimationBounce)
            Stop();
        else
            m_finishing = true;
    }
}
