#include "support/builder/PublicationBuilder.h"

#include <gtest/gtest.h>

using qrvbuild::FieldWriter;
using qrvbuild::PublicationBuilder;

// The builder is checked against the byte layout itself, so that it and the readers cannot share a mistake.
TEST(PublicationBuilderTest, WritesTheDocumentedLayout) {
    PublicationBuilder builder(0x04000000);
    auto& root = builder.Root();
    root.Data(FieldWriter().U8(0xAA));
    root.Anonymous().Data(FieldWriter().U8(0xBB));
    root.ClassRecord(3, 1, FieldWriter().U8(0xCC));
    builder.TopLevel(2).Data(FieldWriter().U16(0x1234));
    const std::vector<uint8_t> expected = {
        0x00, 0x00, 0x00, 0x04,                               // version
        0x03, 0x00, 0x00, 0x00,                               // N
        0x00, 0x00, 0x00, 0x00,                               // folder 0 at the end of the table
        0xFF, 0xFF, 0xFF, 0xFF,                               // no folder 1
        0x23, 0x00, 0x00, 0x00,                               // folder 2 after folder 0's 35 bytes
        0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,       // L = 31, key 0
        0x01, 0x00, 0x00, 0x80, 0xAA,                         // data record
        0x05, 0x00, 0x00, 0x40, 0x01, 0x00, 0x00, 0x80, 0xBB, // anonymous sub-folder with its record
        0x09, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x80, 0xCC, // named, 4-byte key
        0x0A, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,                               // L = 10, key 2
        0x02, 0x00, 0x00, 0x80, 0x34, 0x12,
    };
    EXPECT_EQ(builder.Build(), expected);
    EXPECT_EQ(builder.FolderFileOffset(2), 20u + 35u);
}

TEST(PublicationBuilderTest, FieldBoundariesFollowEachField) {
    FieldWriter fields;
    fields.U8(1).U16(2).String("ab").Code(1, 2, 3).Rect(1, 2, 3, 4);
    EXPECT_EQ(fields.Boundaries(), (std::vector<size_t>{1, 3, 9, 17, 33}));
    EXPECT_EQ(fields.Truncated(9).Boundaries(), (std::vector<size_t>{1, 3, 9}));
}
