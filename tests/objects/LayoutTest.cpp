// The layout manager of a container and the frame that owns one: guide lines from the objects' design
// edges, the extra space shared out, content heights, moves and resizes of a frame.
#include "ObjectTestSupport.h"

#include "model/QRVResourceObject.h"
#include "objects/QRVFrame.h"
#include "objects/QRVGraphicalObjectContainerManager.h"
#include "objects/QRVPlayerObject.h"
#include "support/builder/ResourceWriters.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Manager = QRVGraphicalObjectContainerManager;

// A graphical object of settable design and size modes whose content, when it has one, needs a fixed
// height at any width; it notes the widths it was asked at.
class LayoutObject : public QRVGraphicalObject {
public:
    LayoutObject(uint32_t classWord, int32_t number) : QRVGraphicalObject(classWord, number) {}
    LayoutObject(const LayoutObject& other) = default;
    int32_t GetHeightForWidth(int32_t width) override {
        m_askedWidths.push_back(width);
        return m_contentHeight;
    }
    int32_t m_contentHeight = -1;
    std::vector<int32_t> m_askedWidths;
};
using TestObject = QRVPlayerObject<LayoutObject, QRVGraphicalObject::QRVGraphicalObjectProperties>;

enum Modes { kFixed, kStretching, kFitting };

// A frame designed at (0, 0, width, height) whose children the test adds at run time.
class LayoutTest : public ::testing::Test {
protected:
    void MakeFrame(int32_t width, int32_t height) {
        m_frame = std::make_unique<QRVPlayerFrame>(QRVObjectCode(1, QRVFrame::kKind, 1).GetClassWord(), 1);
        m_frame->GetKindProperties().m_DesignRect = QRVRect(0, 0, width, height);
        Layout().SetDesignRect(QRVRect(0, 0, width, height));
    }
    TestObject& Add(const QRVRect& design, Modes modes, int32_t contentHeight = -1) {
        auto* object = new TestObject(QRVObjectCode(1, 95, m_next).GetClassWord(), m_next);
        ++m_next;
        QRVGraphicalObject::QRVGraphicalObjectProperties& record = object->GetKindProperties();
        record.m_DesignRect = design;
        record.m_HorizontalMode = modes == kFixed ? 0 : 1;
        record.m_VerticalMode = modes == kFixed ? 0 : modes == kStretching ? 1 : 2;
        object->m_contentHeight = contentHeight;
        m_frame->InsertAfter(object, nullptr);
        return *object;
    }
    Manager& Layout() { return m_frame->GetContainerManager(); }
    std::vector<Manager::QRVLayoutGuideKind> Kinds(Manager::Axis axis) {
        std::vector<Manager::QRVLayoutGuideKind> kinds;
        for (const Manager::Entry& guide : Layout().GetGuides(axis))
            kinds.push_back(guide.m_Kind);
        return kinds;
    }
    std::vector<int32_t> Designs(Manager::Axis axis) {
        std::vector<int32_t> designs;
        for (const Manager::Entry& guide : Layout().GetGuides(axis))
            designs.push_back(guide.m_Design);
        return designs;
    }

    std::unique_ptr<QRVPlayerFrame> m_frame;
    int32_t m_next = 2;
};

constexpr auto kOne = Manager::kFixed, kTwo = Manager::kOffset, kThree = Manager::kShare,
               kFour = Manager::kFitContent;

// The worked example: a fixed object 10-30 and a stretching one 50-90 in a container 100 wide, widened to
// 200. The gaps 10, 20, 40 and 10 share the 100 extra pixels as 12, 25, 50 and 13.
TEST_F(LayoutTest, ExtraWidthIsSharedOverTheGapsInProportionFrontToBack) {
    MakeFrame(100, 50);
    TestObject& fixed = Add(QRVRect(10, 0, 30, 50), kFixed);
    TestObject& stretching = Add(QRVRect(50, 0, 90, 50), kStretching);
    EXPECT_EQ(Designs(Manager::kHorizontal), std::vector<int32_t>({0, 10, 30, 50, 90, 100}));
    EXPECT_EQ(Kinds(Manager::kHorizontal), std::vector({kOne, kThree, kTwo, kThree, kThree, kThree}));
    EXPECT_EQ(Layout().GetShareSpan(Manager::kHorizontal), 80);
    EXPECT_EQ(Layout().GetGuides(Manager::kHorizontal)[2].m_Reference, 1);
    EXPECT_EQ(Layout().GetGuides(Manager::kHorizontal)[2].m_Offset, 20);

    Layout().SetContainerRect(QRVRect(0, 0, 200, 50));
    EXPECT_EQ(fixed.GetBounds(), QRVRect(22, 0, 42, 50)) << "keeps its width, moves with its left guide";
    EXPECT_EQ(stretching.GetBounds(), QRVRect(87, 0, 177, 50));
    EXPECT_EQ(Layout().GetGuides(Manager::kHorizontal)[5].m_Current, 200) << "the last gap takes the rest";
    EXPECT_TRUE(Layout().IsHorizontallyStretched());
    EXPECT_FALSE(Layout().IsHeightFromContent());
}

TEST_F(LayoutTest, GuidesAreSharedUntilTheirLastUserGoesAndIndicesFollowInsertsAndRemovals) {
    MakeFrame(100, 100);
    TestObject& first = Add(QRVRect(20, 10, 40, 30), kFixed);
    TestObject& second = Add(QRVRect(20, 50, 60, 70), kFixed);
    EXPECT_EQ(first.GuideIndex(0), second.GuideIndex(0)) << "one guide for one left edge";
    EXPECT_EQ(Designs(Manager::kHorizontal), std::vector<int32_t>({0, 20, 40, 60, 100}));

    ASSERT_TRUE(m_frame->RemoveChild(&first, false));
    EXPECT_EQ(Designs(Manager::kHorizontal), std::vector<int32_t>({0, 20, 60, 100})) << "20 is still used";
    EXPECT_EQ(Designs(Manager::kVertical), std::vector<int32_t>({0, 50, 70, 100}));
    EXPECT_EQ(second.GuideIndex(1), 2) << "the right index moved down with the removed guide";
    EXPECT_EQ(second.GuideIndex(2), 1);
    EXPECT_EQ(Layout().GetFarEdge(Manager::kHorizontal), 3);
    ASSERT_TRUE(m_frame->RemoveChild(&second, false));
    EXPECT_EQ(Designs(Manager::kHorizontal), std::vector<int32_t>({0, 100}));
    EXPECT_EQ(Designs(Manager::kVertical), std::vector<int32_t>({0, 100}));
    delete &first;
    delete &second;

    // An edge left of the container's puts a guide before it.
    TestObject& outside = Add(QRVRect(-10, 0, 30, 20), kFixed);
    EXPECT_EQ(Designs(Manager::kHorizontal), std::vector<int32_t>({-10, 0, 30, 100}));
    EXPECT_EQ(Layout().GetNearEdge(Manager::kHorizontal), 1);
    EXPECT_EQ(Layout().GetFarEdge(Manager::kHorizontal), 3);
    EXPECT_EQ(outside.GuideIndex(0), 0);
    EXPECT_EQ(outside.GetBounds(), QRVRect(-10, 0, 30, 20)) << "placed at its design";
}

// A text that fits its height to its content ends at 80; at the new width it needs 120 pixels from its
// top at 20, so its guide goes to 140 and what lies below keeps its distance.
TEST_F(LayoutTest, AGuideBelowContentFollowsTheContentHeightAtTheComputedWidth) {
    MakeFrame(100, 100);
    TestObject& text = Add(QRVRect(10, 20, 60, 80), kFitting, 120);
    TestObject& below = Add(QRVRect(10, 80, 60, 90), kFixed);
    EXPECT_EQ(Kinds(Manager::kVertical), std::vector({kOne, kThree, kFour, kTwo, kThree}))
        << "0 20 80 90 100";
    EXPECT_TRUE(Layout().IsHeightFromContent());

    text.m_askedWidths.clear();
    EXPECT_EQ(Layout().GetHeightForWidth(100), 160) << "the content bottom: 140, then 10 and 10";
    EXPECT_EQ(text.GetBounds(), QRVRect(10, 20, 60, 80)) << "a question moves nothing";
    ASSERT_FALSE(text.m_askedWidths.empty());
    EXPECT_EQ(text.m_askedWidths.back(), 51) << "asked one pixel wider than it is placed";

    Layout().SetContainerRect(QRVRect(0, 0, 100, 100));
    EXPECT_EQ(text.GetBounds(), QRVRect(10, 20, 60, 140));
    EXPECT_EQ(below.GetBounds(), QRVRect(10, 140, 60, 150));
    EXPECT_EQ(Layout().GetLaidOutHeight(), 160) << "the growth takes the room the extra space had";
}

TEST_F(LayoutTest, TheSameSizeOnlyMovesTheObjectsAndAnEmptyContainerMovesNothing) {
    MakeFrame(100, 100);
    Layout().SetContainerRect(QRVRect(0, 0, 100, 100));
    EXPECT_EQ(Layout().GetGuides(Manager::kHorizontal).size(), 2u);
    EXPECT_EQ(Layout().GetGuides(Manager::kVertical).size(), 2u);
    EXPECT_EQ(Layout().GetLaidOutHeight(), 100);

    TestObject& text = Add(QRVRect(10, 10, 90, 50), kFitting, 40);
    Layout().SetContainerRect(QRVRect(0, 0, 200, 100));
    const size_t asked = text.m_askedWidths.size();
    Layout().SetContainerRect(QRVRect(30, 40, 230, 140));
    EXPECT_EQ(text.GetBounds().left, 30 + 20) << "the first gap of 10 took 10 of the 100 extra pixels";
    EXPECT_EQ(text.GetBounds().top, 40 + 10);
    EXPECT_EQ(text.m_askedWidths.size(), asked) << "no layout ran";
}

// A raise between two layouts changes the children's order, not which object an anchor stands for.
TEST_F(LayoutTest, ARaiseBetweenLayoutsLeavesTheAnchorOnItsObject) {
    MakeFrame(100, 100);
    TestObject& text = Add(QRVRect(10, 20, 60, 80), kFitting, 120);
    TestObject& other = Add(QRVRect(70, 10, 90, 30), kFixed);
    m_frame->MoveChild(&text, -1);
    ASSERT_EQ(m_frame->IndexOf(&other), 0);
    Layout().SetContainerRect(QRVRect(0, 0, 150, 100));
    EXPECT_EQ(text.GetBounds().bottom, 140);
    EXPECT_TRUE(other.m_askedWidths.empty());
    EXPECT_EQ(other.GetBounds().GetHeight(), 20);
}

TEST_F(LayoutTest, AFrameMovesItsChildrenWithItAndLaysThemOutWhenResized) {
    MakeFrame(100, 50);
    TestObject& fixed = Add(QRVRect(10, 10, 30, 20), kFixed);
    TestObject& stretching = Add(QRVRect(50, 10, 90, 40), kStretching);
    m_frame->SetBounds(QRVRect(100, 100, 200, 150));
    EXPECT_EQ(fixed.GetBounds(), QRVRect(110, 110, 130, 120));
    EXPECT_EQ(stretching.GetBounds(), QRVRect(150, 110, 190, 140));

    // An object moved inside the frame moves on by the frame's offset; no layout puts it back.
    stretching.SetBounds(QRVRect(150, 115, 190, 145));
    m_frame->SetBounds(QRVRect(120, 90, 220, 140));
    EXPECT_EQ(fixed.GetBounds(), QRVRect(130, 100, 150, 110));
    EXPECT_EQ(stretching.GetBounds(), QRVRect(170, 105, 210, 135));

    // Horizontally the worked example; vertically the gaps 10, 20 and 10 share 50 as 12, 25 and 13.
    m_frame->SetBounds(QRVRect(0, 0, 200, 100));
    EXPECT_EQ(stretching.GetBounds(), QRVRect(87, 22, 177, 77));
    EXPECT_EQ(fixed.GetBounds(), QRVRect(22, 22, 42, 32));
    EXPECT_EQ(m_frame->GetBounds(), QRVRect(0, 0, 200, 100));

    // Inserted at run time: its edges become guides and it is placed at once.
    TestObject& late = Add(QRVRect(35, 5, 45, 15), kFixed);
    EXPECT_NE(Layout().FindHorizontalGuide(35), -1);
    EXPECT_NE(Layout().FindVerticalGuide(15), -1);
    EXPECT_EQ(late.GuideIndex(0), Layout().FindHorizontalGuide(35));
    EXPECT_EQ(late.GetBounds().GetWidth(), 10);

    // Given a container rectangle directly, the frame lays its objects out for it and takes it as its
    // bounds.
    m_frame->SetContainerRect(QRVRect(0, 0, 100, 50));
    EXPECT_EQ(m_frame->GetBounds(), QRVRect(0, 0, 100, 50));
    EXPECT_EQ(fixed.GetBounds(), QRVRect(10, 10, 30, 20));
    EXPECT_EQ(stretching.GetBounds(), QRVRect(50, 10, 90, 40));
}

TEST_F(LayoutTest, AFrameAnswersForItsObjectsAndHoldsGraphicalObjectsOnly) {
    MakeFrame(100, 100);
    EXPECT_TRUE(m_frame->CanContain(QRVObjectCode(1, 4, 0)));
    EXPECT_FALSE(m_frame->CanContain(QRVObjectCode(4, 0, 0)));
    EXPECT_FALSE(m_frame->CanContain(QRVObjectCode(0, 9, 0)));
    EXPECT_FALSE(m_frame->IsHorizontallyStretched()) << "nothing in it stretches";
    Add(QRVRect(10, 10, 90, 90), kStretching);
    EXPECT_TRUE(m_frame->IsHorizontallyStretched());
    EXPECT_TRUE(m_frame->IsVerticallyStretched());
    m_frame->GetKindProperties().m_HorizontalMode = 0;
    EXPECT_FALSE(m_frame->IsHorizontallyStretched()) << "a frame of horizontal mode 0 never stretches so";
    EXPECT_FALSE(m_frame->IsHeightFromContent());
    Add(QRVRect(10, 10, 50, 60), kFitting, 70);
    EXPECT_TRUE(m_frame->IsHeightFromContent());
    EXPECT_EQ(m_frame->GetHeightForWidth(100), 120) << "content to 80, then the gaps of 30 and 10";
}

// A copy of a frame lays out its own children: anchors name the copy's objects.
TEST_F(LayoutTest, ACopiedFrameLaysOutItsOwnCopies) {
    MakeFrame(100, 100);
    Add(QRVRect(70, 10, 90, 30), kFixed);
    Add(QRVRect(10, 20, 60, 80), kFitting, 120);
    std::unique_ptr<QRVObject> copy(m_frame->Clone());
    auto& frame = dynamic_cast<QRVPlayerFrame&>(*copy);
    ASSERT_EQ(frame.GetChildCount(), 2);
    auto& text = dynamic_cast<TestObject&>(*frame.GetChildAt(1));
    text.m_contentHeight = 30;
    frame.SetBounds(QRVRect(0, 0, 120, 100));
    // 20 extra pixels over the gaps 10, 50, 10 and 10; the content ends 30 higher than designed, which
    // gives the gaps 10 and 20 above and below it 30 pixels.
    EXPECT_EQ(text.GetBounds(), QRVRect(12, 30, 74, 60));
    EXPECT_FALSE(text.m_askedWidths.empty());
    EXPECT_EQ(dynamic_cast<TestObject&>(*m_frame->GetChildAt(1)).GetBounds(), QRVRect(10, 20, 60, 80))
        << "the original stays where it was";

    Manager copied(frame.GetContainerManager(), *m_frame);
    ASSERT_EQ(copied.GetGuides(Manager::kVertical).size(),
              frame.GetContainerManager().GetGuides(Manager::kVertical).size());
    const int32_t fits = Layout().FindVerticalGuide(80);
    ASSERT_EQ(copied.GetGuides(Manager::kVertical)[fits].m_Anchors.size(), 1u);
    EXPECT_EQ(copied.GetGuides(Manager::kVertical)[fits].m_Anchors[0].m_Object, m_frame->GetChildAt(1))
        << "found by its index in the other container";
    EXPECT_EQ(copied.GetLaidOutWidth(), -1);
}

// A stored frame reads every child; its graphical children lie relative to its corner and are drawn
// there, and they follow when the frame moves.
class FrameRunTest : public objecttest::ObjectTest {};

TEST_F(FrameRunTest, AStoredFrameHoldsItsChildrenAtItsCornerAndTakesThemAlong) {
    qrvbuild::FolderBuilder& page = AddPage(1);
    qrvbuild::HotSpotFields frame;
    frame.graphical.left = 50, frame.graphical.top = 20, frame.graphical.right = 150,
    frame.graphical.bottom = 80;
    qrvbuild::FolderBuilder& folder = qrvbuild::AddFrame(page, 1, frame);
    qrvbuild::GraphicalObjectFields child;
    child.left = 10, child.top = 10, child.right = 30, child.bottom = 30;
    child.horizontalMode = child.verticalMode = 0;
    AddFill(folder, 2, child);
    qrvbuild::AddExternalResourceObject(folder, 3, {"unused.bmp", -1, 2});
    Show();
    auto& stored = Object<QRVFrame>(1);
    ASSERT_EQ(stored.GetChildCount(), 2) << "the resource object is read as well";
    EXPECT_NE(dynamic_cast<QRVResourceObject*>(stored.GetChildAt(1)), nullptr);
    EXPECT_EQ(stored.GetContainerManager().GetGuides(Manager::kHorizontal).size(), 4u)
        << "only the graphical child has guides";
    EXPECT_EQ(Object(2).GetBounds(), QRVRect(60, 30, 80, 50));
    EXPECT_EQ(PagePixel(65, 35), objecttest::FillObject::ColourOf(2));

    stored.SetBounds(QRVRect(70, 40, 170, 100));
    Repaint();
    EXPECT_EQ(Object(2).GetBounds(), QRVRect(80, 50, 100, 70));
    EXPECT_EQ(PagePixel(85, 55), objecttest::FillObject::ColourOf(2));
}

} // namespace
