/*
 * Checks how paths are taken apart and put together by _splitpath and _makepath. Directories keep
 * their closing separator and extensions their dot, so the parts of each table row can be joined
 * again without loss. Both slash directions count as separators.
 */
#include "platform/WinCrt.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct SplitCase {
    const char* path;
    const char* drive;
    const char* dir;
    const char* fname;
    const char* ext;
};

// The last separator ends the directory, and the last dot after it starts the extension. That is
// why "archive.tar.gz" splits at ".gz" and ".profile" is all extension with an empty name.
TEST(SplitPathTest, SplitsAsTheWindowsRuntime) {
    const SplitCase cases[] = {
        {"C:\\pub\\media\\a.bmp", "C:", "\\pub\\media\\", "a", ".bmp"},
        {"C:/pub/show.qrv", "C:", "/pub/", "show", ".qrv"},
        {"d:file.txt", "d:", "", "file", ".txt"},
        {"\\dir.v2\\name", "", "\\dir.v2\\", "name", ""}, // the dot lies in the directory
        {"archive.tar.gz", "", "", "archive.tar", ".gz"},
        {".profile", "", "", "", ".profile"},
        {"dir\\", "", "dir\\", "", ""},
        {"/home/u/pub/tour.qrv", "", "/home/u/pub/", "tour", ".qrv"},
        {"mixed/sep\\x.y", "", "mixed/sep\\", "x", ".y"},
        {"", "", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(fname, c.fname) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;

        // Joining the parts gives the path back.
        char joined[_MAX_PATH];
        _makepath(joined, drive, dir, fname, ext);
        EXPECT_STREQ(joined, c.path);
    }
}

TEST(SplitPathTest, NullOutputsAndLongPartsAreSafe) {
    char fname[_MAX_FNAME];
    _splitpath("C:\\a\\b.c", nullptr, nullptr, fname, nullptr);
    EXPECT_STREQ(fname, "b");

    // The 400-letter name is cut to _MAX_FNAME - 1, leaving room for the terminator.
    const std::string longName(400, 'n');
    char dir[_MAX_DIR];
    _splitpath((longName + ".ext").c_str(), nullptr, dir, fname, nullptr);
    EXPECT_EQ(std::string(fname), std::string(_MAX_FNAME - 1, 'n'));
    EXPECT_STREQ(dir, "");
}

// A missing colon, closing separator or dot is added, an existing one is not doubled, and null or
// empty parts add nothing.
TEST(MakePathTest, AddsSeparatorsColonAndDot) {
    char path[_MAX_PATH];
    _makepath(path, "E", "snd", "x", "wav");
    EXPECT_STREQ(path, "E:snd\\x.wav");
    _makepath(path, "C:", "\\p\\", "SHOW", ".qrv");
    EXPECT_STREQ(path, "C:\\p\\SHOW.qrv");
    _makepath(path, nullptr, "/home/u/", "a", nullptr);
    EXPECT_STREQ(path, "/home/u/a");
    _makepath(path, "", "", "", "");
    EXPECT_STREQ(path, "");

    // The directory alone overfills the buffer, so the result stops at _MAX_PATH - 1 characters
    // and stays terminated.
    const std::string longDir(300, 'd');
    _makepath(path, "C:", longDir.c_str(), "f", "e");
    EXPECT_EQ(std::string(path).size(), size_t(_MAX_PATH - 1));
}

} // namespace
