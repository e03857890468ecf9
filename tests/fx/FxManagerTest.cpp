// The effect table and the effect references: names looked up without regard to case, property records
// as the builder writes them (defaults, values of records that end early, bounds), copies and comparisons.
#include "BuiltFile.h"
#include "FxTestSupport.h"

#include "fx/QRVBlindFX.h"
#include "fx/QRVBlockFX.h"
#include "fx/QRVFadeFX.h"
#include "fx/QRVPixelFX.h"
#include "fx/QRVScrollFX.h"
#include "fx/QRVShapeFX.h"
#include "support/builder/EffectWriters.h"

namespace fxtest {
namespace {

TEST(FxManagerTest, FindsTheNineEffectsByNameInAnyCase) {
    EffectBench bench(20, 20);
    // The order matters: entry i of the table is compared with name i, so a new or moved effect
    // has to be entered here at the same place.
    const std::vector<std::string> names = {"Fade",  "Pixel", "Blind", "Jigsaw", "Scroll",
                                            "Block", "Slide", "Zoom",  "Shape"};
    ASSERT_EQ(bench.manager.GetEffectCount(), 9);
    for (size_t i = 0; i < names.size(); ++i) {
        QRVFXManager::Effect entry;
        ASSERT_TRUE(bench.manager.GetEffectAt(int32_t(i), entry));
        EXPECT_EQ(entry.m_Name, names[i].c_str());
    }
    for (const char* name : {"fade", "FADE", "fAdE"}) {
        QRVFXManager::FXParams reference;
        reference.Set(name, nullptr);
        // The caller owns the effect it gets, hence the unique_ptr; the cast then tells which
        // class the name led to.
        std::unique_ptr<QRVFX> effect(
            bench.manager.CreateEffect(reference, &bench.target, nullptr, &bench.owner));
        EXPECT_NE(dynamic_cast<QRVFadeFX*>(effect.get()), nullptr) << name;
    }
    // A known name followed by more characters must not match, so the whole name has to be
    // compared and not just its beginning.
    for (const char* name : {"Wipe", "", "Fade2"}) {
        QRVFXManager::FXParams reference;
        reference.Set(name, nullptr);
        EXPECT_EQ(bench.manager.CreateEffect(reference, &bench.target, nullptr, &bench.owner), nullptr)
            << name;
    }
}

// Sends effect references through a written file and back, so the tests see records as the reader
// fills them in and not as their constructors do.
class ReferenceReadingTest : public BuiltFileTest {
protected:
    // Writes the references into the root folder and reads them back in order.
    std::vector<QRVFXManager::FXParams> ReadBack(const std::vector<qrvbuild::EffectReference>& written) {
        qrvbuild::PublicationBuilder builder;
        for (const qrvbuild::EffectReference& reference : written)
            qrvbuild::AddEffectReference(builder.Root(), reference);
        m_file = Open(builder);
        // The references are read one after another from the opened top level, so they come back
        // in the order written.
        OpenTopLevel(*m_file, 0);
        std::vector<QRVFXManager::FXParams> read(written.size());
        for (QRVFXManager::FXParams& reference : read)
            reference.Read(*m_file);
        return read;
    }
    // Null when the reference has no record or one of another kind, so callers assert on the
    // result before using it.
    template <class Record> const Record* As(const QRVFXManager::FXParams& reference) {
        return dynamic_cast<const Record*>(reference.GetProperties());
    }

    // Kept beyond ReadBack, so the file is still open while a test looks at the records.
    std::unique_ptr<QRVCompiledFile> m_file;
};

TEST_F(ReferenceReadingTest, RecordsThatEndEarlyTakeTheirMissingValues) {
    qrvbuild::ShapeValues shape;
    shape.shape = 2;
    // Values filled in while reading are not those of a new record: a cut Shape gets a ratio of 0
    // and a duration of 1000, where the constructor gives 256 and 500. Sharing one set of defaults
    // between the two would break these checks.
    const auto read = ReadBack({
        {"Shape", qrvbuild::ShapeRecord(shape, 1)},
        {"Zoom", qrvbuild::ZoomRecord(0, 0, 0)},
        {"Fade", qrvbuild::FadeRecord(300, 6, 0, false)},
        {"Blind", qrvbuild::BlindRecord(5, 2, 700, 0, 0)},
    });
    const auto* shapeRecord = As<QRVShapeFX::ShapeFXProperties>(read[0]);
    ASSERT_NE(shapeRecord, nullptr);
    EXPECT_EQ(shapeRecord->m_Shape, 2);
    EXPECT_EQ(shapeRecord->m_PointRatio, 0);
    EXPECT_EQ(shapeRecord->m_Points, 5);
    EXPECT_EQ(shapeRecord->m_Columns, 1u);
    EXPECT_EQ(shapeRecord->m_Rows, 1u);
    EXPECT_EQ(shapeRecord->m_Rotation, 0);
    EXPECT_EQ(shapeRecord->m_Duration, 1000u);
    const auto* zoom = As<QRVZoomFX::ZoomFXProperties>(read[1]);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->m_Duration, 1000u);
    EXPECT_EQ(zoom->m_Anchor, 5);
    const auto* fade = As<QRVFadeFX::FadeFXProperties>(read[2]);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->m_Duration, 300);
    EXPECT_EQ(fade->m_Steps, 6);
    EXPECT_EQ(fade->m_Colour, 0xFFFFFFFFu) << "without a colour the fade cross-fades";
    const auto* blind = As<QRVBlindFX::BlindFXProperties>(read[3]);
    ASSERT_NE(blind, nullptr);
    EXPECT_EQ(blind->m_Count, 5);
    EXPECT_EQ(blind->m_Style, 2);
    EXPECT_EQ(blind->m_Duration, 700);
    EXPECT_EQ(blind->m_Stationary, 0);
    EXPECT_EQ(blind->m_Vertical, 0);
    EXPECT_STREQ(read[3].GetName().GetBuffer(), "Blind");
}

TEST_F(ReferenceReadingTest, AReferenceThatCannotBeReadNamesNoEffect) {
    qrvbuild::EffectRecord cut = qrvbuild::FadeRecord(300, 6);
    // Two bytes are left, so the record ends before its steps. The reference then loses its name
    // as well as its record, although the name itself was stored in full.
    cut.fields = cut.fields.Truncated(2); // the steps are required
    const auto read = ReadBack({{"Fade", cut}, {"Pixel", qrvbuild::PixelRecord(200, 1)}});
    EXPECT_FALSE(read[0].NamesEffect());
    EXPECT_EQ(read[0].GetProperties(), nullptr);
    ASSERT_TRUE(read[1].NamesEffect()) << "reading goes on with the next reference";
    const auto* pixel = As<QRVPixelFX::PixelFXProperties>(read[1]);
    ASSERT_NE(pixel, nullptr);
    EXPECT_EQ(pixel->m_Duration, 200u);
    EXPECT_EQ(pixel->m_Mode, 1);
}

TEST(FxPropertiesTest, NewRecordsCopiesAndComparisons) {
    const QRVShapeFX::ShapeFXProperties shape;
    EXPECT_EQ(shape.m_PointRatio, 256);
    EXPECT_EQ(shape.m_Duration, 500u);
    EXPECT_EQ(shape.GetCode(), QRVObjectCode(3, 29, 0));
    QRVBlockFX::BlockFXProperties block;
    block.m_Order = 8;
    std::unique_ptr<QRVFXManager::FXProperties> copy(block.Clone());
    EXPECT_TRUE(copy->Equals(block));
    // Changed after the copy was taken, so the difference also shows that the clone has values of
    // its own.
    block.m_Rows = 3;
    EXPECT_FALSE(copy->Equals(block));
    EXPECT_FALSE(copy->Equals(shape)) << "a record of another kind is never equal";

    QRVFXManager::FXParams reference;
    // The reference takes over the record, so the unique_ptr has to let go of it or it would be
    // deleted twice.
    reference.Set("Block", copy.release());
    QRVFXManager::FXParams other;
    // Assignment must clone: with a shared pointer both references would own, and in the end
    // delete, the same record.
    other = reference;
    ASSERT_NE(other.GetProperties(), nullptr);
    EXPECT_NE(other.GetProperties(), reference.GetProperties()) << "the copy owns a clone";
    EXPECT_TRUE(other.GetProperties()->Equals(*reference.GetProperties()));
}

TEST(FxPropertiesTest, EffectsBoundTheirRecordsAndTakeDefaultsFromRecordsOfAnotherKind) {
    EffectBench bench(100, 60);
    auto* shape = new QRVShapeFX::ShapeFXProperties();
    // Values out of range do not go to the nearest bound: 60 points become 3 and 101 rows become
    // 1, the same fallback that 0 columns get.
    shape->m_Points = 60;
    shape->m_Columns = 0;
    shape->m_Rows = 101;
    auto& shaped = static_cast<QRVShapeFX&>(bench.Start("Shape", shape));
    EXPECT_EQ(shaped.GetPoints(), 3);
    EXPECT_EQ(shaped.GetColumns(), 1);
    EXPECT_EQ(shaped.GetRows(), 1);

    auto* blind = new QRVBlindFX::BlindFXProperties();
    blind->m_Duration = -5;
    EXPECT_EQ(bench.Start("Blind", blind).GetDuration(), 0u) << "a negative duration counts as none";

    // A Block reference carrying a Fade record: the Block's own defaults, 10 x 10 cells in 500 ms.
    QRVTimedFX& block = bench.Start("Block", new QRVFadeFX::FadeFXProperties());
    EXPECT_EQ(block.GetDuration(), 500u);
    // The default 10 x 10 cells make 100 steps; the bench is 100 x 60 pixels, so the limit of one
    // cell per pixel does not cut them.
    EXPECT_EQ(block.GetTotal(), 100);
}

} // namespace
} // namespace fxtest
