/*
 * Checks how a rectangle is read from a stored record: missing sides become zero and sides out of
 * range are clamped. A test writes the record with the builder, opens the publication and its top
 * level, and then reads.
 */
#include "qrvfile/ReadRect.h"

#include "qrvfile/BuiltFile.h"

#include <gtest/gtest.h>

namespace {

class ReadRectTest : public BuiltFileTest {};

TEST_F(ReadRectTest, SidesMissingFromTheRecordReadAsZero) {
    const qrvbuild::FieldWriter whole = qrvbuild::FieldWriter().Rect(-1, 2, 30, 40);
    const QRVRect expected[] = {{0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, 2, 0, 0}, {-1, 2, 30, 0}, {-1, 2, 30, 40}};
    for (size_t sides = 0; sides <= 4; ++sides) {
        qrvbuild::PublicationBuilder builder;
        // A side takes four bytes, so the cut falls between sides: 8 bytes keep -1 and 2.
        builder.Root().Data(whole.Truncated(4 * sides));
        std::unique_ptr<QRVCompiledFile> file = Open(builder);
        OpenTopLevel(*file, 0);
        // The nines would show through if a missing side were left alone instead of set to zero.
        QRVRect rect(9, 9, 9, 9);
        ReadRect(*file, rect);
        EXPECT_EQ(rect, expected[sides]) << sides << " sides stored";
    }
}

TEST_F(ReadRectTest, SidesBeyondTheDrawableRangeReadAsItsEnds) {
    // GDI draws within 2^27 - 1 either way of the origin; sides at that limit are kept.
    const LONG limit = (1 << 27) - 1;
    qrvbuild::PublicationBuilder builder;
    builder.Root().Data(qrvbuild::FieldWriter().Rect(INT32_MIN, -limit, limit, INT32_MAX));
    std::unique_ptr<QRVCompiledFile> file = Open(builder);
    OpenTopLevel(*file, 0);
    QRVRect rect;
    ReadRect(*file, rect);
    EXPECT_EQ(rect, QRVRect(-limit, -limit, limit, limit));
    EXPECT_EQ(rect.GetWidth(), 2 * limit) << "a width of the widest rectangle still fits";
}

} // namespace
