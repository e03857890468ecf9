// The scroll bar: its record in old and new files, the layout of its arrows, track and thumb, the
// target's reports placing the thumb, dragging through the window, and page steps that repeat while the
// button is held. A stand-in target answers as a text does.
#include "ObjectTestSupport.h"

#include "objects/QRVButton.h"
#include "objects/QRVScrollbar.h"
#include "objects/QRVText.h"
#include "platform/WinUser.h"
#include "platform/winsys/InputRouter.h"
#include "platform/winsys/WinSysState.h"
#include "support/builder/ResourceWriters.h"
#include "support/builder/ScrollbarWriters.h"
#include "support/builder/TextObjectWriters.h"
#include "support/pictures/PictureWriters.h"

#include <cmath>
#include <fstream>
#include <limits>

namespace objecttest {
namespace {

constexpr int32_t kBar = 1, kTarget = 2, kUp = 3, kDown = 4, kTrack = 5, kThumb = 6;
constexpr COLORREF kBlack = 0, kWhite = RGB(255, 255, 255);

qrvbuild::GraphicalObjectFields At(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    qrvbuild::GraphicalObjectFields fields;
    fields.left = left, fields.top = top, fields.right = right, fields.bottom = bottom;
    return fields;
}

std::string Rect(const QRVRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// How the test builds its scroll bar: the bar's rectangle, which parts exist, and the record's values.
struct Design {
    QRVRect bounds{170, 10, 190, 250};
    bool up = true, down = true;
    uint8_t downVisible = 1;
    double proportion = 0.25, position = 0.0;
    uint8_t outline = 0, proportional = 1;
    int32_t active = 1;
    uint8_t autoRepeat = 0;
    bool target = false;
    // The target's kind; a text's arrows scroll it a line with their own events.
    int16_t targetKind = ScrollTarget::kKind;
};

class ScrollbarTest : public ObjectTest {
protected:
    explicit ScrollbarTest(uint32_t version = 0x04000000) : ObjectTest(24, 24, {}, version) {}

    // A page of 200 x 300.
    qrvbuild::FolderBuilder& TallPage(int32_t number) {
        qrvbuild::PageFields fields;
        fields.right = 200;
        fields.bottom = 300;
        fields.colour = 0x00FFFFFF;
        return qrvbuild::AddPage(*m_chapter, number, qrvbuild::PageData(fields));
    }

    static qrvbuild::ScrollbarObjectFields Record(const Design& d) {
        qrvbuild::ScrollbarObjectFields f;
        f.hotSpot.graphical = At(d.bounds.left, d.bounds.top, d.bounds.right, d.bounds.bottom);
        f.hotSpot.autoRepeat = d.autoRepeat;
        if (d.target)
            f.target = {1, d.targetKind, kTarget};
        if (d.up)
            f.up = {1, qrvbuild::kButtonKind, kUp};
        if (d.down)
            f.down = {1, qrvbuild::kButtonKind, kDown};
        f.track = {1, FillObject::kKind, kTrack};
        f.thumb = {1, FillObject::kKind, kThumb};
        f.proportion = d.proportion, f.position = d.position;
        f.outline = d.outline, f.proportionalThumb = d.proportional;
        f.active = d.active;
        return f;
    }

    // The parts' design rectangles say where an inactive scroll bar shows them.
    qrvbuild::FolderBuilder& AddBar(qrvbuild::FolderBuilder& page, const Design& d) {
        if (d.target && d.targetKind == ScrollTarget::kKind)
            AddGraphical(page, ScrollTarget::kKind, kTarget, At(10, 10, 150, 110));
        qrvbuild::FolderBuilder& bar = qrvbuild::AddScrollbar(page, kBar, Record(d), m_builder.Version());
        const int32_t l = d.bounds.left, r = d.bounds.right;
        qrvbuild::ButtonFields arrow;
        // The arrows take their own clicks.
        arrow.hotSpot.passFlags = 0;
        if (d.up) {
            arrow.hotSpot.graphical = At(l, 0, r, 5);
            if (d.targetKind == qrvbuild::kTextKind)
                arrow.hotSpot.graphical.events = {TargetEvent(d, 608)};
            qrvbuild::AddButton(bar, kUp, arrow);
        }
        if (d.down) {
            arrow.hotSpot.graphical = At(l, 5, r, 10);
            if (d.targetKind == qrvbuild::kTextKind)
                arrow.hotSpot.graphical.events = {TargetEvent(d, 609)};
            arrow.hotSpot.graphical.visible = d.downVisible;
            qrvbuild::AddButton(bar, kDown, arrow);
        }
        AddFill(bar, kTrack, At(l, 100, r, 200));
        m_thumbFolder = &AddFill(bar, kThumb, At(l, 120, r, 140));
        return bar;
    }

    QRVScrollbar& ShowBar(const Design& d) {
        AddBar(TallPage(1), d);
        Show();
        return Object<QRVScrollbar>(kBar);
    }

    qrvbuild::FolderBuilder* m_thumbFolder = nullptr;

    // A release inside sends the code to the target.
    qrvbuild::ObjectEvent TargetEvent(const Design& d, uint32_t code) {
        qrvbuild::ActionHeader header;
        header.target = {1, d.targetKind, kTarget};
        header.code = code;
        qrvbuild::ObjectEvent event;
        event.actions = {
            {qrvbuild::eventkind::kAction, qrvbuild::ActionBase(header, m_builder.Version()), 0}};
        event.trigger = qrvbuild::MouseTriggerRecord(2);
        return event;
    }

    std::string PartRect(int32_t number) { return Rect(Object(number).GetBounds()); }

    bool Report(double position, double proportion, int16_t flags = 0x300) {
        QRVScrollbarObjectAction report;
        report.SetTarget(Object(kBar).GetCode());
        report.SetActionCode(600);
        report.m_flags = flags;
        report.m_position = position;
        report.m_proportion = proportion;
        return Send(report);
    }

    // The pointer through the window, as the reader moves it: the view routes it, capture and all.
    POINT ScreenPoint(int32_t x, int32_t y) {
        QRVPlayerView& view = *m_app->View();
        const POINT offset = view.GetOffset();
        POINT point{x + offset.x, y + offset.y};
        ClientToScreen(view.GetWindow(), &point);
        return point;
    }
    void Button(KMouseButton button, bool down, int32_t x, int32_t y) {
        WinSys().input->MouseButton(button, down, ScreenPoint(x, y));
        Pump();
    }
    void MoveTo(int32_t x, int32_t y) {
        WinSys().input->MouseMove(ScreenPoint(x, y));
        Pump();
    }
    void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, HWND(), 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    int Count(const std::string& what) {
        const std::vector<std::string>& received = ScrollTarget::Received();
        return static_cast<int>(std::count(received.begin(), received.end(), what));
    }
};

// Arrows as high as the bar is wide unless two of them would take more than half its height; the track
// between them; the thumb's length from the proportion, at least 10, and its top from the position.
TEST_F(ScrollbarTest, PartsAreLaidOutFromTheBoundsProportionAndPosition) {
    struct Row {
        const char* name;
        Design design;
        const char *up, *down, *track, *thumb;
    };
    Design d;
    Design half = d;
    half.position = 0.5;
    Design tiny = d;
    tiny.proportion = 0.01;
    Design fixed = d;
    fixed.proportional = 0, fixed.position = 1.0;
    Design outlined = d;
    outlined.outline = 1;
    Design shortBar = half;
    shortBar.bounds = QRVRect(170, 10, 190, 70);
    Design bare = d;
    bare.up = bare.down = false;
    Design oneShown = d;
    oneShown.downVisible = 0;
    const Row rows[] = {
        {"track 200 at 0.25 and 0.5", half, "170,10,190,30", "170,230,190,250", "170,30,190,230",
         "170,105,190,155"},
        {"proportion 0.01", tiny, "170,10,190,30", "170,230,190,250", "170,30,190,230", "170,30,190,40"},
        {"fixed thumb at the end", fixed, "170,10,190,30", "170,230,190,250", "170,30,190,230",
         "170,210,190,230"},
        {"outline", outlined, "171,11,189,29", "171,231,189,249", "171,29,189,231", "171,29,189,79"},
        {"arrows share half the height", shortBar, "170,10,190,25", "170,55,190,70", "170,25,190,55",
         "170,35,190,45"},
        {"no arrows", bare, nullptr, nullptr, "170,10,190,250", "170,10,190,70"},
        {"hidden down arrow", oneShown, "170,10,190,30", nullptr, "170,30,190,250", "170,30,190,85"},
    };
    int32_t page = 0;
    for (const Row& row : rows)
        AddBar(TallPage(++page), row.design);
    ObjectApp& app = Play();
    page = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(app.Goto(++page), 1);
        if (row.up) {
            EXPECT_EQ(PartRect(kUp), row.up);
        }
        if (row.down) {
            EXPECT_EQ(PartRect(kDown), row.down);
        }
        EXPECT_EQ(PartRect(kTrack), row.track);
        EXPECT_EQ(PartRect(kThumb), row.thumb);
    }
}

// The target's 600 places the thumb: positions and proportions beyond 0 to 1, and NaN, are held in the
// range; a report without flags changes nothing.
TEST_F(ScrollbarTest, ReportsOfTheTargetPlaceTheThumbWithinTheTrack) {
    struct Row {
        double position, proportion;
        int16_t flags;
        const char* thumb;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {0.5, 0.25, 0x300, "170,105,190,155"}, {1.7, 0.25, 0x300, "170,180,190,230"},
        {-0.3, 0.25, 0x300, "170,30,190,80"},  {nan, 0.25, 0x300, "170,30,190,80"},
        {0.5, nan, 0x300, "170,125,190,135"},  {1.0, 1.7, 0x100, "170,30,190,230"},
        {0.0, 0.5, 0x200, "170,30,190,130"},   {1.0, 0.1, 0, "170,30,190,130"},
    };
    QRVScrollbar& bar = ShowBar(Design());
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.position) + " " + std::to_string(row.proportion));
        EXPECT_TRUE(Report(row.position, row.proportion, row.flags));
        EXPECT_EQ(PartRect(kThumb), row.thumb);
    }
    EXPECT_EQ(bar.GetScrollbarProperties().m_Proportion, 0.5);
    EXPECT_EQ(bar.GetScrollbarProperties().m_Position, 0.0);
}

// Entering the page scrolls the target to its first line; its answer places the thumb.
TEST_F(ScrollbarTest, EnteringThePageScrollsTheTargetToItsTop) {
    Design d;
    d.target = true, d.position = 0.7, d.proportion = 0.5;
    ShowBar(d);
    EXPECT_EQ(ScrollTarget::Received(), std::vector<std::string>{"511"});
    EXPECT_EQ(PartRect(kThumb), "170,30,190,80") << "400 high, 100 shown, at the top";
}

TEST_F(ScrollbarTest, DraggingTheThumbSendsItsPositionAndTheEchoLeavesItThere) {
    Design d;
    d.target = true;
    QRVScrollbar& bar = ShowBar(d);
    ASSERT_EQ(PartRect(kThumb), "170,30,190,80");
    Button(KMouseButton::Left, true, 180, 40);
    EXPECT_TRUE(bar.IsDraggingThumb());
    EXPECT_EQ(m_app->View()->GetCaptureObject(), &bar);
    MoveTo(180, 115);
    EXPECT_EQ(ScrollTarget::Received().back(), "607 0.5");
    EXPECT_EQ(PartRect(kThumb), "170,105,190,155");
    EXPECT_EQ(Object<ScrollTarget>(kTarget).GetScrollY(), 150);
    // Far past the end of the track, even outside the bar: the thumb stops at the bottom.
    MoveTo(60, 290);
    Button(KMouseButton::Left, false, 60, 290);
    EXPECT_EQ(ScrollTarget::Received().back(), "607 1");
    EXPECT_EQ(Object<ScrollTarget>(kTarget).GetScrollY(), 300);
    EXPECT_EQ(PartRect(kThumb), "170,180,190,230") << "the target's 600 at 1.0 keeps the thumb";
    EXPECT_FALSE(bar.IsDraggingThumb());
    EXPECT_EQ(m_app->View()->GetCaptureObject(), nullptr);
    const size_t sent = ScrollTarget::Received().size();
    MoveTo(180, 40);
    EXPECT_EQ(ScrollTarget::Received().size(), sent) << "the drag is over";
}

// A drag ends at the release of the button that began it; a left release ends any drag.
TEST_F(ScrollbarTest, ADragEndsAtTheReleaseOfItsOwnButton) {
    Design d;
    d.target = true;
    QRVScrollbar& bar = ShowBar(d);
    Button(KMouseButton::Right, true, 180, 40);
    ASSERT_TRUE(bar.IsDraggingThumb());
    MoveTo(180, 60);
    Button(KMouseButton::Right, false, 180, 60);
    EXPECT_FALSE(bar.IsDraggingThumb());
    EXPECT_EQ(m_app->View()->GetCaptureObject(), nullptr) << "the next left click goes where it points";
    Button(KMouseButton::Left, true, 180, 60);
    Button(KMouseButton::Right, true, 180, 60);
    Button(KMouseButton::Right, false, 180, 60);
    EXPECT_TRUE(bar.IsDraggingThumb()) << "a right release does not end a left drag";
    Button(KMouseButton::Left, false, 180, 60);
    EXPECT_FALSE(bar.IsDraggingThumb());
}

// An inactive bar keeps its parts where the design put them and ignores reports and drags, but still
// sends page steps.
TEST_F(ScrollbarTest, AnInactiveBarNeverMovesItsThumbButStillSteps) {
    Design d;
    d.target = true, d.active = 0;
    ShowBar(d);
    EXPECT_EQ(PartRect(kThumb), "170,120,190,140");
    EXPECT_EQ(PartRect(kTrack), "170,100,190,200");
    Report(1.0, 0.5);
    EXPECT_EQ(PartRect(kThumb), "170,120,190,140");
    Button(KMouseButton::Left, true, 180, 130);
    MoveTo(180, 180);
    Button(KMouseButton::Left, false, 180, 180);
    EXPECT_EQ(PartRect(kThumb), "170,120,190,140");
    EXPECT_EQ(ScrollTarget::Received(), std::vector<std::string>{"511"}) << "no 607";
    Button(KMouseButton::Left, true, 180, 110);
    Button(KMouseButton::Left, false, 180, 110);
    Button(KMouseButton::Left, true, 180, 150);
    Button(KMouseButton::Left, false, 180, 150);
    m_app->Tick();
    EXPECT_EQ(
        (std::vector<std::string>(ScrollTarget::Received().begin() + 1, ScrollTarget::Received().end())),
        (std::vector<std::string>{"602", "605"}));
}

// Held beside the thumb with auto-repeat: a step at once, the next after 400 ms, then more until the
// thumb reaches the pointer. 1000 high and 100 shown: each page moves the 20-pixel thumb 20 pixels, so
// the press at 150 pixels into the track is reached after seven steps.
TEST_F(ScrollbarTest, HeldPageStepsRepeatUntilTheThumbReachesThePointer) {
    ScrollTarget::Configured().contentHeight = 1000;
    Design d;
    d.target = true, d.autoRepeat = 1;
    ShowBar(d);
    ASSERT_EQ(PartRect(kThumb), "170,30,190,50");
    Button(KMouseButton::Left, true, 180, 180);
    m_app->Tick();
    EXPECT_EQ(Count("605"), 1);
    Run(300);
    EXPECT_EQ(Count("605"), 1) << "no repeat before 400 ms, less the grid's rounding";
    Run(1500);
    EXPECT_EQ(Count("605"), 7);
    EXPECT_EQ(PartRect(kThumb), "170,170,190,190");
    EXPECT_EQ(Count("602"), 0);
    Button(KMouseButton::Left, false, 180, 180);
    // Released: a press above the thumb steps up once and stops with the release.
    Button(KMouseButton::Left, true, 180, 40);
    Button(KMouseButton::Left, false, 180, 40);
    Run(1000);
    EXPECT_EQ(Count("602"), 1);
}

// The repeat delay is the keyboard speed (31 ms), which the queue's grid rounds: every step after the
// first repeat lands within one grid interval of the one before, not at the hot spot's 100 ms.
TEST_F(ScrollbarTest, RepeatedStepsFollowTheKeyboardSpeed) {
    ScrollTarget::Configured().contentHeight = 100000;
    Design d;
    d.target = true, d.autoRepeat = 1;
    ShowBar(d);
    Button(KMouseButton::Left, true, 180, 220);
    std::vector<DWORD> times;
    for (int i = 0; i < 300 && times.size() < 6; ++i) {
        const int before = Count("605");
        Run(5);
        if (Count("605") > before)
            times.push_back(m_harness.Now());
    }
    ASSERT_EQ(times.size(), 6u);
    EXPECT_GE(times[1] - times[0], 345u) << "the first repeat";
    for (size_t i = 2; i < times.size(); ++i)
        EXPECT_LE(times[i] - times[i - 1], 55u) << "step " << i;
}

// Drawn even by a bar without parts, which has no picture of its own.
TEST_F(ScrollbarTest, TheOutlineIsABlackFrameAroundTheBar) {
    Design d;
    d.outline = 1;
    d.up = d.down = false;
    d.bounds = QRVRect(150, 10, 190, 250);
    qrvbuild::AddScrollbar(TallPage(1), kBar, Record(d), m_builder.Version());
    Show();
    const struct {
        int32_t x, y;
        COLORREF colour;
    } pixels[] = {{150, 100, kBlack}, {189, 100, kBlack}, {170, 10, kBlack},  {170, 249, kBlack},
                  {149, 100, kWhite}, {190, 100, kWhite}, {170, 250, kWhite}, {151, 100, kWhite}};
    for (const auto& pixel : pixels)
        EXPECT_EQ(PagePixel(pixel.x, pixel.y), pixel.colour) << pixel.x << "," << pixel.y;
}

// A thumb whose image draws its picture stretched with its proportions kept is as long as the bar's width
// times the picture's width over its height.
TEST_F(ScrollbarTest, AKeptAspectPictureSetsTheThumbLength) {
    BmpPicture picture;
    picture.width = 40, picture.height = 20;
    picture.pixels.assign(40 * 3 * 20, 0x80);
    const std::string path = (m_directory / "thumb.bmp").string();
    const std::vector<uint8_t> bytes = WriteBmp(picture);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    AddBar(TallPage(1), Design());
    qrvbuild::HotSpotFields image;
    image.graphical.keyImage = {4, 0, 9};
    qrvbuild::FolderBuilder& imageFolder = qrvbuild::AddHotSpot(*m_thumbFolder, 3, 7, image);
    qrvbuild::AddExternalResourceObject(imageFolder, 9, {"thumb.bmp", 1, 2});
    Show();
    EXPECT_EQ(PartRect(kThumb), "170,30,190,70");
}

// A real text: the arrows' own events scroll it a line, a click below the thumb a page, and a drag to the
// bottom shows its last line; the text's reports keep the thumb in step.
TEST_F(ScrollbarTest, ATextScrollsWithTheBarAndItsReportsMoveTheThumb) {
    qrvbuild::TextObjectFields text;
    text.hotSpot.graphical = At(10, 10, 160, 110);
    std::vector<qrvbuild::RtfParagraph> paragraphs(40);
    for (size_t i = 0; i < paragraphs.size(); ++i)
        paragraphs[i].runs.push_back(qrvbuild::RtfRun("Line " + std::to_string(i)));
    text.rtf = qrvbuild::RtfDocument(paragraphs);
    text.scrollbar = {1, qrvbuild::kScrollbarKind, kBar};
    qrvbuild::FolderBuilder& page = TallPage(1);
    qrvbuild::AddTextObject(page, kTarget, text);
    Design d;
    d.target = true, d.targetKind = qrvbuild::kTextKind, d.proportion = 1.0;
    AddBar(page, d);
    ObjectApp& app = Show();
    QRVText& shown = Object<QRVText>(kTarget);
    auto scrollY = [&] {
        int32_t x = 0, y = 0;
        shown.GetScrollPosition(x, y);
        return y;
    };
    const int32_t height = shown.GetTextHeight();
    ASSERT_GT(height, 400);
    const QRVRect& thumb = Object(kThumb).GetBounds();
    EXPECT_EQ(thumb.top, 30);
    EXPECT_LT(thumb.bottom, 80) << "the text's proportion, not the record's whole track";

    Button(KMouseButton::Left, true, 180, 240);
    Button(KMouseButton::Left, false, 180, 240);
    app.Tick();
    EXPECT_EQ(scrollY(), shown.GetLineTop(1)) << "the down arrow: a line";
    EXPECT_GT(thumb.top, 30);
    Button(KMouseButton::Left, true, 180, 20);
    Button(KMouseButton::Left, false, 180, 20);
    app.Tick();
    EXPECT_EQ(scrollY(), 0) << "the up arrow";
    EXPECT_EQ(thumb.top, 30);

    Button(KMouseButton::Left, true, 180, 200);
    Button(KMouseButton::Left, false, 180, 200);
    app.Tick();
    EXPECT_GT(scrollY(), 50) << "a page";
    EXPECT_LE(scrollY(), 100);

    Button(KMouseButton::Left, true, 180, thumb.top + 2);
    MoveTo(180, 280);
    Button(KMouseButton::Left, false, 180, 280);
    EXPECT_EQ(scrollY(), height - 100) << "the last line at the bottom";
    EXPECT_EQ(thumb.bottom, 230);
}

TEST_F(ScrollbarTest, ACopyOfTheBarKeepsItsRecord) {
    Design d;
    d.outline = 1, d.proportion = 0.3;
    QRVScrollbar& bar = ShowBar(d);
    std::unique_ptr<QRVObject> copy(bar.Clone());
    auto& copied = dynamic_cast<QRVScrollbar&>(*copy).GetScrollbarProperties();
    EXPECT_EQ(copied.m_Outline, 1);
    EXPECT_EQ(copied.m_Proportion, 0.3);
    EXPECT_EQ(copied.m_Thumb, QRVObjectCode(1, FillObject::kKind, kThumb));
}

// Files of version 0x100001 and older store four more codes after the arrows; a record that ends early
// keeps the short values of what it lacks.
class ScrollbarRecordTest : public ScrollbarTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    ScrollbarRecordTest() : ScrollbarTest(GetParam()) {}
};

TEST_P(ScrollbarRecordTest, FieldsAreReadInFileOrderAndAShortRecordKeepsShortValues) {
    qrvbuild::ScrollbarObjectFields f;
    f.target = {1, 4, 20};
    f.active = 0;
    f.up = {1, 2, 21}, f.down = {1, 2, 22};
    for (auto& extra : f.extra)
        extra = {1, 2, 99};
    f.thumb = {1, 3, 23}, f.track = {1, 3, 24};
    f.proportion = 0.4, f.position = 0.6;
    f.outline = 1, f.proportionalThumb = 0;
    f.hotSpot.graphical = At(0, 0, 20, 100);
    const qrvbuild::FieldWriter whole = qrvbuild::ScrollbarData(f, GetParam());
    const size_t extraBytes = GetParam() <= 0x100001 ? 32 : 0;
    ASSERT_EQ(whole.Size(), 62 + extraBytes);
    struct Cut {
        size_t bytes;
        QRVObjectCode thumb;
        double proportion, position;
        uint8_t outline, proportional;
    };
    const QRVObjectCode none = QRVObjectCode::None();
    const Cut cuts[] = {
        {whole.Size(), QRVObjectCode(1, 3, 23), 0.4, 0.6, 1, 0},
        {whole.Size() - 1, QRVObjectCode(1, 3, 23), 0.4, 0.6, 1, 1},
        {28 + extraBytes + 16, QRVObjectCode(1, 3, 23), 0.1, 0.0, 0, 1},
        {28 + extraBytes, none, 0.1, 0.0, 0, 1},
    };
    int32_t page = 0;
    for (const Cut& cut : cuts)
        qrvbuild::AddScrollbar(AddPage(++page), kBar, f, GetParam(), whole.Truncated(cut.bytes));
    qrvbuild::AddScrollbar(AddPage(++page), kBar, f, GetParam(), whole.Truncated(8));
    ObjectApp& app = Play();
    page = 0;
    for (const Cut& cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut.bytes));
        ASSERT_EQ(app.Goto(++page), 1);
        const auto& p = Object<QRVScrollbar>(kBar).GetScrollbarProperties();
        EXPECT_EQ(p.m_Target, QRVObjectCode(1, 4, 20));
        EXPECT_EQ(p.m_Active, 0);
        EXPECT_EQ(p.m_DownArrow, QRVObjectCode(1, 2, 22));
        EXPECT_EQ(p.m_Thumb, cut.thumb);
        EXPECT_EQ(p.m_Proportion, cut.proportion);
        EXPECT_EQ(p.m_Position, cut.position);
        EXPECT_EQ(p.m_Outline, cut.outline);
        EXPECT_EQ(p.m_ProportionalThumb, cut.proportional);
        EXPECT_EQ(Object<QRVScrollbar>(kBar).GetBounds().GetHeight(), 100) << "the hot-spot part follows";
    }
    ASSERT_EQ(app.Goto(++page), 1);
    EXPECT_EQ(Object<QRVScrollbar>(kBar).GetScrollbarProperties().m_Active, 1) << "ends after the target";
}

INSTANTIATE_TEST_SUITE_P(VersionWords, ScrollbarRecordTest, ::testing::Values(0x100001u, 0x100002u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return info.param <= 0x100001 ? std::string("WithExtraCodes")
                                                           : std::string("WithoutExtraCodes");
                         });

} // namespace
} // namespace objecttest
