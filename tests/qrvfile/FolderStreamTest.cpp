// A stream's seek origins, and closing a folder's data record.
#include "qrvfile/BuiltFile.h"
#include "qrvfile/KXFile.h"
#include "qrvfile/KXFileFolderRead.h"
#include "qrvfile/KXFileStream.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFileException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

class FolderStreamTest : public BuiltFileTest {
protected:
    // The fixture keeps the file, so the reference outlives this call. A second call in the same
    // test would destroy the first file, together with whatever still refers to it.
    KXWin32File& OpenFile(const std::vector<uint8_t>& bytes) {
        m_File = std::make_unique<KXWin32File>(WriteBytes(bytes).c_str());
        EXPECT_TRUE(m_File->Open(KXFile::kRead));
        return *m_File;
    }
    std::unique_ptr<KXWin32File> m_File;
};

TEST_F(FolderStreamTest, SeekMovesFromTheStartOrTheCurrentPositionWithinThirtyTwoBits) {
    KXWin32File& file = OpenFile({10, 11, 12, 13, 14, 15});
    // Each case starts a stream at from and seeks once. The target has to fit in 32 bits without a
    // sign: 0xFFFFFFFF is accepted although the file has six bytes, while 0x100000000, -1 and 4 -
    // 5 are refused and leave the position as it was. The end is not a usable origin for a stream,
    // nor is the unknown origin 7.
    const struct {
        uint32_t from;
        int64_t offset;
        int32_t origin;
        bool moves;
        uint32_t position;
    } cases[] = {
        {4, 2, KXFile::kFromStart, true, 2},
        {4, -3, KXFile::kFromCurrent, true, 1},
        {4, 1, KXFile::kFromCurrent, true, 5},
        {4, 0xFFFFFFFFLL, KXFile::kFromStart, true, 0xFFFFFFFFu},
        {4, 0x100000000LL, KXFile::kFromStart, false, 4},
        {4, -1, KXFile::kFromStart, false, 4},
        {4, -5, KXFile::kFromCurrent, false, 4},
        {0xFFFFFFFFu, 1, KXFile::kFromCurrent, false, 0xFFFFFFFFu},
        {4, 0, KXFile::kFromEnd, false, 4},
        {4, 0, 7, false, 4},
    };
    for (const auto& c : cases) {
        KXFileStream stream(&file, c.from);
        EXPECT_EQ(stream.Seek(c.offset, c.origin), c.moves) << c.offset << " from origin " << c.origin;
        EXPECT_EQ(stream.GetPosition(), c.position) << c.offset << " from origin " << c.origin;
    }
    KXFileStream stream(&file, 0);
    // The bytes count up from 10, so position 3 holds 13.
    ASSERT_TRUE(stream.Seek(3, KXFile::kFromStart));
    uint8_t byte = 0;
    uint32_t got = 0;
    ASSERT_TRUE(stream.Read(&byte, 1, got));
    EXPECT_EQ(byte, 13) << "reads where it was moved to";
}

// A body of one data record (header 0x80000003, then its three bytes).
TEST_F(FolderStreamTest, AClosedDataRecordReadsNothingUntilItIsOpenedAgain) {
    // The header's low byte comes first, so 03 00 00 80 is 0x80000003, and the record's length is
    // 3.
    KXWin32File& file = OpenFile({0x03, 0x00, 0x00, 0x80, 1, 2, 3});
    // The body starts at offset 0 and is 7 bytes long, four for the header and three for the data.
    KXFileFolderRead folder(std::make_unique<KXFileStream>(&file, 0), 7);
    folder.OpenDataRecord();
    uint32_t size = 0;
    folder.GetDataSize(size);
    ASSERT_EQ(size, 3u);
    uint8_t bytes[3] = {};
    uint32_t got = 0;
    // Reading two of the three bytes leaves the position inside the record, so the last checks can
    // tell a fresh start from a resumed read.
    folder.Read(bytes, 2, got);
    ASSERT_EQ(got, 2u);

    // A closed record behaves like a missing one: its size and the bytes left are 0, and reading
    // or seeking throws.
    folder.CloseDataRecord();
    folder.GetDataSize(size);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(folder.GetDataLeft(), 0u);
    EXPECT_THROW(folder.Read(bytes, 1, got), QRVFileIncompleteReadException);
    EXPECT_THROW(folder.SeekData(0, KXFile::kFromStart), QRVFileCorruptFileException);

    folder.OpenDataRecord();
    folder.Read(bytes, 3, got);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(bytes[0], 1) << "opened again at its start";
    EXPECT_EQ(bytes[2], 3);
}

} // namespace

namespace {

TEST(LittleEndianTest, FieldsAreReadLowByteFirst) {
    const uint8_t word[] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(LittleEndianValue<uint32_t>(word), 0x12345678u);
    // A narrower type takes only the first bytes of the field, here 78 56, which are the low half
    // of the number.
    EXPECT_EQ(LittleEndianValue<uint16_t>(word), 0x5678u);
    const uint8_t minusTwo[] = {0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(LittleEndianValue<int32_t>(minusTwo), -2);
    // The first two bytes, FE FF, are -2 in 16 bits as well.
    EXPECT_EQ(LittleEndianValue<int16_t>(minusTwo), -2);
    // 1.5 as an IEEE double: 0x3FF8000000000000.
    const uint8_t oneAndAHalf[] = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
    EXPECT_EQ(LittleEndianValue<uint64_t>(oneAndAHalf), 0x3FF8000000000000u);
}

TEST_F(FolderStreamTest, ADoubleFieldIsEightLittleEndianBytes) {
    qrvbuild::PublicationBuilder builder;
    // These are 17 bytes: 1.5, then -1.0, which is 0xBFF0000000000000, and one spare byte that is
    // too short for a third double.
    builder.Root().Data(std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0xBF, 1});
    auto file = Open(builder);
    OpenTopLevel(*file, 0);
    EXPECT_EQ(ReadDouble(*file), 1.5);
    EXPECT_EQ(ReadDouble(*file), -1.0);
    EXPECT_THROW(ReadDouble(*file), QRVFileIncompleteReadException) << "one byte left";
}

} // namespace
