/*
 * Checks how a location code and a path become the name of a file, and what happens when they
 * cannot. The file manager joins paths to a base directory or to the CD-ROM root, and the fixture
 * supplies that drive through an environment variable which has to be reloaded after each change.
 * The remaining tests cover when two identifiers mean the same resource and how a name's ending
 * gives its kind.
 */
#include "resources/ResourceTestApp.h"

#include "platform/WinBase.h"
#include "qrvfile/KXFile.h"
#include "resources/QRVExternalResourceIdentifier.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string Resolved(QRVFileManager& manager, int16_t location, const char* path, bool* ok = nullptr) {
    // The text put in beforehand shows whether a failed call left the output alone or emptied it.
    KXString out("unchanged");
    const bool resolved = manager.ResolvePath(QRVExternalResourceIdentifier(location, path, 1), out);
    if (ok)
        *ok = resolved;
    return out.GetBuffer() ? out.GetBuffer() : "";
}

// A CD-ROM drive E: (mapped to a temporary directory) for the life of the fixture.
class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_disc = std::filesystem::temp_directory_path() / "qrv_disc";
        std::filesystem::create_directories(m_disc);
    }
    void TearDown() override {
        // The variable belongs to the whole process. Without removing it and reloading, the next
        // test would still find this test's drives.
        unsetenv("QRV_DRIVES");
        ReloadPathEnvironment();
        std::filesystem::remove_all(m_disc);
    }
    void MapDrives(const std::string& value) {
        setenv("QRV_DRIVES", value.c_str(), 1);
        ReloadPathEnvironment();
    }
    std::filesystem::path m_disc;
};

TEST_F(FileManagerTest, ResolvesEachLocationCode) {
    MapDrives("C=/srv/c;E=" + m_disc.string() + ":cdrom");
    QRVPlayerFileManager manager;
    // The root has no backslash at its end, so the manager has to supply one when the path does
    // not begin with one. Both spellings of the sound file below give E:\snd\x.wav.
    EXPECT_STREQ(manager.GetCdRomRoot().GetBuffer(), "E:");
    manager.SetBaseDirectory("C:\\pub\\");

    struct Case {
        int16_t location;
        const char* path;
        bool ok;
        const char* expected;
    };
    // Location -1 returns the path as it is, 1 puts the base directory in front without folding
    // "..", and 2 uses the CD-ROM. Codes 0 and 3 are refused and leave the output untouched.
    const Case cases[] = {
        {-1, "..\\x\\a.bmp", true, "..\\x\\a.bmp"},
        {1, "media\\a.bmp", true, "C:\\pub\\media\\a.bmp"},
        {1, "..\\other\\b.wav", true, "C:\\pub\\..\\other\\b.wav"},
        {2, "\\snd\\x.wav", true, "E:\\snd\\x.wav"},
        {2, "snd\\x.wav", true, "E:\\snd\\x.wav"},
        {3, "a.bmp", false, "unchanged"},
        {0, "a.bmp", false, "unchanged"},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(Resolved(manager, c.location, c.path, &ok), c.expected) << c.location << " " << c.path;
        EXPECT_EQ(ok, c.ok) << c.location << " " << c.path;
    }
}

TEST_F(FileManagerTest, WithoutCdRomLocationTwoFindsNothing) {
    MapDrives("C=/srv/c");
    QRVPlayerFileManager manager;
    EXPECT_EQ(manager.GetCdRomRoot().GetLength(), 0);
    bool ok = true;
    EXPECT_EQ(Resolved(manager, 2, "\\snd\\x.wav", &ok), "unchanged");
    EXPECT_FALSE(ok);
    // An unresolved path gives a null file.
    EXPECT_EQ(manager.OpenFile(QRVExternalResourceIdentifier(2, "x.wav", 5)), nullptr);
}

// No a.bmp is ever written here: a file object says only that the path was resolved, not that the
// file exists. The caller owns the object.
TEST_F(FileManagerTest, OpenFileMakesAnUnopenedFileForResolvedPaths) {
    QRVPlayerFileManager manager;
    manager.SetBaseDirectory((m_disc.string() + "/").c_str());
    std::unique_ptr<KXFile> file(manager.OpenFile(QRVExternalResourceIdentifier(1, "a.bmp", 2)));
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->IsOpen());
    EXPECT_EQ(std::string(file->GetPath().GetBuffer()), m_disc.string() + "/a.bmp");
    EXPECT_EQ(manager.OpenFile(QRVExternalResourceIdentifier(3, "a.bmp", 2)), nullptr);
}

TEST(ExternalResourceIdentifier, SameResourceNeedsEqualPathsLocationsAndKinds) {
    const QRVExternalResourceIdentifier a(1, "a.bmp", 2);
    EXPECT_TRUE(a.IsSameResource(QRVExternalResourceIdentifier(1, "a.bmp", 2)));
    // Paths are compared with their case, although Windows would open the same file for both.
    EXPECT_FALSE(a.IsSameResource(QRVExternalResourceIdentifier(1, "A.BMP", 2)));
    EXPECT_FALSE(a.IsSameResource(QRVExternalResourceIdentifier(2, "a.bmp", 2)));
    EXPECT_FALSE(a.IsSameResource(QRVExternalResourceIdentifier(1, "a.bmp", 12)));
}

// Only the last three characters count, in either case and without needing a dot: "xbmp" is kind
// 2, while "x.jpeg" ends in "peg" and falls to kind 1. Names shorter than three characters are
// kind 1 too.
TEST(ResourceKinds, FromTheLastThreeCharacters) {
    struct Case {
        const char* name;
        int32_t kind;
    };
    const Case cases[] = {
        {"SOUND.WAV", 5}, {"ab", 1},        {"x.jpeg", 1},    {"x.jpg", 2},    {"pic.Bmp", 2},
        {"a.gif", 2},     {"v.avi", 6},     {"anim.fli", 7},  {"anim.FLC", 7}, {"song.rmi", 8},
        {"read.txt", 9},  {"clip.mov", 10}, {"draw.cdr", 14}, {"doc.rtf", 15}, {"m.wmf", 3},
        {"m.emf", 4},     {"abc", 1},       {"xbmp", 2},      {"", 1},         {"photo.pcd", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resourceKindFromExtension(c.name), c.kind) << c.name;
}

} // namespace
