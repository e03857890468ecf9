// Reading the records of graphical objects and hot spots: every field in file order, the short values of
// a record that ends early, the fields whose loss drops the object, the code lists, and copies.
#include "ObjectTestSupport.h"

#include "qrvfile/QRVCompiledFileOpener.h"

namespace objecttest {
namespace {

using Properties = QRVGraphicalObject::QRVGraphicalObjectProperties;

// A record whose every field differs from both its constructed and its short value.
qrvbuild::GraphicalObjectFields Distinct() {
    qrvbuild::GraphicalObjectFields f;
    f.contentAbsent = 1;
    f.showEffect = "Fade";
    f.left = 1, f.top = 2, f.right = 30, f.bottom = 40;
    f.horizontalMode = 0, f.verticalMode = 2;
    f.opacity = 128;
    f.blendX = 3, f.blendY = 4;
    f.colourKey = 1;
    f.showAnimation = {0, 9, 1}, f.hideAnimation = {0, 9, 2}, f.shownAnimation = {0, 9, 3};
    f.visible = 0;
    f.showDelay = 500;
    // A negative offset shows whether the sign survives the read; an unsigned reading would give a
    // large positive number.
    f.shadowX = 5, f.shadowY = -6;
    f.shadowColour = 0x123456;
    f.shadowOpacity = 64;
    f.draggable = 1;
    f.returnTime = 700;
    f.dropTarget = 1;
    f.keyImage = {4, 0, 9};
    f.acceptedSources = {{1, 95, 2}};
    f.allowedTargets = {{1, 95, 3}};
    f.placement.drawMode = 2;
    f.placement.transparency = 1;
    f.placement.keyColour = 0x00FF00;
    f.placement.keepAspect = 0;
    f.hideDelay = 900;
    f.effectOnView = 1;
    return f;
}

// Byte offsets of the record above: after the placement's draw mode (122) the object reads; the hide
// delay ends at 132 and the effect-on-view byte at 133.
struct Cut {
    size_t bytes;
    bool read;
    int32_t hideDelay;
    // The short value is 0 while a constructed record holds 1, so a reader that left the
    // constructed value in place when the byte is missing would fail at cuts 128 and 132.
    uint8_t effectOnView;
};

class GraphicalRecordTest : public ObjectTest {};

TEST_F(GraphicalRecordTest, ARecordCutShortTakesShortValuesAfterThePlacementAndIsDroppedBeforeIt) {
    // 128 is the least length that yields an object, since one byte less loses the keep-aspect
    // byte. Behind it, bytes 128 to 131 hold the hide delay and byte 132 the effect on the view.
    const Cut cuts[] = {
        {0, false, 0, 0},    // nothing: the modes are missing
        {21, false, 0, 0},   // after the opacity
        {87, false, 0, 0},   // a list's count without its codes
        {121, false, 0, 0},  // the placement's rectangle only
        {122, false, 0, 0},  // its draw mode without the transparency
        {127, false, 0, 0},  // without the keep-aspect byte
        {128, true, -1, 0},  // right after the placement
        {132, true, 900, 0}, // without the effect-on-view byte
        {133, true, 900, 1}, // whole
    };
    const qrvbuild::FieldWriter whole = qrvbuild::GraphicalData(Distinct());
    // The offsets in the table hold for this length only. Were a field added or resized, this
    // stops the test before the cuts land in the wrong places.
    ASSERT_EQ(whole.Size(), 133u);
    // Page i + 1 holds the record cut at cuts[i], then a whole object.
    int32_t pageNumber = 0;
    for (const Cut& cut : cuts) {
        qrvbuild::FolderBuilder& page = AddPage(++pageNumber);
        qrvbuild::FolderBuilder& broken =
            page.Record(qrvbuild::kGraphicalCategory, FillObject::kKind, 1, whole.Truncated(cut.bytes));
        // The sub-folders are written even for a cut record, so short data is the only thing that
        // can get the object dropped.
        qrvbuild::AddGraphicalSubFolders(broken, Distinct());
        // Object 2 is the witness: it is found only if the reader left object 1's folder and went
        // on in the page.
        AddFill(page, 2, qrvbuild::GraphicalObjectFields());
    }
    ObjectApp& app = Play();
    // Pages are visited in the order they were built, so starting from 0 again pairs page i + 1
    // with cuts[i].
    pageNumber = 0;
    for (const Cut& cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut.bytes));
        ASSERT_EQ(app.Goto(++pageNumber), 1);
        EXPECT_TRUE(HasObject(2)) << "the page goes on after a dropped object";
        ASSERT_EQ(HasObject(1), cut.read);
        if (!cut.read)
            continue;
        const Properties& read = Object(1).GetGraphicalProperties();
        // Cut at 128, the delay becomes -1 and not 0; from 132 on its four bytes are there and 900
        // comes through.
        EXPECT_EQ(read.m_HideDelay, cut.hideDelay);
        EXPECT_EQ(read.m_EffectOnView, cut.effectOnView);
    }
}

TEST_F(GraphicalRecordTest, EveryFieldIsReadInFileOrder) {
    AddFill(AddPage(1), 1, Distinct());
    Show();
    const Properties& p = Object(1).GetGraphicalProperties();
    EXPECT_EQ(p.m_ContentAbsent, 1);
    EXPECT_TRUE(p.m_ShowEffect.NamesEffect());
    EXPECT_FALSE(p.m_HideEffect.NamesEffect());
    EXPECT_EQ(p.m_DesignRect, QRVRect(1, 2, 30, 40));
    EXPECT_EQ(p.m_HorizontalMode, 0);
    EXPECT_EQ(p.m_VerticalMode, 2);
    EXPECT_EQ(p.m_Opacity, 128);
    EXPECT_EQ(p.m_BlendOffsetX, 3);
    EXPECT_EQ(p.m_BlendOffsetY, 4);
    EXPECT_EQ(p.m_ColourKey, 1);
    EXPECT_EQ(p.m_ShowAnimation, QRVObjectCode(0, 9, 1));
    EXPECT_EQ(p.m_HideAnimation, QRVObjectCode(0, 9, 2));
    EXPECT_EQ(p.m_ShownAnimation, QRVObjectCode(0, 9, 3));
    EXPECT_EQ(p.m_Visible, 0);
    EXPECT_EQ(p.m_ShowDelay, 500);
    EXPECT_EQ(p.m_ShadowX, 5);
    EXPECT_EQ(p.m_ShadowY, -6);
    EXPECT_EQ(p.m_ShadowColour, 0x123456u);
    EXPECT_EQ(p.m_ShadowOpacity, 64);
    EXPECT_EQ(p.m_Draggable, 1);
    EXPECT_EQ(p.m_ReturnTime, 700);
    EXPECT_EQ(p.m_DropTarget, 1);
    EXPECT_EQ(p.m_KeyImage, QRVObjectCode(4, 0, 9));
    // A list that has codes is closed with an extra None(): one stored code makes two entries.
    // Comparing the whole vector checks that closing entry too.
    EXPECT_EQ(p.m_AcceptedSources, (std::vector<QRVObjectCode>{{1, 95, 2}, QRVObjectCode::None()}));
    EXPECT_EQ(p.m_AllowedTargets, (std::vector<QRVObjectCode>{{1, 95, 3}, QRVObjectCode::None()}));
    // Distinct sets no source rectangle, so this is the one the builder writes by itself.
    EXPECT_EQ(p.m_Placement.m_Source, QRVRect(0, 0, -1, -1));
    EXPECT_EQ(p.m_Placement.m_DrawMode, 2);
    EXPECT_EQ(p.m_Placement.m_Transparency, 1);
    EXPECT_EQ(p.m_Placement.m_KeyColour, 0x00FF00u);
    EXPECT_EQ(p.m_Placement.m_KeepAspect, 0);
    EXPECT_EQ(p.m_HideDelay, 900);
    EXPECT_EQ(p.m_EffectOnView, 1);
}

TEST_F(GraphicalRecordTest, ConstructedRecordHoldsTheDefaults) {
    const Properties p;
    EXPECT_EQ(p.m_DesignRect, QRVRect(0, 0, -1, -1));
    EXPECT_EQ(p.m_Opacity, 256);
    EXPECT_EQ(p.m_Visible, 1);
    EXPECT_EQ(p.m_ShowDelay, -1);
    EXPECT_EQ(p.m_HideDelay, -1);
    EXPECT_EQ(p.m_ReturnTime, 1000);
    EXPECT_EQ(p.m_EffectOnView, 1) << "a constructed record runs effects on the view";
    EXPECT_EQ(p.m_Placement.m_DrawMode, 1);
    EXPECT_EQ(p.m_Placement.m_KeyColour, 0xFF00FFu);
}

// A negative count has no reading of its own: it is no list, and the fields after it stay in step.
TEST_F(GraphicalRecordTest, NegativeAndZeroCountsMeanNoListAndAListEndsAtItsZeroCode) {
    qrvbuild::FolderBuilder& page = AddPage(1);
    qrvbuild::GraphicalObjectFields negative;
    // The count says -3 and no codes follow it. Taken as three codes or as a large unsigned
    // number, it would swallow the allowed targets and the hide delay written after it.
    negative.acceptedCount = -3;
    negative.allowedTargets = {{1, 95, 3}};
    negative.hideDelay = 250;
    AddFill(page, 1, negative);
    qrvbuild::GraphicalObjectFields zeroInside;
    // The zero code comes first and a real one behind it, so the real one is stored but out of
    // reach of a search.
    zeroInside.acceptedSources = {{0, 0, 0}, {1, 95, 2}};
    AddFill(page, 2, zeroInside);
    Show();
    const Properties& first = Object(1).GetGraphicalProperties();
    EXPECT_TRUE(first.m_AcceptedSources.empty());
    EXPECT_TRUE(Properties::ListHolds(first.m_AllowedTargets, QRVObjectCode(1, 95, 3)));
    EXPECT_EQ(first.m_HideDelay, 250);
    const Properties& second = Object(2).GetGraphicalProperties();
    // Two stored codes and the closing one make three: the zero code inside does not shorten what
    // is kept, it only stops ListHolds before index 1.
    EXPECT_EQ(second.m_AcceptedSources.size(), 3u);
    EXPECT_FALSE(Properties::ListHolds(second.m_AcceptedSources, QRVObjectCode(1, 95, 2)));
    // A count of zero leaves the vector quite empty, without the closing entry that a list with
    // codes gets.
    EXPECT_TRUE(Object(2).GetGraphicalProperties().m_AllowedTargets.empty());
}

TEST_F(GraphicalRecordTest, TheHotSpotRecordIsReadFromItsOwnSubFolder) {
    qrvbuild::FolderBuilder& page = AddPage(1);
    qrvbuild::HotSpotFields hot;
    hot.graphical = Distinct();
    hot.passFlags = 0x12;
    hot.cursor = {"%7F89", -1, 1};
    hot.pressedCursor = {"press.cur", 1, 1};
    hot.autoRepeat = 1;
    AddNotingHotSpot(page, 1, hot);
    // Without its auto-repeat byte.
    qrvbuild::FieldWriter shortData = qrvbuild::HotSpotData(hot);
    // Auto-repeat is the last byte of the hot spot's own data, so cutting one byte loses that
    // field and nothing else; the object is still read, with 0 for it.
    qrvbuild::AddHotSpot(page, NotingHotSpot::kKind, 2, hot, shortData.Truncated(shortData.Size() - 1));
    Show();
    QRVHotSpot::QRVHotSpotProperties& read = Object<QRVHotSpot>(1).GetHotSpotProperties();
    EXPECT_EQ(read.m_PassFlags, 0x12);
    // The path comes back exactly as stored; the percent sequence in it is not decoded.
    EXPECT_STREQ(read.m_Cursor.GetPath().GetBuffer(), "%7F89");
    EXPECT_STREQ(read.m_PressedCursor.GetPath().GetBuffer(), "press.cur");
    EXPECT_EQ(read.m_PressedCursor.GetLocationCode(), 1);
    EXPECT_EQ(read.m_AutoRepeat, 1);
    EXPECT_EQ(read.m_DesignRect, QRVRect(1, 2, 30, 40));
    EXPECT_EQ(read.m_HideDelay, 900);
    EXPECT_EQ(Object<QRVHotSpot>(2).GetHotSpotProperties().m_AutoRepeat, 0);
    EXPECT_EQ(Object<QRVHotSpot>(2).GetHotSpotProperties().m_PassFlags, 0x12);
}

// Each failing object closes what it opened: the objects after it, and the children of the one before
// it, are read from the right folders.
TEST_F(GraphicalRecordTest, AnObjectThatFailsToReadClosesItsFoldersAndReadingGoesOn) {
    qrvbuild::FolderBuilder& page = AddPage(1);
    // The inner call returns the folder of object 1, so object 2 becomes its child and not its
    // neighbour.
    AddFill(AddFill(page, 1, qrvbuild::GraphicalObjectFields()), 2, qrvbuild::GraphicalObjectFields());
    qrvbuild::HotSpotFields hot;
    const qrvbuild::FieldWriter data = qrvbuild::HotSpotData(hot);
    // Object 3 fails in the hot spot's own data and object 4 in plain graphical data, so both ways
    // of reading have to close their folders.
    qrvbuild::AddHotSpot(page, NotingHotSpot::kKind, 3, hot, data.Truncated(60));
    qrvbuild::FolderBuilder& brokenFill = page.Record(qrvbuild::kGraphicalCategory, FillObject::kKind, 4,
                                                      qrvbuild::GraphicalData(hot.graphical).Truncated(50));
    qrvbuild::AddGraphicalSubFolders(brokenFill, hot.graphical);
    AddFill(page, 5, qrvbuild::GraphicalObjectFields());
    Show();
    EXPECT_TRUE(HasObject(1));
    EXPECT_TRUE(HasObject(2));
    EXPECT_EQ(Object(2).GetParent(), &Object<QRVRecursiveObjectContainer>(1));
    EXPECT_FALSE(HasObject(3));
    EXPECT_FALSE(HasObject(4));
    // Object 5 sits behind two failures in a row; a folder left open by either would have the
    // reader look for it in the wrong place.
    EXPECT_TRUE(HasObject(5));
}

TEST_F(GraphicalRecordTest, CloneCopiesTheRecordTheBoundsAndTheChildren) {
    qrvbuild::GraphicalObjectFields fields = Distinct();
    fields.events = {{{qrvbuild::BeepAction(m_builder.Version())},
                      qrvbuild::eventkind::kMouse,
                      qrvbuild::MouseTriggerRecord(2)}};
    AddFill(AddFill(AddPage(1), 1, fields), 2, qrvbuild::GraphicalObjectFields());
    Show();
    QRVGraphicalObject& original = Object(1);
    // The bounds are moved off the design rectangle (1, 2, 30, 40), so a clone that took its place
    // from the record instead of the live object would be caught.
    original.SetBounds(QRVRect(5, 6, 25, 26));
    std::unique_ptr<QRVObject> copy(original.Clone());
    auto& clone = dynamic_cast<PlayerFill&>(*copy);
    EXPECT_EQ(clone.GetBounds(), QRVRect(5, 6, 25, 26));
    EXPECT_EQ(clone.GetKindProperties().m_DesignRect, QRVRect(1, 2, 30, 40));
    EXPECT_EQ(clone.GetKindProperties().m_ShadowOpacity, 64);
    EXPECT_EQ(clone.GetKindProperties().m_AllowedTargets, original.GetGraphicalProperties().m_AllowedTargets);
    EXPECT_EQ(clone.GetKindProperties().m_Events.GetCount(), 1);
    EXPECT_EQ(clone.GetChildCount(), 1);
    // Equal values could also come from a shared record; different addresses prove that the clone
    // has one of its own.
    EXPECT_NE(&clone.GetKindProperties(), &original.GetGraphicalProperties());
}

} // namespace
} // namespace objecttest
