/*
 * Maps Windows paths to host paths through a drive map and compares them with a small mixed-case
 * tree on disk. A test places files and sets the drives first, then calls Mapped or MapToHostPath.
 * The drive map, current directory and environment are shared state, so changing one decides what
 * later mappings in the same test return. Path failures show in GetLastError, map failures in
 * DriveMapError.
 */
#include "FilesFixture.h"

#include <sys/stat.h>

namespace {

class PathMapTest : public FilesFixture {
protected:
    void SetUp() override {
        FilesFixture::SetUp();
        Put("cd/Media/Intro.AVI", "v");
        Put("c/Pub/Show.qrv", "p");
        // The two names differ only in case, so the tests need a case-sensitive file system; they
        // tell an exact match from a folded one.
        std::filesystem::create_directories(Path("c/Dup"));
        std::filesystem::create_directories(Path("c/dup"));
        // C ends in a slash and D does not, yet both must join with a single separator. The :cdrom
        // suffix sets D's drive type.
        UseDrives("D=" + Path("cd") + ":cdrom;C=" + Path("c") + "/");
    }
};

TEST_F(PathMapTest, MapsDrivesSeparatorsCaseAndDotDot) {
    const struct {
        const char* windows;
        const char* host; // below the test's root
    } cases[] = {
        {"D:\\media\\intro.avi", "cd/Media/Intro.AVI"},
        {"d:/MEDIA/INTRO.avi", "cd/Media/Intro.AVI"},
        {"D:\\Media\\\\.\\Intro.AVI", "cd/Media/Intro.AVI"},
        {"D:\\media\\..\\..\\..\\etc\\passwd", "cd/etc/passwd"}, // ".." stops at the drive's root
        {"D:\\..\\Media", "cd/Media"},
        {"D:", "cd"},
        {"D:\\", "cd"},
        {"D:\\Media\\missing\\new.txt", "cd/Media/missing/new.txt"}, // missing parts kept as written
        {"D:\\MEDIA\\New.TXT", "cd/Media/New.TXT"},
        {"C:\\pub\\.\\show.QRV", "c/Pub/Show.qrv"},
        {"C:\\dup", "c/dup"}, // the exact name first
        {"C:\\DUP", "c/Dup"}, // else the first match in byte order
        {"C:\\dUp", "c/Dup"},
        {"E:\\x.txt", "xdg/qrvplayer/drive_e/x.txt"}, // an unmapped drive is private, never "/"
        {"e:\\..\\..\\x.txt", "xdg/qrvplayer/drive_e/x.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Mapped(c.windows), Path(c.host)) << c.windows;
    }
    // Runs after the E: cases have been mapped. Masking with 0777 drops the file type bits,
    // leaving the permissions: owner access only.
    struct stat st {};
    ASSERT_EQ(stat(Path("xdg/qrvplayer/drive_e").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(PathMapTest, RelativePathsFollowTheProcessCurrentDirectory) {
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\PUB\\"));
    char buffer[MAX_PATH];
    // The count leaves out the terminator. The trailing backslash is gone, while the caller's
    // capitals stay although the directory on disk is Pub.
    EXPECT_EQ(GetCurrentDirectoryA(MAX_PATH, buffer), 6u);
    EXPECT_STREQ(buffer, "C:\\PUB");
    EXPECT_EQ(GetCurrentDirectoryA(3, buffer), 7u); // too small: the size needed

    const struct {
        const char* windows;
        const char* host;
    } cases[] = {
        {"show.qrv", "c/Pub/Show.qrv"},
        {".\\SHOW.QRV", "c/Pub/Show.qrv"},
        {"..\\dup", "c/dup"},
        {"..\\..\\..\\Dup", "c/Dup"},
        {"\\Dup", "c/Dup"},               // the root of the current drive
        {"C:show.qrv", "c/Pub/Show.qrv"}, // the current directory of its drive
        {"D:media", "cd/Media"},          // another drive: its root
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Mapped(c.windows), Path(c.host)) << c.windows;
    }
    // The process's own working directory is never changed.
    EXPECT_NE(std::filesystem::current_path().string(), Path("c/Pub"));

    // Neither failed call may move the current directory, which is why it is read back below.
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\pub\\show.qrv"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\nowhere"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    GetCurrentDirectoryA(MAX_PATH, buffer);
    EXPECT_STREQ(buffer, "C:\\PUB");
}

TEST_F(PathMapTest, PosixPathsPassThroughAndUncIsRefused) {
    EXPECT_EQ(Mapped(Path("c/Pub/Show.qrv")), Path("c/Pub/Show.qrv"));
    // A base directory from the command line joined with a stored Windows path.
    EXPECT_EQ(Mapped(Path("c/pub\\media\\..\\show.qrv")), Path("c/Pub/Show.qrv"));
    ASSERT_TRUE(SetCurrentDirectoryA(Path("c/Pub").c_str()));
    EXPECT_EQ(Mapped("Show.qrv"), Path("c/Pub/Show.qrv"));
    // The current directory is now a host path without a drive, so a leading backslash means the
    // host's own root.
    EXPECT_EQ(Mapped("\\etc"), "/etc");

    // A marker to show that each of the four failures below leaves the output string alone.
    std::string host = "unchanged";
    EXPECT_FALSE(MapToHostPath("\\\\server\\share\\file", host));
    EXPECT_EQ(GetLastError(), ERROR_BAD_NETPATH);
    EXPECT_FALSE(MapToHostPath("\\/server/share", host));
    EXPECT_FALSE(MapToHostPath("", host));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(MapToHostPath(("D:\\" + std::string(300, 'x')).c_str(), host));
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(host, "unchanged");
}

TEST_F(PathMapTest, Windows1252NamesMeetUtf8Files) {
    Put("c/caf\xC3\xA9.txt", "x");
    EXPECT_EQ(Mapped("C:\\caf\xE9.txt"), Path("c/caf\xC3\xA9.txt"));
    EXPECT_EQ(Mapped("C:\\na\xEFve.txt"), Path("c/na\xC3\xAFve.txt")); // created as UTF-8
}

// A disc mounted without a character-set option shows its Windows-1252 names as raw bytes.
TEST_F(PathMapTest, RawNamesThatAreNotUtf8AreFoundAsTheyAre) {
    Put("c/Caf\xE9/Men\xFC.qrv", "x");
    EXPECT_EQ(Mapped("C:\\Caf\xE9\\Men\xFC.qrv"), Path("c/Caf\xE9/Men\xFC.qrv"));
    // ASCII letters match whatever their case, while the bytes E9 and FC are the same on both
    // sides; a host-style path gets this search too.
    EXPECT_EQ(Mapped(Path("c/CAF\xE9/men\xFC.QRV").c_str()), Path("c/Caf\xE9/Men\xFC.qrv"));
}

TEST_F(PathMapTest, DriveTypesComeFromTheMap) {
    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3));
    EXPECT_EQ(GetDriveTypeA("D:"), DRIVE_CDROM);
    EXPECT_EQ(GetDriveTypeA("d:\\"), DRIVE_CDROM);
    EXPECT_EQ(GetDriveTypeA("C:\\"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeA("E:"), DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(GetDriveTypeA("CD"), DRIVE_NO_ROOT_DIR);
    ASSERT_TRUE(SetCurrentDirectoryA("D:\\Media"));
    // Null asks about the current directory's drive, so D: must be made current first.
    EXPECT_EQ(GetDriveTypeA(nullptr), DRIVE_CDROM);
    EXPECT_EQ(DriveMapError(), "");
}

TEST_F(PathMapTest, MalformedMapIsNamedAndIgnoredWhole) {
    // Some values hold a good entry beside a bad one: in D=/ok;C the first would map alone, but
    // the drive mask must still be 0.
    const char* bad[] = {"D=relative/dir", "Q", "1=/x", "D=/x;D=/y", "D=/ok;C", "DD=/x", "D=:cdrom"};
    for (const char* value : bad) {
        UseDrives(value);
        EXPECT_NE(DriveMapError().find("QRV_DRIVES"), std::string::npos) << value;
        EXPECT_NE(DriveMapError().find(value), std::string::npos) << value;
        EXPECT_EQ(DriveMapError().find('\n'), std::string::npos) << value;
        EXPECT_EQ(GetLogicalDrives(), 0u) << value;
    }
    // Empty entries between semicolons are skipped, and a lower-case letter sets the same bit as
    // its capital.
    UseDrives(";D=/media/cdrom:cdrom;;c=/srv/c/;");
    EXPECT_EQ(DriveMapError(), "");
    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3));
    EXPECT_EQ(Mapped("c:\\a"), "/srv/c/a");
}

TEST_F(PathMapTest, PrivateDrivesFallBackToHome) {
    unsetenv("XDG_DATA_HOME");
    // The pointer from getenv may not survive setenv, so the text is copied; the pointer later
    // serves only to tell unset from empty.
    const char* oldHome = getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", Path("home").c_str(), 1);
    ReloadPathEnvironment();
    EXPECT_EQ(Mapped("F:\\a.txt"), Path("home/.local/share/qrvplayer/drive_f/a.txt"));
    setenv("XDG_DATA_HOME", "relative", 1); // not absolute: ignored
    ReloadPathEnvironment();
    EXPECT_EQ(Mapped("F:\\a.txt"), Path("home/.local/share/qrvplayer/drive_f/a.txt"));
    if (oldHome) {
        setenv("HOME", savedHome.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}

} // namespace
