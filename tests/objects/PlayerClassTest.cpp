// The stored classes of backgrounds, frames, buttons, images and borders: each made from its record and
// copied with it, as a page's second instance (the one the printer draws) copies every object, and each
// closing its folder when its record fails so that the objects after it are still read.
#include "ObjectTestSupport.h"

#include "objects/QRVBackground.h"
#include "objects/QRVBorder.h"
#include "objects/QRVButton.h"
#include "objects/QRVFrame.h"
#include "objects/QRVImage.h"
#include "support/builder/DecorationWriters.h"
#include "support/builder/EventRecords.h"

#include <functional>
#include <typeinfo>

namespace objecttest {
namespace {

// A table of object kinds drives both tests. Each row writes object 1 into a page, its record
// whole or cut short, and reads back one field that the record has set. The tests give every row
// its own page, numbered by its index plus one, finish all pages before Play() and then visit them
// in the same order. One compares each object with its clone; the other puts a plain fill object
// after each cut record and looks for both.
struct KindRow {
    const char* name;
    // Adds object 1 to the page, its record whole or cut inside the graphical part.
    std::function<void(qrvbuild::FolderBuilder& page, bool cut)> add;
    // The field the record set away from its constructed value, and that value.
    std::function<int64_t(QRVObject&)> field;
    // Widened to int64_t so that one comparison serves colours, flags and widths.
    int64_t stored;
};

// The adders that Rows() returns capture this, so the table must not outlive the fixture.
class PlayerClassTest : public ObjectTest {
protected:
    // One event, and a rectangle that is not the constructed one.
    qrvbuild::GraphicalObjectFields Graphical() {
        qrvbuild::GraphicalObjectFields fields;
        fields.left = 10, fields.top = 20, fields.right = 60, fields.bottom = 70;
        // One event holding one action. The beep's bytes depend on the file version, so it is
        // asked of the builder that writes the document; the clone test counts this single event.
        fields.events = {{{qrvbuild::BeepAction(m_builder.Version())},
                          qrvbuild::eventkind::kMouse,
                          qrvbuild::MouseTriggerRecord(2)}};
        return fields;
    }
    // The graphical part stops inside its fields before the placement: the object is dropped.
    static qrvbuild::FieldWriter Cut(const qrvbuild::FieldWriter& data) { return data.Truncated(50); }
    // A background or a border: its data record, whole or cut, and the graphical part's sub-folders.
    static void AddDecoration(qrvbuild::FolderBuilder& page, int16_t kind, const qrvbuild::FieldWriter& data,
                              const qrvbuild::GraphicalObjectFields& graphical, bool cut) {
        // The sub-folders are written for a cut record as well, so a reader that gives up on the
        // data still has to get past them to reach the next object.
        qrvbuild::AddGraphicalSubFolders(
            page.Record(qrvbuild::kGraphicalCategory, kind, 1, cut ? Cut(data) : data), graphical);
    }

    std::vector<KindRow> Rows() {
        auto hotSpot = [this](int16_t kind) {
            // The kind is captured by value because the outer lambda has returned by the time a
            // row runs.
            return [this, kind](qrvbuild::FolderBuilder& page, bool cut) {
                qrvbuild::HotSpotFields fields;
                fields.graphical = Graphical();
                fields.passFlags = 0x12;
                if (cut)
                    qrvbuild::AddHotSpot(page, kind, 1, fields, Cut(qrvbuild::HotSpotData(fields)));
                else
                    qrvbuild::AddHotSpot(page, kind, 1, fields);
            };
        };
        // The cast is to a reference, so an object of the wrong class throws std::bad_cast and
        // fails the test instead of giving a meaningless number.
        auto passFlags = [](QRVObject& object) -> int64_t {
            return dynamic_cast<QRVHotSpot&>(object).GetHotSpotProperties().m_PassFlags;
        };
        return {
            {"background",
             [this](qrvbuild::FolderBuilder& page, bool cut) {
                 qrvbuild::BackgroundFields fields;
                 fields.graphical = Graphical();
                 // The three bytes of the colour differ, so a swapped channel order would not
                 // compare equal to 0x123456.
                 fields.kind = 1, fields.colour = 0x123456;
                 AddDecoration(page, qrvbuild::kBackgroundKind, qrvbuild::BackgroundData(fields),
                               fields.graphical, cut);
             },
             [](QRVObject& object) -> int64_t {
                 return dynamic_cast<QRVBackground&>(object).GetBackgroundProperties().m_Colour;
             },
             0x123456},
            {"frame", hotSpot(qrvbuild::kFrameKind), passFlags, 0x12},
            {"button",
             [this](qrvbuild::FolderBuilder& page, bool cut) {
                 qrvbuild::ButtonFields fields;
                 fields.hotSpot.graphical = Graphical();
                 fields.face = 0x00336699;
                 // The numbered record of a button carries no data itself: the button's fields and
                 // its hot-spot part both go into an anonymous folder inside it.
                 qrvbuild::FolderBuilder& object = page.Record(
                     qrvbuild::kGraphicalCategory, qrvbuild::kButtonKind, 1, qrvbuild::FieldWriter());
                 qrvbuild::FolderBuilder& button = object.Anonymous();
                 button.Data(qrvbuild::ButtonData(fields));
                 // Just the hot-spot data is cut. The button's own fields stay whole, so this row
                 // covers a failure in a nested folder with part of the object intact.
                 if (cut)
                     qrvbuild::AddHotSpotRecord(button, fields.hotSpot,
                                                Cut(qrvbuild::HotSpotData(fields.hotSpot)));
                 else
                     qrvbuild::AddHotSpotRecord(button, fields.hotSpot);
             },
             [](QRVObject& object) -> int64_t {
                 return dynamic_cast<QRVButton&>(object).GetButtonProperties().m_FaceColour;
             },
             0x00336699},
            {"image (1,3)", hotSpot(3), passFlags, 0x12},
            {"image (1,6)", hotSpot(6), passFlags, 0x12},
            {"border",
             [this](qrvbuild::FolderBuilder& page, bool cut) {
                 qrvbuild::BorderFields fields;
                 fields.graphical = Graphical();
                 fields.kind = 2, fields.width = 7;
                 AddDecoration(page, qrvbuild::kBorderKind, qrvbuild::BorderData(fields), fields.graphical,
                               cut);
             },
             [](QRVObject& object) -> int64_t {
                 return dynamic_cast<QRVBorder&>(object).GetBorderProperties().m_Width;
             },
             7},
        };
    }
};

TEST_F(PlayerClassTest, EveryKindIsReadAndClonedWithItsRecord) {
    const std::vector<KindRow> rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].add(AddPage(int32_t(i) + 1), false);
    ObjectApp& app = Play();
    for (size_t i = 0; i < rows.size(); ++i) {
        const KindRow& row = rows[i];
        SCOPED_TRACE(row.name);
        ASSERT_EQ(app.Goto(int32_t(i) + 1), 1);
        QRVGraphicalObject& original = Object(1);
        EXPECT_EQ(row.field(original), row.stored);
        EXPECT_EQ(original.GetGraphicalProperties().m_DesignRect, QRVRect(10, 20, 60, 70));
        std::unique_ptr<QRVObject> copy(original.Clone());
        ASSERT_NE(copy, nullptr);
        // typeid of the dereferenced pointer gives the dynamic type, so a class that inherited its
        // base's Clone() and came back as that base would fail here.
        EXPECT_EQ(typeid(*copy), typeid(original));
        auto& clone = dynamic_cast<QRVGraphicalObject&>(*copy);
        // Equal values alone would also pass if both objects shared one record, so the addresses
        // are compared too.
        EXPECT_NE(&clone.GetGraphicalProperties(), &original.GetGraphicalProperties())
            << "a record of its own";
        EXPECT_EQ(row.field(clone), row.stored);
        EXPECT_EQ(clone.GetGraphicalProperties().m_DesignRect, QRVRect(10, 20, 60, 70));
        EXPECT_EQ(clone.GetGraphicalProperties().m_Events.GetCount(), 1) << "the events come along";
    }
}

TEST_F(PlayerClassTest, ARecordThatFailsDropsItsObjectAndTheNextIsRead) {
    const std::vector<KindRow> rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        qrvbuild::FolderBuilder& page = AddPage(int32_t(i) + 1);
        // The order matters: written before the cut record, the fill object would prove nothing
        // about what comes after a failure.
        rows[i].add(page, true);
        AddFill(page, 2, qrvbuild::GraphicalObjectFields());
    }
    ObjectApp& app = Play();
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        ASSERT_EQ(app.Goto(int32_t(i) + 1), 1);
        EXPECT_FALSE(HasObject(1));
        EXPECT_TRUE(HasObject(2));
    }
}

} // namespace
} // namespace objecttest
