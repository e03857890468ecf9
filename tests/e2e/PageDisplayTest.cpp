// Pages as the user sees them: the player's window shows each page in its colour, and a timed page moves
// on to the next.
#include "e2e/PlayerProcess.h"
#include "platform/Surface.h"
#include "platform/backends/headless/PngWriter.h"
#include "qrvdemo/PublicationRootWriter.h"
#include "support/builder/PublicationBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// 0x00bbggrr of a shot's pixel.
uint32_t ShotPixel(const KSurface& shot, int x, int y) {
    // Three bytes a pixel, the first going to the top: bytes 00 00 FF give 0x000000FF, which is
    // red.
    const uint8_t* pixel = shot.Row(y) + x * 3;
    return pixel[0] << 16 | pixel[1] << 8 | pixel[2];
}

TEST(PageDisplayTest, TimedPagesShowTheirColoursInTheWindow) {
    const fs::path directory = fs::path(::testing::TempDir()) / "qrv_page_display";
    // Shots left by an earlier run must go, or a player that writes none would be judged by old
    // pictures.
    fs::remove_all(directory);
    fs::create_directories(directory);
    qrvbuild::PublicationBuilder builder;
    qrvdemo::PublicationRootFields fields;
    qrvdemo::DemoChapter chapter{1, {1, 2}, false, "Colours", 1000};
    chapter.pageColours = {0x000000FF, 0x0000FF00};
    chapter.pageWidth = 200;
    chapter.pageHeight = 100;
    fields.chapters = {chapter};
    qrvdemo::AddPublicationRoot(builder, fields);
    const std::string path = (directory / "colours.qrv").string();
    ASSERT_TRUE(builder.WriteFile(path));

    const std::string first = (directory / "first.png").string();
    const std::string second = (directory / "second.png").string();
    // The first page lasts 1000 ms, so the shots at 300 and 1500 fall on either side of the
    // change. The script has to end the run itself, since RunPlayer waits without a limit.
    const PlayerRun run =
        RunPlayer({path}, "300 shot " + first + "\n1500 shot " + second + "\n1600 end\n", directory.string());
    EXPECT_EQ(run.exitStatus, 0);

    KSurface shot;
    ASSERT_TRUE(ReadSurfacePng(first, shot));
    // The shot must be larger than the page of 200 x 100, so that the pixel at 2, 2 lies outside
    // it.
    ASSERT_GT(shot.width, 200);
    ASSERT_GT(shot.height, 100);
    EXPECT_EQ(ShotPixel(shot, 2, 2), 0x000000FFu) << "the first page's colour around it";
    // With the page centred, 25 above the middle is still within its upper 50 rows.
    EXPECT_EQ(ShotPixel(shot, shot.width / 2, shot.height / 2 - 25), 0x00FFFFFFu)
        << "the page itself, above its page-turning buttons";
    ASSERT_TRUE(ReadSurfacePng(second, shot));
    EXPECT_EQ(ShotPixel(shot, 2, 2), 0x0000FF00u) << "the second page after a second";
}

} // namespace
