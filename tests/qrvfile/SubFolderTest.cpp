/*
 * Checks how sub-folders are found, entered, left and listed inside an open folder. A keyed search
 * moves forward through the parent's entries and a key length of zero takes the next anonymous
 * folder, while enumeration keeps a position of its own and returns named keys. Opened folders
 * form a chain: closing one returns to its parent with the parent's record and search position
 * kept. Most tests share one small tree whose records hold distinct byte values, so the byte read
 * tells which folder was opened.
 */
#include "BuiltFile.h"

#include "qrvfile/QRVFileException.h"

using qrvbuild::ClassKey;
using qrvbuild::CodeKey;
using qrvbuild::FieldWriter;
using qrvbuild::PublicationBuilder;

namespace {

FieldWriter Byte(uint8_t value) {
    FieldWriter fields;
    fields.U8(value);
    return fields;
}

// Reads from the current position of the innermost open folder's record, so a second call on the
// same folder would ask for the byte after it.
uint8_t ReadByteOf(QRVCompiledFile& file) {
    uint8_t byte = 0;
    file.ReadExact(&byte, 1);
    return byte;
}

// Root: data record, anonymous (1), child A (2), anonymous (3), child B (4), child C with an anonymous
// grandchild (5).
PublicationBuilder Tree() {
    PublicationBuilder builder;
    auto& root = builder.Root();
    root.Data(Byte(0));
    root.AnonymousRecord(Byte(1));
    root.Record(1, 2, 10, Byte(2));
    root.AnonymousRecord(Byte(3));
    root.Record(1, 2, 11, Byte(4));
    root.NamedCode(1, 3, 12).AnonymousRecord(Byte(5));
    return builder;
}

// A and B differ only in the number and C also in the second part, so a match has to compare the
// whole eight-byte key.
const std::vector<uint8_t> kChildA = CodeKey(1, 2, 10);
const std::vector<uint8_t> kChildB = CodeKey(1, 2, 11);
const std::vector<uint8_t> kChildC = CodeKey(1, 3, 12);

} // namespace

using SubFolderTest = BuiltFileTest;

TEST_F(SubFolderTest, KeyLengthZeroOpensTheNextAnonymousFolderPassingOverTheDataRecord) {
    auto file = Open(Tree());
    OpenTopLevel(*file, 0);
    file->OpenFolder(nullptr, 0, false, false, true);
    EXPECT_EQ(ReadByteOf(*file), 1);
    file->CloseFolder();
    // The parent's own record is still open at its position.
    EXPECT_EQ(ReadByteOf(*file), 0);
}

// The anonymous search stops in front of a named entry and does not consume it. That differs from
// a failed search by key, which uses up the rest of the folder.
TEST_F(SubFolderTest, KeyLengthZeroStopsBeforeANamedChildAndLeavesItReachable) {
    auto file = Open(Tree());
    OpenTopLevel(*file, 0);
    file->OpenFolder(nullptr, 0, false, false, true);
    file->CloseFolder();
    // A reader that expects a second property folder here meets child A instead.
    EXPECT_THROW(file->OpenFolder(nullptr, 0, false, false, true), QRVFileFolderNotFoundException);
    OpenKey(*file, kChildA);
    EXPECT_EQ(ReadByteOf(*file), 2);
    file->CloseFolder();
    // Past child A the next anonymous folder is found again.
    file->OpenFolder(nullptr, 0, false, false, true);
    EXPECT_EQ(ReadByteOf(*file), 3);
}

TEST_F(SubFolderTest, SearchOnlyGoesForwardUntilTheParentIsReopened) {
    auto file = Open(Tree());
    OpenTopLevel(*file, 0);
    // Finding B passes over A, and closing B does not move the parent's search back, so A is out
    // of reach until the root is opened again.
    OpenKey(*file, kChildB);
    EXPECT_EQ(ReadByteOf(*file), 4);
    file->CloseFolder();
    EXPECT_THROW(OpenKey(*file, kChildA), QRVFileFolderNotFoundException);
    // A failed search has consumed the rest of the folder.
    EXPECT_THROW(OpenKey(*file, kChildC), QRVFileFolderNotFoundException);
    file->CloseFolder();
    // Opening the folder anew starts its search at the first entry.
    OpenTopLevel(*file, 0);
    OpenKey(*file, kChildA);
    EXPECT_EQ(ReadByteOf(*file), 2);
}

TEST_F(SubFolderTest, NestedFoldersFormOneChainThatClosesFromTheInside) {
    auto file = Open(Tree());
    OpenTopLevel(*file, 0);
    // False is passed for a folder that was built without a data record of its own.
    OpenKey(*file, kChildC, false);
    file->OpenFolder(nullptr, 0, false, false, true);
    EXPECT_EQ(ReadByteOf(*file), 5);
    file->CloseFolder();
    // The start value 99 shows that GetDataSize stores a 0 and does not leave the argument
    // untouched.
    uint32_t size = 99;
    file->GetDataSize(size);
    EXPECT_EQ(size, 0u) << "child C has no record of its own";
    file->CloseFolder();
    EXPECT_EQ(ReadByteOf(*file), 0);
    file->CloseFolder();
    EXPECT_FALSE(file->IsFolderOpen());
}

TEST_F(SubFolderTest, KeysOfOtherLengthsDoNotMatch) {
    PublicationBuilder builder;
    builder.Root().ClassRecord(3, 1, Byte(7));
    auto file = Open(builder);
    OpenTopLevel(*file, 0);
    // The stored four-byte key equals the first half of the key sought here, and still it must not
    // match, because the lengths differ.
    EXPECT_THROW(OpenKey(*file, CodeKey(3, 1, 0)), QRVFileFolderNotFoundException);
    file->CloseFolder();
    // The failed search ran to the folder's end, so the root is reopened before the right key is
    // tried.
    OpenTopLevel(*file, 0);
    OpenKey(*file, ClassKey(3, 1));
    EXPECT_EQ(ReadByteOf(*file), 7);
}

TEST_F(SubFolderTest, SearchNeverReadsPastTheBodyOfItsFolder) {
    // Child A's body is exactly filled by its entries; right after it the parent holds an entry that
    // would match if the search ran on.
    PublicationBuilder builder;
    auto& root = builder.Root();
    root.NamedCode(1, 2, 10).AnonymousRecord(Byte(1));
    root.Record(1, 2, 11, Byte(2));
    auto file = Open(builder);
    OpenTopLevel(*file, 0);
    OpenKey(*file, kChildA, false);
    EXPECT_THROW(OpenKey(*file, kChildB), QRVFileFolderNotFoundException);
    file->CloseFolder();
    // The failed search inside A did not move the parent's position, so B, the entry right after
    // A, is still found.
    OpenKey(*file, kChildB);
    EXPECT_EQ(ReadByteOf(*file), 2);
}

TEST_F(SubFolderTest, BrokenEntriesEndTheSearch) {
    // Each build function puts one malformed entry into a folder. The same key is then looked for
    // in that folder, and neither search nor enumeration may accept the entry.
    struct Case {
        const char* name;
        std::function<void(qrvbuild::FolderBuilder&)> build;
    };
    const Case cases[] = {
        {"entry shorter than its key", [](auto& f) { f.RawEntry(4, CodeKey(1, 2, 10)); }},
        {"entry running past its folder",
         [](auto& f) {
             f.Record(1, 2, 10, Byte(1));
             f.AdjustLastLength(50);
         }},
        {"header cut by the end of the folder",
         [](auto& f) {
             // An entry header takes four bytes, so two bytes at the end of the folder cannot form
             // one.
             f.Garbage({1, 2});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PublicationBuilder builder;
        auto& outer = builder.Root().NamedCode(0, 9, 1);
        c.build(outer);
        builder.Root().Record(1, 2, 10, Byte(9)); // a match just outside the broken folder
        auto file = Open(builder);
        OpenTopLevel(*file, 0);
        OpenKey(*file, CodeKey(0, 9, 1), false);
        EXPECT_THROW(OpenKey(*file, kChildA), QRVFileFolderNotFoundException);
        // The marker 0xAB must survive, since an enumeration that finds nothing may not write to
        // the caller's buffer.
        uint8_t buffer[8] = {0xAB};
        EXPECT_FALSE(file->GetFirstEntryKey(buffer, 8));
        EXPECT_EQ(buffer[0], 0xAB);
    }
}

TEST_F(SubFolderTest, EnumerationReturnsEachNamedKeyOnceInStoredOrder) {
    auto file = Open(Tree());
    OpenTopLevel(*file, 0);
    std::vector<std::vector<uint8_t>> keys;
    // One buffer is reused for every call and copied into the list, so its eight bytes must match
    // the length passed to the enumeration.
    std::vector<uint8_t> key(8);
    for (bool more = file->GetFirstEntryKey(key.data(), 8); more;
         more = file->GetNextEntryKey(key.data(), 8)) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::vector<uint8_t>>{kChildA, kChildB, kChildC}));
    // Asking again after the end keeps returning false; the listing does not start over.
    EXPECT_FALSE(file->GetNextEntryKey(key.data(), 8));
}

TEST_F(SubFolderTest, EnumerationAndSearchDoNotDisturbEachOther) {
    auto file = Open(Tree());
    OpenTopLevel(*file, 0);
    QRVObjectCode code;
    std::vector<uint8_t> values;
    for (bool more = file->ReadFirstClassCode(code, 8); more; more = file->ReadNextClassCode(code, 8)) {
        uint8_t key[8];
        code.ToKey(key);
        // Opening and closing a child between two enumeration steps must not make the listing skip
        // or repeat a key. The search finds each child because the keys arrive in stored order.
        file->OpenFolder(key, 8, false, false, true);
        uint32_t size = 0;
        file->GetDataSize(size);
        // Child C has no data record, so the size is checked before reading and 0xFF takes the
        // place of its byte.
        values.push_back(size > 0 ? ReadByteOf(*file) : 0xFF);
        file->CloseFolder();
    }
    EXPECT_EQ(values, (std::vector<uint8_t>{2, 4, 0xFF}));
}

TEST_F(SubFolderTest, ClassCodesOfFourBytesLeaveTheNumberUnset) {
    PublicationBuilder builder;
    builder.Root().ClassRecord(3, 7, Byte(1));
    auto file = Open(builder);
    OpenTopLevel(*file, 0);
    QRVObjectCode code;
    ASSERT_TRUE(file->ReadFirstClassCode(code, 4));
    EXPECT_EQ(code, QRVObjectCode(3, 7, -1));
    // A failed step leaves the code from the previous step in place, as the next comparison shows.
    EXPECT_FALSE(file->ReadNextClassCode(code, 4));
    EXPECT_EQ(code, QRVObjectCode(3, 7, -1));
}

TEST_F(SubFolderTest, EnumerationOfAKeyLongerThanItsEntryFailsWithoutWriting) {
    PublicationBuilder builder;
    // The entry holds two bytes while four are asked for. Even the two that exist must not be
    // copied, so the buffer stays as it was.
    builder.Root().RawEntry(2, {0x11, 0x22});
    auto file = Open(builder);
    OpenTopLevel(*file, 0);
    uint8_t key[4] = {0xAB, 0xAB, 0xAB, 0xAB};
    EXPECT_FALSE(file->GetFirstEntryKey(key, 4));
    EXPECT_EQ(key[0], 0xAB);
    EXPECT_EQ(key[1], 0xAB);
}
