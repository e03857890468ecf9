// How the player's own boxes look: headless shots of the password dialog, its refusal and the missing
// publication's box, compared exactly with small golden images reviewed once by eye (tests/e2e/golden).
#include "e2e/E2EGolden.h"
#include "e2e/E2EPublication.h"
#include "platform/backends/headless/PngWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Gives a test a fresh directory for the publication it writes and the shots it takes. A test runs
// the player with a script that shoots a box while it is open, then compares the shots with the
// golden images.
class DialogLookTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Directory = fs::path(::testing::TempDir()) / "qrv_dialog_look" / test->name();
        // Shots of an earlier run go first; otherwise a run that takes no shot could still pass on
        // an old file.
        fs::remove_all(m_Directory);
        fs::create_directories(m_Directory);
    }

    std::string PathOf(const std::string& name) const { return (m_Directory / name).string(); }

    // One name serves both sides, so a shot must be saved under the file name of its golden image.
    void ExpectShotMatchesGolden(const std::string& name) const {
        e2e::ExpectShotMatchesGolden(PathOf(name), name);
    }

    fs::path m_Directory;
};

TEST_F(DialogLookTest, TheMissingPublicationsBox) {
    // The shot at 100 has to come before the answer at 200, which closes the box.
    const std::string script = "100 shot " + PathOf("missing_publication.png") + " 0\n200 answer OK\n";
    const PlayerRun run = RunPlayer({PathOf("absent.qrv")}, script, m_Directory.string());
    EXPECT_EQ(run.exitStatus, 1);
    ExpectShotMatchesGolden("missing_publication.png");
}

// The start-up password: the dialog with a typed word (shown masked), then the refusal's box.
TEST_F(DialogLookTest, ThePasswordDialogAndItsRefusal) {
    e2e::Publication publication;
    publication.properties.fullScreen = false;
    publication.properties.hasPasswords = true;
    publication.properties.askAtChapter = 0;
    // The word opens chapter (0,2,1), the default number of the chapter below. The script types
    // "lead", so the OK at 300 brings up the refusal.
    publication.properties.passwords = {{"gold", {{0, 2, 1}}}};
    publication.chapters = {{.pages = {e2e::ColouredPage(1, 0x00FFFFFF)}}};
    ASSERT_TRUE(publication.Write(PathOf("locked.qrv")));
    // The refusal is window 1 because the password dialog, window 0, is still open. The OK at 500
    // answers the refusal, the CANCEL at 600 the dialog.
    const std::string script = "100 type lead\n"
                               "200 shot " +
                               PathOf("password_dialog.png") +
                               " 0\n"
                               "300 answer OK\n"
                               "400 shot " +
                               PathOf("incorrect_password.png") +
                               " 1\n"
                               "500 answer OK\n"
                               "600 answer CANCEL\n";
    const PlayerRun run = RunPlayer({PathOf("locked.qrv")}, script, m_Directory.string());
    EXPECT_EQ(run.exitStatus, 0);
    ExpectShotMatchesGolden("password_dialog.png");
    ExpectShotMatchesGolden("incorrect_password.png");
}

} // namespace
