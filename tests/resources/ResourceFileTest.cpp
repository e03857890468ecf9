/*
 * Checks the two sorts of resource file: a record inside the compiled publication and a file
 * outside it. The fixture makes a directory and an application object whose file manager resolves
 * location 1 to that directory. Tests of stored records first build a publication and then watch
 * the opener's use count, which must return to its earlier value after each success or failure.
 * The tests of outside files write, replace or touch real files.
 */
#include "resources/ResourceTestApp.h"

#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVCompiledFileGuard.h"
#include "qrvfile/QRVFileFolderGuard.h"
#include "resources/QRVResourceFile.h"
#include "support/builder/PublicationBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utime.h>
#include <vector>

namespace {

class ResourceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() / "qrv_resource_files";
        std::filesystem::create_directories(m_dir);
        m_app.fileManager.SetBaseDirectory((m_dir.string() + "/").c_str());
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    void WriteFile(const std::string& name, const std::string& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk when the caller goes on. An earlier file of that name is replaced.
        std::ofstream((m_dir / name).string(), std::ios::binary | std::ios::trunc) << bytes;
    }
    // A publication whose top-level folder 3 stores "stored bytes".
    void OpenPublication() {
        qrvbuild::PublicationBuilder builder;
        // Gives the root folder a record that a test can open to hold a folder open.
        builder.Root().ClassRecord(0, 0, qrvbuild::FieldWriter().U32(1));
        const std::string text = "stored bytes";
        builder.TopLevel(3).Data(std::vector<uint8_t>(text.begin(), text.end()));
        const std::string path = (m_dir / "pub.qrv").string();
        ASSERT_TRUE(builder.WriteFile(path));
        m_app.opener = std::make_unique<QRVCompiledFileOpener>(KXString(path.c_str()));
    }

    std::filesystem::path m_dir;
    ResourceTestApp m_app;
};

TEST_F(ResourceFileTest, InternalRecordReadsAndGivesEverythingBack) {
    OpenPublication();
    QRVInternalResourceFile file(QRVInternalResourceIdentifier(3, 12));
    uint32_t size = 0;
    // The size can be asked without opening first. The call opens the publication for itself and
    // gives it back.
    file.GetSize(size);
    EXPECT_EQ(size, 12u);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(m_app.opener->GetUseCount(), 0u); // the publication file was closed again

    ASSERT_TRUE(file.Open());
    EXPECT_EQ(m_app.opener->GetUseCount(), 1u);
    char buffer[16] = {};
    uint32_t got = 0;
    // "stored " takes the first 7 of the 12 bytes, which leaves 5 for a read that asks for 16.
    ASSERT_TRUE(file.Seek(7, 0));
    ASSERT_TRUE(file.Read(buffer, sizeof buffer, got));
    EXPECT_EQ(std::string(buffer, got), "bytes"); // past the end gives fewer bytes
    file.Close();
    EXPECT_EQ(m_app.opener->GetUseCount(), 0u);
    EXPECT_EQ(file.GetKind(), 12);
}

TEST_F(ResourceFileTest, MissingInternalFolderOpensNothing) {
    OpenPublication();
    QRVInternalResourceFile file(QRVInternalResourceIdentifier(9, 2));
    // Exists does not look for the folder, so only a failed Open tells that folder 9 is missing.
    EXPECT_TRUE(file.Exists());
    EXPECT_FALSE(file.Open());
    // Starts from a value other than 0 to show that the call itself sets the size.
    uint32_t size = 7;
    file.GetSize(size);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(m_app.opener->GetUseCount(), 0u);
}

TEST_F(ResourceFileTest, InternalRecordDoesNotOpenInsideAnotherReadsFolders) {
    OpenPublication();
    QRVCompiledFileGuard use(*m_app.opener);
    ASSERT_TRUE(use.Open());
    QRVFileFolderGuard root(*use.GetFile());
    // Leaves a folder open on the shared file. A resource read looks for its own top-level folder,
    // so it is refused until this one is closed.
    root.Open(QRVObjectCode(0, 0, 0), QRVObjectCode::kClassKeyLength, false, false, true);

    QRVInternalResourceFile file(QRVInternalResourceIdentifier(3, 2));
    EXPECT_FALSE(file.Open());
    // The refused Open must give back the use it took, or the publication would never be closed.
    EXPECT_EQ(m_app.opener->GetUseCount(), 1u); // only the test's own use
    root.Close();
    EXPECT_TRUE(file.Open());
    file.Close();
}

// Both name folder 3. No publication is opened, since only the identifiers are compared.
TEST_F(ResourceFileTest, InternalIdentifiersDifferingInKindAreNotTheSame) {
    QRVInternalResourceFile picture(QRVInternalResourceIdentifier(3, 2));
    QRVInternalResourceFile samePicture(QRVInternalResourceIdentifier(3, 2));
    QRVInternalResourceFile video(QRVInternalResourceIdentifier(3, 13));
    EXPECT_TRUE(picture.IsSameIdentifier(samePicture));
    EXPECT_FALSE(picture.IsSameIdentifier(video));
}

TEST_F(ResourceFileTest, OutsideFileNoticesReplacementAndTouch) {
    WriteFile("a.txt", "first");
    const QRVExternalResourceIdentifier identifier(1, "a.txt", 9);
    QRVExternalResourceFile file(identifier);
    ASSERT_TRUE(file.Exists());
    ASSERT_TRUE(file.Open());
    file.Close();
    // Open notes the state of the file, and HasChanged compares against that even after Close.
    EXPECT_FALSE(file.HasChanged());
    KXString name;
    file.GetName(name);
    EXPECT_EQ(std::string(name.GetBuffer()), (m_dir / "a.txt").string());

    // The new text has 13 bytes instead of 5, so the two versions differ in length even if they
    // are written within the same tick of the clock.
    WriteFile("a.txt", "a longer text");
    EXPECT_TRUE(file.HasChanged());

    // A new object is needed, as the first one already counts as changed. This one starts from the
    // replaced file.
    QRVExternalResourceFile touched(identifier);
    ASSERT_TRUE(touched.Open());
    touched.Close();
    // Sets the file's times back to the past with its bytes unchanged: any different time counts
    // as a change, not just a later one.
    utimbuf times{1000000000, 1000000000};
    ASSERT_EQ(utime((m_dir / "a.txt").c_str(), &times), 0);
    EXPECT_TRUE(touched.HasChanged());
}

TEST_F(ResourceFileTest, MissingOutsideFileDoesNotExist) {
    QRVExternalResourceFile file(QRVExternalResourceIdentifier(1, "absent.wav", 5));
    EXPECT_FALSE(file.Exists());
    EXPECT_FALSE(file.Open());
    // Location 7 resolves to no path, which must read as a missing file and not as an error.
    QRVExternalResourceFile unresolved(QRVExternalResourceIdentifier(7, "a.wav", 5));
    EXPECT_FALSE(unresolved.Exists());
}

} // namespace
