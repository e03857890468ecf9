// Printing on the SDL backend with no printer named and no CUPS server to ask: the page goes to a PDF file
// in the user's data folder, on Letter paper where LC_PAPER names a Letter country. Needs a display (run
// under Xvfb).
#include "e2e/E2EPublication.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class PrintSdlTest : public e2e::PlayerTest {};

TEST_F(PrintSdlTest, WithoutACupsServerThePageGoesToAPdfInTheDataFolder) {
    e2e::Publication publication;
    publication.properties.fullScreen = false;
    publication.chapters = {
        {1,
         false,
         "Print",
         {e2e::ColouredPage(1, 0x00FF0000, {{{e2e::Print({0, 4, 1}, 0, 300), e2e::Exit(1000)}, {}}})}}};
    const std::string data = (m_Directory / "data").string();
    std::filesystem::remove_all(data);
    m_Environment = {"QRV_BACKEND=sdl", "SDL_AUDIODRIVER=dummy", "XDG_DATA_HOME=" + data,
                     // A server that is not there: CUPS answers no destinations at once.
                     "CUPS_SERVER=" + (m_Directory / "no-cups.sock").string(), "LC_PAPER=en_US.UTF-8"};
    Play(publication, "");
    ASSERT_EQ(m_Run.exitStatus, 0) << m_Run.standardError;
    const std::vector<std::string> starts = e2e::LinesOf(m_Run, "print_start");
    ASSERT_EQ(starts.size(), 1u) << m_Run.standardError;
    EXPECT_NE(starts[0].find("\"printer\":\"pdf:" + data + "/qrvplayer/printed\""), std::string::npos)
        << starts[0];
    const std::string file = data + "/qrvplayer/printed/Quorvane page 1.pdf";
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::stringstream pdf;
    pdf << in.rdbuf();
    // Letter at 300 dpi, 2550 x 3300 pixels: 8.5 x 11 inches, 612 x 792 points.
    EXPECT_NE(pdf.str().find("/MediaBox [ 0 0 612 792 ]"), std::string::npos);
}

} // namespace
