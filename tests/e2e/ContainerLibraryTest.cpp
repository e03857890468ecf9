// The container library beside the player: registered once when the publication asks for it, released at
// the end of the run, and never looked for otherwise.
#include "e2e/E2EPublication.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class ContainerLibraryTest : public e2e::PlayerTest {
protected:
    // A copy of the player in a directory of its own, with the test library beside it when asked.
    void PlacePlayer(bool withLibrary) {
        const fs::path directory = m_Directory / "program";
        fs::create_directories(directory);
        fs::copy_file(QRV_PLAYER_BINARY, directory / "qrvplayer", fs::copy_options::overwrite_existing);
        if (withLibrary)
            fs::copy_file(QRV_CONTAINER_TEST_LIBRARY, directory / "QRVOleContainer.so",
                          fs::copy_options::overwrite_existing);
        m_Program = (directory / "qrvplayer").string();
        m_Environment.push_back("QRV_TEST_CONTAINER_LOG=" + LogPath());
    }
    std::string LogPath() const { return (m_Directory / "container.log").string(); }
    std::string Log() const {
        std::ifstream in(LogPath());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void PlayOnePage(bool asksForLibrary) {
        e2e::Publication publication;
        publication.containerLibrary = asksForLibrary;
        publication.chapters = {{1, false, "One", {e2e::ColouredPage(1, 0x00C08040)}}};
        Play(publication, "500 shot " + ShotPath("page.png") + "\n600 end\n");
    }
};

TEST_F(ContainerLibraryTest, AskedForItIsRegisteredOnceAndReleasedAtTheEnd) {
    PlacePlayer(true);
    PlayOnePage(true);
    EXPECT_EQ(m_Run.exitStatus, 0);
    EXPECT_EQ(Log(), "registered\nunloaded\n");
    EXPECT_TRUE(fs::exists(ShotPath("page.png")));
}

TEST_F(ContainerLibraryTest, WithoutTheLibraryOrTheRequestTheRunIsNormal) {
    PlacePlayer(false);
    PlayOnePage(true);
    EXPECT_EQ(m_Run.exitStatus, 0);
    EXPECT_TRUE(fs::exists(ShotPath("page.png")));
    fs::remove(ShotPath("page.png"));
    PlacePlayer(true);
    PlayOnePage(false);
    EXPECT_EQ(m_Run.exitStatus, 0);
    EXPECT_TRUE(fs::exists(ShotPath("page.png")));
    EXPECT_EQ(Log(), "") << "a publication that does not ask never loads it";
}

} // namespace
