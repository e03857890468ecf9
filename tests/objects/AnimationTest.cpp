// Animation controllers on the virtual clock: positions along a path, the edge points the fly-ins start
// from, fly-ins and fly-outs that show and hide their object, and the three bounces.
#include "ObjectTestSupport.h"

#include "objects/QRVAnimationController.h"
#include "support/builder/MotionWriters.h"

namespace objecttest {
namespace {

using Path = QRVAnimationController::QRVAnimationPath;

// Lets the tables below write a path as a plain list of points, each given as x, y, time and
// value.
Path PathOf(std::initializer_list<Path::Entry> entries) {
    Path path;
    path.m_Entries = entries;
    return path;
}

TEST(AnimationPath, PositionAtTime) {
    struct Row {
        const char* what;
        Path path;
        uint32_t t;
        Path::Position position;
        POINT point;
    };
    // A point's time is how long the way to it from the previous point takes, not a moment on the
    // clock. This path therefore lasts 2000 ms, with its corner at 1000 ms.
    const Path twoSegments = PathOf({{0, 0, 0, 0}, {100, 0, 1000, 0}, {100, 100, 1000, 0}});
    const Path zeroTime = PathOf({{0, 0, 0, 0}, {100, 0, 0, 0}, {100, 100, 1000, 0}});
    // The truncated row works out as -100 * 333 / 1000 = -33.3, giving -33, and -50 * 333 / 1000 =
    // -16.65, giving -16; rounding down would give -34 and -17. A single point counts as past the
    // end even at time 0, whatever its own time says.
    const Row rows[] = {
        {"no points", Path(), 0, Path::kNoPoint, {0, 0}},
        {"one point", PathOf({{10, 20, 500, 0}}), 0, Path::kPastEnd, {10, 20}},
        {"a point of time 0 is reached at once", zeroTime, 0, Path::kOnPath, {100, 0}},
        {"and the path goes on from it", zeroTime, 10, Path::kOnPath, {100, 1}},
        {"mid-segment", twoSegments, 500, Path::kOnPath, {50, 0}},
        {"truncated toward zero",
         PathOf({{0, 0, 0, 0}, {-100, -50, 1000, 0}}),
         333,
         Path::kOnPath,
         {-33, -16}},
        {"the end of a segment that is not the last", twoSegments, 1000, Path::kOnPath, {100, 0}},
        {"the end of the last segment", twoSegments, 2000, Path::kAtEnd, {100, 100}},
        {"past the end", twoSegments, 2001, Path::kPastEnd, {100, 100}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        POINT point{-1, -1};
        uint16_t value = 0;
        EXPECT_EQ(row.path.GetPositionAt(row.t, point, value), row.position);
        // Without a point there is no position to compare, so only the result code is checked.
        if (row.position != Path::kNoPoint) {
            EXPECT_EQ(point.x, row.point.x);
            EXPECT_EQ(point.y, row.point.y);
        }
    }
}

// Pi is taken as 3.141592653, so the tangent of 45 degrees lies just below 1 and the truncated answers
// fall one short of the exact diagonal.
TEST(AnimationPath, EdgePointAtAngle) {
    // Angles run clockwise from the top: 0 is the top edge, 90 the right, 180 the bottom and 270
    // the left. The answer is where a ray from the centre at that angle meets the rectangle's
    // edge.
    struct Row {
        QRVRect rect;
        int32_t angle;
        POINT point;
    };
    // The two shapes make the same angle meet different edges: at 45 degrees the ray leaves the
    // wide one through the top and the tall one through the right side. The coordinate is
    // truncated after adding the offset to the centre: 100 + 49.99 gives 149, while 100 - 49.99
    // gives 50.
    const QRVRect wide(0, 0, 200, 100), tall(0, 0, 100, 200);
    const Row rows[] = {
        {wide, 0, {100, 0}},
        {wide, 45, {149, 0}},
        {tall, 45, {100, 50}},
        {wide, 90, {200, 50}},
        {wide, 180, {100, 100}},
        {wide, 225, {50, 100}},
        {tall, 225, {0, 149}},
        {wide, 270, {0, 50}},
        // Angles outside 0-359 are taken as stored: -90 falls in the first rule's range and 450 in the
        // last's, and both tangents are huge.
        {wide, -90, {200, 50}},
        {wide, 450, {0, 50}},
    };
    for (const Row& row : rows) {
        // Half of right and bottom is the centre only because each rectangle starts at 0, 0.
        const int32_t cx = row.rect.right / 2, cy = row.rect.bottom / 2;
        const POINT point = QRVAnimationController::GetEdgePoint(row.rect, cx, cy, row.angle);
        EXPECT_EQ(point.x, row.point.x) << row.angle << " in " << row.rect.right << "x" << row.rect.bottom;
        EXPECT_EQ(point.y, row.point.y) << row.angle << " in " << row.rect.right << "x" << row.rect.bottom;
    }
}

// Each test puts object 1 on page 1 and lets controller 2 move it, then advances the clock with
// Run and reads the object's bounds. The helpers look the objects up by number, so they work only
// after Show has loaded the page.
class AnimationTest : public ObjectTest {
protected:
    // A fill object of the page at the rectangle; its controller 2 is started by the given animation
    // code (show, hide or when shown).
    qrvbuild::FolderBuilder& AddMoved(qrvbuild::GraphicalObjectFields fields, const QRVRect& rect,
                                      const qrvbuild::AnimationControllerFields& controller) {
        fields.left = rect.left;
        fields.top = rect.top;
        fields.right = rect.right;
        fields.bottom = rect.bottom;
        // The beep marks the moment the auto-start event fires, which lets tests see whether a
        // show animation held it back.
        fields.events = {{{qrvbuild::BeepAction(m_builder.Version())},
                          qrvbuild::eventkind::kAutoStart,
                          qrvbuild::FieldWriter()}};
        qrvbuild::FolderBuilder& object = AddFill(AddPage(1), 1, fields);
        qrvbuild::AddAnimationController(object, 2, controller);
        return object;
    }
    static qrvbuild::GraphicalObjectFields Shown() {
        qrvbuild::GraphicalObjectFields fields;
        // The final 2 is the number AddMoved gives the controller. This code starts the controller
        // once the object is shown, whereas showAnimation makes the movement part of the show
        // itself.
        fields.shownAnimation = {0, 9, 2};
        return fields;
    }
    QRVAnimationController& Controller() { return Object<QRVAnimationController>(2); }
    QRVRect Bounds() { return Object(1).GetBounds(); }
    size_t Beeps() { return m_harness.LogLinesOf("beep").size(); }
};

// Comparing rectangles as text makes a failed check print all four edges, in the order left, top,
// right, bottom.
std::string Text(const QRVRect& rect) {
    return std::to_string(rect.left) + " " + std::to_string(rect.top) + " " + std::to_string(rect.right) +
           " " + std::to_string(rect.bottom);
}

TEST_F(AnimationTest, APathPlacesTheCentreByTheTimeElapsed) {
    qrvbuild::AnimationControllerFields path;
    // Path points are positions for the object's centre on the page, not offsets from its home.
    // The home at 0, 40 therefore plays no part: at 500 ms the centre is at 50, 0, and a 20 x 20
    // object spans 40 to 60 across and -10 to 10 down.
    path.path = {{0, 0, 0, 0}, {100, 0, 1000, 0}};
    AddMoved(Shown(), QRVRect(0, 40, 20, 60), path);
    Show();
    EXPECT_EQ(Text(Bounds()), "-10 -10 10 10") << "the first tick puts the centre on the first point";
    EXPECT_TRUE(Controller().IsActive());
    Run(500);
    EXPECT_EQ(Text(Bounds()), "40 -10 60 10");
    Run(500);
    EXPECT_EQ(Text(Bounds()), "90 -10 110 10");
    EXPECT_FALSE(Controller().IsActive()) << "the path ended";
}

TEST_F(AnimationTest, AnEmptyPathEndsAtOnceWithoutMovingTheObject) {
    // Default controller fields hold no points, so there is no position to move to and the object
    // keeps its stored rectangle.
    AddMoved(Shown(), QRVRect(30, 40, 50, 60), qrvbuild::AnimationControllerFields());
    Show();
    EXPECT_EQ(Text(Bounds()), "30 40 50 60");
    EXPECT_FALSE(Controller().IsActive());
}

// The window follows the flight: nothing at its start, the object halfway at half time, then at home.
TEST_F(AnimationTest, AFlyInFromTheLeftShowsTheObjectExactlyAtHome) {
    qrvbuild::GraphicalObjectFields fields;
    fields.showAnimation = {0, 9, 2};
    qrvbuild::AnimationControllerFields flyIn;
    flyIn.mode = 2;
    // 270 degrees is the left edge. The object is 40 wide, so it starts at left -40 with its right
    // side on 0.
    flyIn.flyInAngle = 270;
    AddMoved(fields, QRVRect(80, 40, 120, 60), flyIn);
    Show();
    QRVGraphicalObject& object = Object(1);
    // What the window shows at the object's home, halfway and near the left edge.
    const COLORREF kObject = FillObject::ColourOf(1), kPage = RGB(255, 255, 255);
    auto shows = [&](COLORREF home, COLORREF halfway, COLORREF edge) {
        // The pixels are read from what was last drawn, so the window has to be repainted before
        // each look.
        Repaint();
        EXPECT_EQ(PagePixel(100, 50), home);
        EXPECT_EQ(PagePixel(40, 50), halfway);
        EXPECT_EQ(PagePixel(2, 50), edge);
    };
    EXPECT_TRUE(object.IsShowInProgress());
    EXPECT_EQ(Text(Bounds()), "-40 40 0 60") << "just outside the left edge";
    shows(kPage, kPage, kPage);
    // The flight covers 120 pixels, from -40 to 80, so half of it puts the left side at 20.
    Run(500);
    EXPECT_EQ(Text(Bounds()), "20 40 60 60");
    shows(kPage, kObject, kPage);
    EXPECT_EQ(Beeps(), 0u) << "the auto-start event waits for the end of the show";
    // Runs 100 ms beyond the second half, to show that the object stops at home and does not
    // overshoot.
    Run(600);
    EXPECT_EQ(Text(Bounds()), "80 40 120 60");
    shows(kObject, kPage, kPage);
    EXPECT_FALSE(object.IsShowInProgress());
    EXPECT_EQ(Beeps(), 1u);
}

TEST_F(AnimationTest, AFlyOutLeavesTheContainerAndThenHidesTheObject) {
    qrvbuild::GraphicalObjectFields fields;
    fields.hideAnimation = {0, 9, 2};
    qrvbuild::AnimationControllerFields flyOut;
    flyOut.mode = 3;
    // 0 degrees is the top edge, so the top goes from 40 to -20, a way of 60 pixels.
    flyOut.flyOutAngle = 0;
    flyOut.flyOutTime = 400;
    AddMoved(fields, QRVRect(80, 40, 120, 60), flyOut);
    Show();
    QRVGraphicalObject& object = Object(1);
    SendCode(1, 13);
    EXPECT_TRUE(object.IsHideInProgress());
    // Half of the 400 ms flight moves the object up 30 of its 60 pixels, from top 40 to 10. It
    // must stay visible until the flight is over.
    Run(200);
    EXPECT_EQ(Text(Bounds()), "80 10 120 30");
    EXPECT_TRUE(object.IsVisible());
    // At 450 ms the flight is over, so the hide that was waiting for it has taken effect.
    Run(250);
    EXPECT_EQ(Text(Bounds()), "80 -20 120 0") << "just above the top edge";
    EXPECT_FALSE(object.IsVisible());
}

TEST_F(AnimationTest, AVerticalBounceReflectsTwiceThenComesToRestAtHome) {
    qrvbuild::AnimationControllerFields bounce;
    bounce.mode = 4;
    bounce.speed = 2;
    // Each turn at an edge counts as one reflection. The bottom uses up the first and the top the
    // second, after which the object travels on until it reaches its home again.
    bounce.bounceCount = 2;
    AddMoved(Shown(), QRVRect(0, 30, 20, 50), bounce);
    Show();
    // Down 2 pixels per 10 ms to the bottom (top 80) at 250 ms, up to the top at 650 ms, then down again.
    const struct {
        DWORD at;
        int32_t top;
    } rows[] = {{100, 50}, {250, 80}, {450, 40}, {650, 0}, {700, 10}, {790, 28}};
    DWORD now = 0;
    for (const auto& row : rows) {
        // The rows give times since the start but Run takes a duration, so only the difference is
        // run. The times must ascend, because the subtraction is unsigned.
        Run(row.at - now);
        now = row.at;
        EXPECT_EQ(Text(Bounds()), Text(QRVRect(0, row.top, 20, row.top + 20))) << "at " << row.at << " ms";
    }
    EXPECT_TRUE(Controller().IsActive());
    // From the top, home is 30 pixels away, 15 steps of 2, so it is reached at 800 ms. The last
    // row, at 790 ms, was one step short of it; this run goes on to 890 ms.
    Run(100);
    EXPECT_EQ(Text(Bounds()), "0 30 20 50");
    EXPECT_FALSE(Controller().IsActive());
    Run(500);
    EXPECT_EQ(Text(Bounds()), "0 30 20 50") << "at rest";
}

TEST_F(AnimationTest, AnEndlessBounceIsStillMovingAfterAMinute) {
    qrvbuild::AnimationControllerFields bounce;
    // No bounce count is set here, which leaves the bounce without an end.
    bounce.mode = 1;
    bounce.speed = 3;
    AddMoved(Shown(), QRVRect(50, 30, 70, 50), bounce);
    Show();
    Run(60000);
    const QRVRect before = Bounds();
    Run(50);
    EXPECT_TRUE(Controller().IsActive());
    // A controller could stay active with its object stuck at an edge, so the position has to
    // change as well.
    EXPECT_FALSE(Bounds() == before);
}

TEST_F(AnimationTest, ABounceThatStartsInTheCornerItMovesIntoTurnsAtOnce) {
    qrvbuild::AnimationControllerFields bounce;
    bounce.mode = 1;
    // The page is 200 x 100, so the object already touches the right and bottom edges it is about
    // to move towards. All ten steps of one pixel must lead away from the corner, giving 170, 70.
    AddMoved(Shown(), QRVRect(180, 80, 200, 100), bounce);
    Show();
    Run(100);
    EXPECT_EQ(Text(Bounds()), "170 70 190 90");
}

TEST_F(AnimationTest, ABounceInsideAFrameTurnsAtTheFramesEdges) {
    qrvbuild::HotSpotFields frame;
    frame.graphical.left = 50, frame.graphical.top = 20, frame.graphical.right = 150,
    frame.graphical.bottom = 80;
    qrvbuild::FolderBuilder& folder = qrvbuild::AddFrame(AddPage(1), 1, frame);
    qrvbuild::GraphicalObjectFields child = Shown();
    child.left = 10, child.top = 10, child.right = 30, child.bottom = 30;
    // With both modes 0, the child's 10, 10 counts from the frame's corner at 50, 20, which puts
    // it at 60, 30 on the page.
    child.horizontalMode = child.verticalMode = 0;
    qrvbuild::AnimationControllerFields bounce;
    bounce.mode = 1;
    qrvbuild::AddAnimationController(AddFill(folder, 3, child), 2, bounce);
    Show();
    // From (60, 30) one pixel right and down per 10 ms: the frame's bottom at 300 ms, then its top and its
    // right edge together at 700 ms.
    const struct {
        DWORD at;
        int32_t left, top;
    } rows[] = {{300, 90, 60}, {500, 110, 40}, {700, 130, 20}, {800, 120, 30}};
    DWORD now = 0;
    for (const auto& row : rows) {
        Run(row.at - now);
        now = row.at;
        // GetBounds answers in page coordinates even for an object inside a frame, so the rows are
        // page positions too.
        EXPECT_EQ(Text(Object(3).GetBounds()), Text(QRVRect(row.left, row.top, row.left + 20, row.top + 20)))
            << "at " << row.at << " ms";
    }
}

// A bounce with a count that ends lets go of its object: a show waiting for it finishes, a hide hides.
TEST_F(AnimationTest, AFiniteBounceAsTheShowAnimationLetsTheShowFinish) {
    qrvbuild::GraphicalObjectFields fields;
    fields.showAnimation = {0, 9, 2};
    qrvbuild::AnimationControllerFields bounce;
    bounce.mode = 5;
    bounce.speed = 5;
    bounce.bounceCount = 1;
    // There are 90 pixels free on either side. At 5 pixels per step a sideways trip to one edge
    // takes 18 steps and the way back another 18, so the object is home after 360 ms, well within
    // the 600 run below.
    qrvbuild::FolderBuilder& object = AddMoved(fields, QRVRect(90, 0, 110, 20), bounce);
    qrvbuild::GraphicalObjectFields child;
    // The child starts hidden, so seeing it later proves that the parent's show ran to its end.
    child.visible = 0;
    child.showDelay = 0;
    child.left = 95;
    child.right = 105;
    AddFill(object, 3, child);
    Show();
    EXPECT_TRUE(Object(1).IsShowInProgress());
    Run(600);
    EXPECT_EQ(Text(Bounds()), "90 0 110 20") << "back home after one reflection";
    Run(100);
    EXPECT_FALSE(Object(1).IsShowInProgress());
    EXPECT_EQ(Beeps(), 1u) << "the auto-start trigger fired";
    EXPECT_TRUE(Object(3).IsVisible()) << "the children show once the show has finished";
}

TEST_F(AnimationTest, AFiniteBounceAsTheHideAnimationHidesTheObject) {
    qrvbuild::GraphicalObjectFields fields;
    fields.hideAnimation = {0, 9, 2};
    qrvbuild::AnimationControllerFields bounce;
    bounce.mode = 1;
    bounce.speed = 5;
    bounce.bounceCount = 1;
    // Moving down and right, the object has 50 pixels to the bottom edge, so its single reflection
    // comes after ten steps, at 100 ms.
    AddMoved(fields, QRVRect(90, 30, 110, 50), bounce);
    Show();
    SendCode(1, 13);
    EXPECT_TRUE(Object(1).IsHideInProgress());
    Run(300);
    EXPECT_FALSE(Object(1).IsVisible());
}

TEST_F(AnimationTest, TheRecordStoresItsSettingsInItsOwnOrder) {
    // Nearly every setting gets a value of its own, so two fields read in the wrong order show up
    // as a mismatch. The negative coordinates also check that points are read as signed numbers.
    qrvbuild::AnimationControllerFields stored;
    stored.path = {{1, 2, 3, 4}, {-5, -6, 7, 8}};
    stored.mode = 4;
    stored.speed = 3;
    stored.flyInAngle = 45;
    stored.flyOutAngle = 90;
    stored.bounceCount = 7;
    stored.flyInTime = 300;
    stored.flyOutTime = 400;
    // These fields name no animation, so nothing starts the controller and the test looks only at
    // what was loaded.
    AddMoved(qrvbuild::GraphicalObjectFields(), QRVRect(0, 0, 10, 10), stored);
    Show();
    const QRVAnimationController::QRVAnimationControllerProperties& read = Controller().GetKindProperties();
    ASSERT_EQ(read.m_Path.m_Entries.size(), 2u);
    EXPECT_EQ(read.m_Path.m_Entries[1].x, -5);
    EXPECT_EQ(read.m_Path.m_Entries[1].y, -6);
    EXPECT_EQ(read.m_Path.m_Entries[1].time, 7);
    EXPECT_EQ(read.m_Path.m_Entries[1].value, 8);
    EXPECT_EQ(read.m_Mode, 4);
    EXPECT_EQ(read.m_Speed, 3);
    EXPECT_EQ(read.m_FlyInAngle, 45);
    EXPECT_EQ(read.m_FlyOutAngle, 90);
    EXPECT_EQ(read.m_BounceCount, 7);
    EXPECT_EQ(read.m_FlyInTime, 300);
    EXPECT_EQ(read.m_FlyOutTime, 400);
}

TEST_F(AnimationTest, APathCountPastTheRecordsEndDropsTheController) {
    qrvbuild::AnimationControllerFields stored;
    stored.path = {{1, 2, 3, 4}};
    // The record holds one point but claims over two thousand million. The whole controller is
    // refused, instead of keeping the point that is there, while the object that owns it still
    // loads.
    stored.pointCount = 0x7FFFFFFF;
    AddMoved(qrvbuild::GraphicalObjectFields(), QRVRect(0, 0, 10, 10), stored);
    Show();
    EXPECT_TRUE(HasObject(1));
    EXPECT_FALSE(HasObject(2));
}

} // namespace
} // namespace objecttest
