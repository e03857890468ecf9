/*
 * Checks that a data record read through a read-ahead folder gives the same bytes as the record
 * that was built, wherever the reads fall relative to the window. A builder lays out the
 * publication, the fixture opens it, and a folder is opened with read-ahead switched on before
 * positions are sought and read. Patterned records longer than the window force it to move. Nested
 * folders are then closed from the inside, and the parent's record must still be readable.
 */
#include "BuiltFile.h"

#include "qrvfile/KXMemoryFileStream.h"

using qrvbuild::CodeKey;
using qrvbuild::FieldWriter;
using qrvbuild::PublicationBuilder;

namespace {

constexpr uint32_t kWindow = KXMemoryFileStream::kWindowSize;

// The term i / 251 shifts the sequence, so that it does not repeat every 256 bytes: byte 0 is 0
// but byte 256 is 1. A read that lands 256 bytes off is therefore noticed.
std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
    }
    return bytes;
}

// ReadSome may deliver less than count, so the result is cut to what arrived. At the end of a
// record the vector is short or empty.
std::vector<uint8_t> ReadAt(QRVCompiledFile& file, uint32_t position, uint32_t count) {
    EXPECT_TRUE(file.SeekData(static_cast<int32_t>(position), 0));
    std::vector<uint8_t> bytes(count);
    uint32_t got = 0;
    file.ReadSome(bytes.data(), count, got);
    bytes.resize(got);
    return bytes;
}

// Clamps the end but not the start, so from must not exceed the size. For a record of 1000000
// bytes, 20 bytes from 999990 become 10, and a start at 1000000 gives none.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    return std::vector<uint8_t>(bytes.begin() + from, bytes.begin() + std::min(bytes.size(), from + count));
}

} // namespace

using ReadAheadTest = BuiltFileTest;

TEST_F(ReadAheadTest, ReadsAcrossAndBehindTheWindowGiveTheRecordsBytes) {
    const std::vector<uint8_t> record = Pattern(1000000);
    PublicationBuilder builder;
    builder.Root().Data(record);
    auto file = Open(builder);
    OpenTopLevel(*file, 0, true);
    struct Read {
        uint32_t position;
        uint32_t count;
    };
    // In order: inside the first window, across its end, behind the second window's start, at the end.
    const Read reads[] = {{100, 16},        {kWindow - 8, 24}, {kWindow + 9000, 10}, {10, 32},
                          {kWindow - 1, 2}, {999990, 20},      {1000000, 5}};
    for (const Read& r : reads) {
        SCOPED_TRACE(r.position);
        EXPECT_EQ(ReadAt(*file, r.position, r.count), Slice(record, r.position, r.count));
    }
    // The last read ended at the record's end, so this one has to go back to the start and then
    // run through the whole record.
    EXPECT_EQ(ReadAt(*file, 0, 1000000), record);
}

TEST_F(ReadAheadTest, SubFoldersOfAReadAheadFolderReadThroughTheSameWindow) {
    PublicationBuilder builder;
    auto& root = builder.Root();
    const std::vector<uint8_t> big = Pattern(kWindow + 1000);
    root.Data(FieldWriter().U32(0xCAFEF00D));
    root.NamedCode(1, 1, 1).Data(big);
    auto& second = root.NamedCode(1, 1, 2);
    second.Data(FieldWriter().U32(42));
    second.AnonymousRecord(FieldWriter().U32(43));
    auto file = Open(builder);
    OpenTopLevel(*file, 0, true);

    OpenKey(*file, CodeKey(1, 1, 1));
    // Twelve bytes from kWindow - 4 take four bytes before that offset and eight after it; the
    // next read goes backwards.
    EXPECT_EQ(ReadAt(*file, kWindow - 4, 12), Slice(big, kWindow - 4, 12));
    EXPECT_EQ(ReadAt(*file, 3, 5), Slice(big, 3, 5));
    file->CloseFolder();

    file->OpenFolder(CodeKey(1, 1, 2).data(), 8, false, true, true);
    EXPECT_EQ(ReadAll(*file), FieldWriter().U32(42).Data());
    // A null key of length 0 opens the anonymous folder inside the folder just opened, so two
    // closes are needed to return to the root.
    file->OpenFolder(nullptr, 0, false, true, true);
    EXPECT_EQ(ReadAll(*file), FieldWriter().U32(43).Data());
    file->CloseFolder();
    file->CloseFolder();
    EXPECT_EQ(ReadAll(*file), FieldWriter().U32(0xCAFEF00D).Data());
}

TEST_F(ReadAheadTest, ReadAheadSubFolderOfAPlainFolderGetsAWindowOfItsOwn) {
    PublicationBuilder builder;
    const std::vector<uint8_t> record = Pattern(3000);
    builder.Root().Data(FieldWriter().U8(1));
    builder.Root().NamedCode(1, 1, 1).Data(record);
    auto file = Open(builder);
    // The root is opened without read-ahead here, and only the child asks for it. After the child
    // closes, the root's own byte must still be read correctly.
    OpenTopLevel(*file, 0);
    file->OpenFolder(CodeKey(1, 1, 1).data(), 8, false, true, true);
    EXPECT_EQ(ReadAll(*file), record);
    file->CloseFolder();
    EXPECT_EQ(ReadAll(*file), FieldWriter().U8(1).Data());
}
