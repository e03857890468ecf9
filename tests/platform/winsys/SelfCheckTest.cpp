/*
 * Runs the self-check program as a separate process and judges it by its exit status, error
 * output, log and screenshots. The fixture gives a test an empty directory of its own;
 * RunSelfCheck writes the script there, starts the program through the shell, waits for it and
 * reads the log. The other output files have to be read before TearDown deletes the directory.
 */
#include "platform/backends/headless/PngWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// status is the raw result of std::system: 0 means success, and other values need WIFEXITED and
// WEXITSTATUS to be decoded.
struct KRun {
    int status = -1;
    std::string log;
};

KRun RunSelfCheck(const fs::path& dir, const std::string& script, const std::string& extraEnv = "") {
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // the program starts.
    std::ofstream(dir / "script.txt") << script;
    // QRV_SCREEN is removed from the inherited environment so that the default screen applies.
    // extraEnv comes after that and can set it again; it goes to the shell unquoted, so it has to
    // be plain NAME=value words.
    const std::string command =
        "cd '" + dir.string() + "' && env -u QRV_SCREEN QRV_BACKEND=headless QRV_SCRIPT=script.txt" +
        " QRV_LOG=log.jsonl " + extraEnv + " '" + QRV_SELFCHECK_PATH + "' >out.txt 2>err.txt";
    KRun run;
    run.status = std::system(command.c_str());
    // If the program wrote no log, the stream fails to open and the log stays an empty string.
    std::ifstream in(dir / "log.jsonl");
    std::stringstream text;
    text << in.rdbuf();
    run.log = text.str();
    return run;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SelfCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's files.
        dir = fs::temp_directory_path() / ("winsys_selfcheck_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(SelfCheckTest, HeadlessRunPaintsShootsAndEndsOnTheScript) {
    KRun run = RunSelfCheck(dir, "# shot of the window, then of the screen, then the end\n"
                                 "500 shot window.png\n"
                                 "500 shot screen.png screen\n"
                                 "1500 end\n");
    ASSERT_EQ(run.status, 0) << ReadFile(dir / "err.txt");
    KSurface window;
    ASSERT_TRUE(ReadSurfacePng((dir / "window.png").string(), window));
    ASSERT_EQ(window.width, 320);
    ASSERT_EQ(window.height, 240);
    // A pixel takes three bytes, so this is the one at (100, 100).
    const uint8_t* background = window.Row(100) + 100 * 3;
    EXPECT_EQ(background[0], 0xC0); // blue, green, red
    EXPECT_EQ(background[1], 0x80);
    EXPECT_EQ(background[2], 0x20);
    const uint8_t* marker = window.Row(15) + 15 * 3;
    EXPECT_EQ(marker[0], 0x00);
    EXPECT_EQ(marker[2], 0xFF);
    KSurface screen;
    ASSERT_TRUE(ReadSurfacePng((dir / "screen.png").string(), screen));
    EXPECT_EQ(screen.width, 1024);
    EXPECT_EQ(screen.height, 768);
    // The client area starts inside the fixed frame (3) and under the caption (19).
    const uint8_t* onScreen = screen.Row(30 + 22 + 15) + (40 + 3 + 15) * 3;
    EXPECT_EQ(onScreen[2], 0xFF);
    EXPECT_NE(run.log.find("\"ev\":\"window_create\",\"hwnd\""), std::string::npos) << run.log;
    // The rectangle is left, top, right, bottom. Its width 326 is the 320 client pixels plus a
    // frame of 3 on both sides; its height 265 is 240 plus 19 for the caption and 3 + 3 for the
    // frame.
    EXPECT_NE(
        run.log.find("\"class\":\"QRVSelfCheck\",\"title\":\"winsys self-check\",\"rect\":[40,30,366,295]"),
        std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("{\"t\":500,\"ev\":\"shot\",\"file\":\"window.png\",\"window\":\"0\""),
              std::string::npos);
    EXPECT_NE(run.log.find("{\"t\":1500,\"ev\":\"script_end\""), std::string::npos);
    EXPECT_NE(run.log.find("\"ev\":\"end\",\"reason\":\"script\"}"), std::string::npos) << run.log;
}

TEST_F(SelfCheckTest, MalformedSettingsStopBeforeAnythingRuns) {
    struct Case {
        std::string script;
        std::string env;
        std::string message;
    };
    const Case cases[] = {
        {"10 end\n5 end\n", "", "qrvplayer: QRV_SCRIPT line 2: TIME goes backwards: 5 end\n"},
        {"10 end\n", "QRV_SCREEN=640x480x32",
         "qrvplayer: QRV_SCREEN: malformed value \"640x480x32\" (WIDTHxHEIGHTxBITS, BITS 8, 16 or 24)\n"},
    };
    for (const Case& c : cases) {
        KRun run = RunSelfCheck(dir, c.script, c.env);
        // The program has to end by itself and not by a signal; only then does WEXITSTATUS mean
        // anything.
        EXPECT_TRUE(WIFEXITED(run.status));
        EXPECT_EQ(WEXITSTATUS(run.status), 2);
        EXPECT_EQ(ReadFile(dir / "err.txt"), c.message);
        // Holds for an empty log as well, so it does not matter whether logging had begun.
        EXPECT_EQ(run.log.find("window_create"), std::string::npos);
    }
}

} // namespace
