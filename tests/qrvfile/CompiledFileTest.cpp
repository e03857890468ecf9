/*
 * Checks how a compiled file finds its folders and reads their data records, using small
 * publications that a builder assembles and the fixture writes to disk. A test opens the file,
 * opens a top-level folder by number, goes down into sub-folders where needed, and then reads or
 * seeks in the record of the folder opened last. Many tests damage a sound publication first. The
 * kind of failure matters: a folder that cannot be reached is not found, one whose lengths overrun
 * is corrupt, and a record that ends too soon is an incomplete read.
 */
#include "BuiltFile.h"

#include "qrvfile/QRVFileException.h"

#include <cstring>
#include <functional>

using qrvbuild::FieldWriter;
using qrvbuild::PublicationBuilder;

namespace {

FieldWriter Bytes(std::initializer_list<uint8_t> bytes) {
    FieldWriter fields;
    for (uint8_t byte : bytes) {
        fields.U8(byte);
    }
    return fields;
}

// Folders 0 and 2 exist and number 1 is skipped, so the table has three entries, the middle one
// unused. The records differ in content and length, which shows which folder was opened.
PublicationBuilder TwoFolders() {
    PublicationBuilder builder(0x04000001);
    builder.Root().Data(Bytes({1, 2, 3}));
    builder.TopLevel(2).Data(Bytes({7}));
    return builder;
}

} // namespace

using CompiledFileTest = BuiltFileTest;

TEST_F(CompiledFileTest, OpensNumberedTopLevelFoldersAndKeepsTheVersion) {
    auto file = Open(TwoFolders());
    EXPECT_EQ(file->GetVersion(), 0x04000001u);
    OpenTopLevel(*file, 2);
    EXPECT_EQ(ReadAll(*file), (std::vector<uint8_t>{7}));
    file->CloseFolder();
    OpenTopLevel(*file, 0);
    EXPECT_EQ(ReadAll(*file), (std::vector<uint8_t>{1, 2, 3}));
    file->CloseFolder();
    EXPECT_FALSE(file->IsFolderOpen());
}

TEST_F(CompiledFileTest, MissingOrUnusableTopLevelFoldersAreNotFound) {
    struct Case {
        const char* name;
        std::function<void(PublicationBuilder&)> breakIt;
        uint32_t number;
    };
    // The highest folder is 2, so N is 3 and number 3 is the first one outside the table. At four
    // bytes an entry, a count of 0x40000000 needs 2^32 bytes, which a 32-bit product would turn
    // into 0, so the size check has to be made in a wider type or by division.
    const Case cases[] = {
        {"number equal to N", [](PublicationBuilder&) {}, 3},
        {"table entry of 0xFFFFFFFF", [](PublicationBuilder&) {}, 1},
        {"default identifier -1", [](PublicationBuilder&) {}, 0xFFFFFFFF},
        {"offset past the end of the file", [](PublicationBuilder& b) { b.SetTableEntry(2, 100000); }, 2},
        {"offset leaving no room for the length",
         [](PublicationBuilder& b) { b.CutTo(b.FolderFileOffset(2) + 2); }, 2},
        {"offset onto another folder's key", [](PublicationBuilder& b) { b.SetTableEntry(2, 0); }, 2},
        {"N larger than the file can hold", [](PublicationBuilder& b) { b.DeclareFolderCount(0x40000000); },
         0},
        {"N beyond 32 bits of table bytes", [](PublicationBuilder& b) { b.DeclareFolderCount(0xFFFFFFFF); },
         0},
        {"table cut short", [](PublicationBuilder& b) { b.CutTo(14); }, 0},
        {"header cut short", [](PublicationBuilder& b) { b.CutTo(6); }, 0},
        {"empty file", [](PublicationBuilder& b) { b.CutTo(0); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh builder for each case keeps one case's damage out of the next.
        PublicationBuilder builder = TwoFolders();
        c.breakIt(builder);
        auto file = Open(builder);
        EXPECT_THROW(OpenTopLevel(*file, c.number), QRVFileFolderNotFoundException);
        EXPECT_FALSE(file->IsFolderOpen());
    }
}

TEST_F(CompiledFileTest, TopLevelFolderLongerThanTheFileIsCorrupt) {
    PublicationBuilder builder = TwoFolders();
    // Folder 2 is the last in the file, so one byte more takes it past the end. It is still found
    // by its key, hence corrupt and not missing, and folder 0 stays readable afterwards.
    builder.AdjustFolderLength(2, 1);
    auto file = Open(builder);
    EXPECT_THROW(OpenTopLevel(*file, 2), QRVFileCorruptFileException);
    OpenTopLevel(*file, 0);
    EXPECT_EQ(ReadAll(*file).size(), 3u);
}

TEST_F(CompiledFileTest, KeyLengthZeroMatchesATopLevelFolderAtOnce) {
    auto file = Open(TwoFolders());
    // The key is then part of the body: folder 0's four zero bytes read as an empty named entry.
    const uint8_t key[4] = {0, 0, 0, 0};
    // The lookup stops at folder 0, whose record is the one read below, and does not go on to
    // folder 2.
    file->OpenFolder(key, 0, false, false, true);
    EXPECT_EQ(ReadAll(*file), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(CompiledFileTest, FolderWithoutDataRecord) {
    PublicationBuilder builder;
    // The root holds a sub-folder but no record of its own. The sub-folder's byte must not be
    // taken for the root's data.
    builder.Root().Anonymous().Data(Bytes({1}));
    auto file = Open(builder);
    OpenTopLevel(*file, 0);
    uint8_t byte = 0;
    EXPECT_THROW(file->ReadExact(&byte, 1), QRVFileIncompleteReadException);
    // Even a read of no bytes throws when there is no record.
    EXPECT_THROW(file->ReadExact(&byte, 0), QRVFileIncompleteReadException);
    // The odd starting value shows that the size is really written as 0. With no folder open at
    // all it would be left alone.
    uint32_t size = 99;
    file->GetDataSize(size);
    EXPECT_EQ(size, 0u);
    EXPECT_THROW(file->SeekData(0, 0), QRVFileCorruptFileException);
}

TEST_F(CompiledFileTest, ShortRecordReadExactThrowsAndReadSomeTakesTheRest) {
    PublicationBuilder builder;
    builder.Root().Data(Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    auto file = Open(builder);
    OpenTopLevel(*file, 0);
    uint8_t buffer[4] = {};
    file->ReadExact(buffer, 4);
    // Eight of the ten bytes are now used, so the next exact read of four finds only two and
    // throws.
    file->ReadExact(buffer, 4);
    EXPECT_EQ(buffer[3], 8);
    EXPECT_THROW(file->ReadExact(buffer, 4), QRVFileIncompleteReadException);
    // The failed exact read consumed what it found.
    file->SeekData(8, 0);
    uint32_t got = 0;
    file->ReadSome(buffer, 4, got);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(buffer[0], 9);
    // At the end of the record ReadSome reports 0 bytes and does not throw, unlike ReadExact.
    file->ReadSome(buffer, 4, got);
    EXPECT_EQ(got, 0u);
}

TEST_F(CompiledFileTest, OnlyTheFirstDataRecordCountsAndOthersArePassedOver) {
    PublicationBuilder builder;
    builder.Root().Anonymous().Data(Bytes({9}));
    // This adds to the same root folder, which now holds a sub-folder and two records. The search
    // passes the sub-folder, takes the first record and ignores the second.
    builder.Root().Data(Bytes({1, 2})).Data(Bytes({3, 4, 5}));
    auto file = Open(builder);
    OpenTopLevel(*file, 0);
    EXPECT_EQ(ReadAll(*file), (std::vector<uint8_t>{1, 2}));
}

TEST_F(CompiledFileTest, EntriesRunningPastTheirFolderWhileFindingTheRecordAreCorrupt) {
    for (bool breakData : {false, true}) {
        SCOPED_TRACE(breakData ? "the data record" : "a sub-folder before it");
        PublicationBuilder builder;
        // These bytes go into folder 2, behind the damaged folder, so the file goes on past the
        // end of folder 1. The entry's length therefore has to be checked against its folder,
        // since a check against the file's end could let it through.
        FieldWriter sentinel = Bytes({1, 2, 3, 4, 5, 6, 7, 8});
        auto& folder = builder.TopLevel(1);
        if (breakData) {
            folder.Data(Bytes({1})).AdjustLastLength(1);
        } else {
            folder.Anonymous().Data(Bytes({1}));
            // Twenty bytes more carry the sub-folder past the end of folder 1, so stepping over it
            // to reach the record must fail.
            folder.AdjustLastLength(20);
            folder.Data(Bytes({2}));
        }
        builder.TopLevel(2).Data(sentinel);
        auto file = Open(builder);
        EXPECT_THROW(OpenTopLevel(*file, 1), QRVFileCorruptFileException);
        EXPECT_FALSE(file->IsFolderOpen());
    }
}

TEST_F(CompiledFileTest, SeekDataStaysInsideTheRecord) {
    struct Case {
        int32_t first;
        int32_t offset;
        int32_t origin;
        bool answer;
        uint32_t position;
    };
    // Each case seeks to first from the start, then by offset from origin: 0 is the start, 1 the
    // current position, 2 the end. Position 10, just behind the last byte, is allowed; 11 and -1
    // are not. A refused seek leaves the position alone: from 4, an offset of 7 would give 11, so
    // it stays at 4. Origins 3 and -1 are refused even with an offset of 0.
    const Case cases[] = {
        {0, 0, 2, true, 10},  {0, 1, 2, false, 0},         {0, -10, 2, true, 0}, {0, -11, 2, false, 0},
        {0, 10, 0, true, 10}, {0, 11, 0, false, 0},        {0, -1, 0, false, 0}, {4, 3, 1, true, 7},
        {4, -4, 1, true, 0},  {4, -5, 1, false, 4},        {4, 7, 1, false, 4},  {4, 0, 3, false, 4},
        {4, 0, -1, false, 4}, {4, INT32_MIN, 1, false, 4},
    };
    PublicationBuilder builder;
    // Each byte equals its own position, so a single read shows where the seek ended.
    builder.Root().Data(Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    auto file = Open(builder);
    OpenTopLevel(*file, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.offset << " from " << c.origin);
        ASSERT_TRUE(file->SeekData(c.first, 0));
        EXPECT_EQ(file->SeekData(c.offset, c.origin), c.answer);
        EXPECT_EQ(file->GetDataLeft(), 10 - c.position);
        uint8_t byte = 0xEE;
        uint32_t got = 0;
        file->ReadSome(&byte, 1, got);
        EXPECT_EQ(got, c.position < 10 ? 1u : 0u);
        if (got == 1) {
            EXPECT_EQ(byte, c.position);
        }
    }
}

TEST_F(CompiledFileTest, WithNoFolderOpenNothingIsReadAndOutputsAreUntouched) {
    auto file = Open(TwoFolders());
    // The fill pattern would show any byte written to the buffer. The count of bytes read is still
    // set, to 0, while the size keeps its old value.
    uint8_t buffer[8] = {0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB};
    uint32_t got = 77;
    file->ReadSome(buffer, 4, got);
    EXPECT_EQ(got, 0u);
    EXPECT_THROW(file->ReadExact(buffer, 1), QRVFileIncompleteReadException);
    uint32_t size = 1234;
    file->GetDataSize(size);
    EXPECT_EQ(size, 1234u);
    EXPECT_FALSE(file->SeekData(0, 0));
    EXPECT_FALSE(file->GetFirstEntryKey(buffer, 8));
    EXPECT_FALSE(file->GetNextEntryKey(buffer, 8));
    EXPECT_EQ(buffer[0], 0xAB);
    // Closing with no folder open has to be harmless.
    file->CloseFolder();
}

TEST_F(CompiledFileTest, ClosingClosesEveryOpenFolder) {
    PublicationBuilder builder;
    builder.Root().Anonymous().Anonymous().Data(Bytes({5}));
    auto file = Open(builder);
    OpenTopLevel(*file, 0);
    // A null key of length 0 opens the sub-folder without a name. After the second call three
    // folders are open, and the innermost supplies the data.
    file->OpenFolder(nullptr, 0, false, false, true);
    file->OpenFolder(nullptr, 0, false, false, true);
    EXPECT_EQ(ReadAll(*file), (std::vector<uint8_t>{5}));
    // No folder is closed by hand, so Close has to drop all three.
    file->Close();
    EXPECT_FALSE(file->IsOpen());
    EXPECT_FALSE(file->IsFolderOpen());
}

TEST_F(CompiledFileTest, OpeningAMissingFileOrForWritingFails) {
    QRVCompiledFile missing(new KXWin32File((m_Dir / "absent.qrv").c_str()));
    EXPECT_FALSE(missing.Open(false, false));
    QRVCompiledFile writing(new KXWin32File(WriteBytes(TwoFolders().Build()).c_str()));
    // The file exists this time, so it is the flags that are refused, each of them on its own.
    EXPECT_FALSE(writing.Open(false, true));
    EXPECT_FALSE(writing.Open(true, false));
}

TEST_F(CompiledFileTest, CountsUnreadableRecords) {
    auto file = Open(TwoFolders());
    EXPECT_EQ(file->GetUnreadableRecordCount(), 0u);
    file->CountUnreadableRecord();
    file->CountUnreadableRecord();
    EXPECT_EQ(file->GetUnreadableRecordCount(), 2u);
}
