// The child of a graphical object that moves it: along a stored path of centre points, flying in from
// outside its container to its place or out of it, or bouncing between the container's edges. Each tick
// places the object from the time elapsed, so the speed does not depend on how often it is ticked.
#pragma once

#include "foundation/QRVRect.h"
#include "model/QRVObject.h"
#include "objects/QRVPlayerObject.h"
#include "player/QRVUpdateTarget.h"

#include <cstdint>
#include <vector>

class QRVGraphicalObject;
class QRVPage;
class QRVPageInstance;

enum QRVAnimationMode : int32_t {
    kAnimationPath = 0,
    kAnimationBounce = 1,
    kAnimationFlyIn = 2,
    kAnimationFlyOut = 3,
    kAnimationBounceVertical = 4,
    kAnimationBounceHorizontal = 5
};

class QRVAnimationController : public QRVObject, public QRVUpdateTarget {
public:
    static constexpr int16_t kCategory = 0;
    static constexpr int16_t kKind = 9;
    // The value the built fly-in and fly-out paths carry with their points.
    static constexpr uint16_t kBuiltPointValue = 255;

    class QRVAnimationPath {
    public:
        struct Entry {
            // The object's centre, relative to the bounding container's top-left corner.
            int32_t x = 0;
            int32_t y = 0;
            // Milliseconds the move from the previous point takes; the first point's is not used.
            uint16_t time = 0;
            uint16_t value = 0;
        };

        enum Position : int32_t {
            // No point: the path has none.
            kNoPoint = 0,
            // Between two points.
            kOnPath = 1,
            // Exactly at the last point's time.
            kAtEnd = 2,
            // Past the last point: the point is the last one.
            kPastEnd = 3
        };

        // The point t milliseconds after the first point.
        Position GetPositionAt(uint32_t t, POINT& point, uint16_t& value) const;

        // Points are kept in a vector: a long stored path is appended and walked in linear time.
        std::vector<Entry> m_Entries;
    };

    class QRVAnimationControllerProperties : public QRVObject::QRVObjectObjectProperties {
    public:
        QRVAnimationControllerProperties() = default;
        QRVAnimationControllerProperties(const QRVAnimationControllerProperties& other);
        QRVAnimationControllerProperties& operator=(const QRVAnimationControllerProperties&) = delete;

        // The events, then the path and the settings; the settings are stored in their own order.
        void Read(QRVCompiledFile& file) override;
        QRVObjectProperties* Clone() const override { return new QRVAnimationControllerProperties(*this); }
        void CopyFrom(const QRVObjectProperties& other) override;

        QRVAnimationPath m_Path;
        int32_t m_Mode = kAnimationPath;
        // Pixels per 10 ms of the bounces.
        int16_t m_Speed = 1;
        // Degrees clockwise from straight up of the direction the object comes from and leaves in.
        int16_t m_FlyInAngle = 0;
        int16_t m_FlyInTime = 1000;
        int16_t m_FlyOutAngle = 0;
        int16_t m_FlyOutTime = 1000;
        // Reflections before a bounce ends; -1 never ends.
        int16_t m_BounceCount = -1;

    private:
        void CopyOwnFields(const QRVAnimationControllerProperties& source);
    };

    QRVAnimationController(uint32_t classWord, int32_t number) : QRVObject(classWord, number) {}
    // A copy starts inactive, with nothing found yet.
    QRVAnimationController(const QRVAnimationController& other) : QRVObject(other), QRVUpdateTarget() {}

    bool HandleAction(QRVObjectAction&, QRVActionContext&) override { return false; }
    void EnterPageInstance(QRVPageInstance& instance, bool active) override;
    void LeavePageInstance(bool active) override;

    bool IsAnimator() const override { return true; }
    // Takes the parent over and runs the first step at once. Only the parent starts it: the page's start
    // passes animators by.
    void Start() override;
    // The parent forgets this controller (completing a hide that waited for it) and is drawn once more, so
    // that a show that waited for it ends too; no further ticks.
    virtual void Stop();
    virtual QRVAnimationControllerProperties& GetKindProperties() = 0;
    virtual const QRVAnimationControllerProperties& GetKindProperties() const = 0;

    void Tick(DWORD& nextDue) override;

    bool IsActive() const { return m_active; }

    // Where the ray from the centre at the angle leaves the rectangle: 0 degrees is straight up, 90
    // straight right, 180 straight down and 270 straight left.
    static POINT GetEdgePoint(const QRVRect& rect, int32_t cx, int32_t cy, int32_t angle);
    // The two-point paths from outside the container (grown by half the object) to the object's centre,
    // and back out.
    static QRVAnimationPath BuildFlyInPath(const QRVRect& container, const QRVRect& object, int32_t angle,
                                           int16_t time);
    static QRVAnimationPath BuildFlyOutPath(const QRVRect& container, const QRVRect& object, int32_t angle,
                                            int16_t time);

private:
    void FindBoundingContainer();
    QRVRect GetContainerRect() const;
    // The frame's left and top, or nothing without a frame.
    POINT GetFrameOffset() const;
    void TickPath(DWORD now);
    void TickBounce(DWORD now);
    bool IsBounceMode() const;

    QRVGraphicalObject* m_boundingFrame = nullptr;
    QRVGraphicalObject* m_animatedObject = nullptr;
    QRVPageInstance* m_pageInstance = nullptr;
    QRVPage* m_page = nullptr;
    bool m_active = false;
    DWORD m_startTime = kNotStarted;
    QRVRect m_homeRect;
    int32_t m_reflections = 0;
    bool m_finishing = false;
    int32_t m_dx = 0;
    int32_t m_dy = 0;
    QRVRect m_segmentRect;
    // The path this run follows: the stored one, or the fly-in or fly-out path built at the start.
    QRVAnimationPath m_runPath;

    static constexpr DWORD kNotStarted = 0xFFFFFFFFu;
};

// The stored class (0,9).
using QRVPlayerAnimationController =
    QRVPlayerObject<QRVAnimationController, QRVAnimationController::QRVAnimationControllerProperties>;
