// The publication's default cursor from a .cur file: beside the publication, on the CD-ROM drive of
// QRV_DRIVES, or missing (the cursor stays as it was).
#include "e2e/E2EPublication.h"
#include "qrvdemo/DemoCursor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kGreen = 0x0000FF00;
// The pointer moves over the middle of the screen, where the window lies.
constexpr const char* kMoveScript = "300 move 512 384\n320 move 520 384\n600 end\n";

class CursorTest : public e2e::PlayerTest {
protected:
    void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The lines of a file cursor logged before the run ends (the views may take it before the pointer
    // moves, when a timed object makes them update at once).
    std::vector<std::string> PlayWithCursor(const qrvbuild::ResourceIdentifierFields& cursor) {
        e2e::Publication publication;
        publication.properties.defaultCursor = cursor;
        publication.chapters = {{1, false, "One", {e2e::ColouredPage(1, kGreen)}}};
        Play(publication, kMoveScript);
        EXPECT_EQ(m_Run.exitStatus, 0);
        std::vector<std::string> lines;
        const std::vector<std::string> all = e2e::LinesOf(m_Run, "cursor");
        const std::vector<long> times = e2e::TimesOf(m_Run, "cursor");
        for (size_t i = 0; i < all.size(); ++i)
            if (times[i] < 600 && all[i].find("\"frame\"") != std::string::npos)
                lines.push_back(all[i]);
        return lines;
    }
};

TEST_F(CursorTest, FileBesideThePublicationIsShown) {
    WriteBytes(m_Directory / "pointer.cur", qrvdemo::DemoCursorFile());
    const std::vector<std::string> lines = PlayWithCursor({"pointer.cur", 1, 1});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"frame\":0,\"width\":32,\"height\":32"), std::string::npos) << lines[0];
}

TEST_F(CursorTest, FileOnTheCdRomIsShown) {
    const std::filesystem::path disc = m_Directory / "disc";
    WriteBytes(disc / "cursors" / "pointer.cur", qrvdemo::DemoCursorFile());
    m_Environment = {"QRV_DRIVES=E=" + disc.string() + ":cdrom"};
    const std::vector<std::string> lines = PlayWithCursor({"\\CURSORS\\pointer.cur", 2, 1});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"frame\":0"), std::string::npos) << lines[0];
}

TEST_F(CursorTest, WithoutCdRomOrFileTheCursorStaysAsItWas) {
    EXPECT_TRUE(PlayWithCursor({"absent.cur", 1, 1}).empty());
    EXPECT_TRUE(PlayWithCursor({"\\pointer.cur", 2, 1}).empty());
}

} // namespace
