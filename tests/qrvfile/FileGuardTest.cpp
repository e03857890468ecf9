/*
 * Checks the helpers that pair each opening with one closing, for folders inside a compiled file
 * and for uses of the file itself. A folder guard closes its folder on an explicit close or on
 * destruction, but not twice, and not at all if its open failed. The opener shares one file among
 * its users and counts them, and a file guard holds at most one of those uses. The parent folder
 * or the remaining use count shows whether something was closed too often or too seldom.
 */
#include "BuiltFile.h"

#include "qrvfile/QRVCompiledFileGuard.h"
#include "qrvfile/QRVCompiledFileOpener.h"
#include "qrvfile/QRVFileException.h"
#include "qrvfile/QRVFileFolderGuard.h"

using qrvbuild::FieldWriter;
using qrvbuild::PublicationBuilder;

namespace {

// The root's record holds 1 and the child's holds 2, so one byte read tells which of the two
// folders is current.
PublicationBuilder RootWithChild() {
    PublicationBuilder builder;
    builder.Root().Data(FieldWriter().U8(1));
    builder.Root().Record(1, 5, 3, FieldWriter().U8(2));
    return builder;
}

// Reads a 4-byte field of a 1-byte record, so it fails part way.
void FailingRead(QRVCompiledFile& file) {
    QRVFileFolderGuard guard(file);
    guard.Open(QRVObjectCode(1, 5, 3), 8, false, false, true);
    uint32_t field = 0;
    // The throw here skips the explicit close below, so the guard's destructor has to close the
    // folder.
    file.ReadExact(&field, 4);
    guard.Close();
}

} // namespace

using FileGuardTest = BuiltFileTest;

TEST_F(FileGuardTest, FolderGuardClosesItsFolderWhenAnExceptionPasses) {
    auto file = Open(RootWithChild());
    OpenTopLevel(*file, 0);
    EXPECT_THROW(FailingRead(*file), QRVFileIncompleteReadException);
    // Back in the root, with its record.
    uint8_t byte = 0;
    file->ReadExact(&byte, 1);
    EXPECT_EQ(byte, 1);
}

TEST_F(FileGuardTest, FolderGuardClosesOnlyWhatItOpened) {
    auto file = Open(RootWithChild());
    OpenTopLevel(*file, 0);
    {
        QRVFileFolderGuard child(*file);
        child.Open(QRVObjectCode(1, 5, 3), 8, false, false, true);
        child.Close();
    }
    // A second close would have closed the root, since the root is the current folder once the
    // child is gone.
    EXPECT_TRUE(file->IsFolderOpen()) << "an explicit close is not repeated by the destructor";
    {
        QRVFileFolderGuard missing(*file);
        // No child has a key ending in 4, so this guard never owns a folder, and its destructor
        // must leave the root open.
        EXPECT_THROW(missing.Open(QRVObjectCode(1, 5, 4), 8, false, false, true),
                     QRVFileFolderNotFoundException);
    }
    EXPECT_TRUE(file->IsFolderOpen()) << "a failed open leaves the parent open";
    file->CloseFolder();
    EXPECT_FALSE(file->IsFolderOpen());
}

TEST_F(FileGuardTest, OpenerCountsUsesAndTheLastCloseClosesTheFile) {
    QRVCompiledFileOpener opener(WriteBytes(RootWithChild().Build()).c_str());
    QRVCompiledFile* first = opener.Open();
    ASSERT_NE(first, nullptr);
    // The second user gets the same object, and only the count goes up.
    EXPECT_EQ(opener.Open(), first);
    EXPECT_EQ(opener.GetUseCount(), 2u);
    opener.Close();
    EXPECT_TRUE(first->IsOpen());
    opener.Close();
    EXPECT_EQ(opener.GetUseCount(), 0u);
    // One close too many leaves the count at 0; an unsigned count must not wrap round to a huge
    // number.
    opener.Close();
    EXPECT_EQ(opener.GetUseCount(), 0u);
}

TEST_F(FileGuardTest, OpenerOfAMissingFileAnswersNull) {
    QRVCompiledFileOpener opener((m_Dir / "absent.qrv").c_str());
    EXPECT_EQ(opener.Open(), nullptr);
    // A failed open takes no use, so there is nothing to give back.
    EXPECT_EQ(opener.GetUseCount(), 0u);
    QRVCompiledFileGuard guard(opener);
    EXPECT_FALSE(guard.Open());
    EXPECT_EQ(guard.GetFile(), nullptr);
}

TEST_F(FileGuardTest, FileGuardGivesItsUseBack) {
    QRVCompiledFileOpener opener(WriteBytes(RootWithChild().Build()).c_str());
    ASSERT_NE(opener.Open(), nullptr);
    {
        QRVCompiledFileGuard guard(opener);
        ASSERT_TRUE(guard.Open());
        EXPECT_TRUE(guard.Open()) << "a second open takes no second use";
        EXPECT_EQ(opener.GetUseCount(), 2u);
        guard.Close();
        EXPECT_EQ(opener.GetUseCount(), 1u);
        // A guard can be opened again after a close. This use is given back by the destructor,
        // which leaves the one taken directly from the opener.
        ASSERT_TRUE(guard.Open());
    }
    EXPECT_EQ(opener.GetUseCount(), 1u);
    opener.Close();
}
