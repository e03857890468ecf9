/*
 * Checks the disk file class on real files in the fixture's directory: nested opens, seeking,
 * size, and telling one file from another. Opens are counted, so the handle stays usable until as
 * many closes have been made. Positions are known only while the file is open.
 */
#include "BuiltFile.h"

#include <chrono>

using Win32FileTest = BuiltFileTest;

namespace {

// Byte i holds the value i, so the first byte of a read shows the offset it came from.
std::vector<uint8_t> Hundred() {
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i);
    }
    return bytes;
}

} // namespace

TEST_F(Win32FileTest, NestedOpensCountAndTheLastCloseCloses) {
    KXWin32File file(WriteBytes(Hundred()).c_str());
    EXPECT_EQ(file.Tell(), KXFile::kUnknown);
    ASSERT_TRUE(file.Open(KXFile::kRead));
    ASSERT_TRUE(file.Open(KXFile::kRead));
    file.Close();
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Tell(), 0u);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Tell(), KXFile::kUnknown);
    // One Close more than there were opens is allowed on a closed file.
    file.Close();
}

TEST_F(Win32FileTest, MissingFileDoesNotOpenAndDoesNotExist) {
    KXWin32File file((m_Dir / "absent.bin").c_str());
    EXPECT_FALSE(file.Open(KXFile::kRead));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Exists());
}

TEST_F(Win32FileTest, SeeksFromEveryOrigin) {
    KXWin32File file(WriteBytes(Hundred()).c_str());
    ASSERT_TRUE(file.Open(KXFile::kRead));
    uint8_t buffer[20] = {};
    uint32_t got = 0;
    ASSERT_TRUE(file.Seek(-10, KXFile::kFromEnd));
    // From position 90 only 10 of the 20 bytes exist; a short read still succeeds and reports the
    // smaller count.
    ASSERT_TRUE(file.Read(buffer, 20, got));
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(buffer[0], 90);
    ASSERT_TRUE(file.Seek(5, KXFile::kFromStart));
    ASSERT_TRUE(file.Seek(5, KXFile::kFromCurrent));
    EXPECT_EQ(file.Tell(), 10u);
    // A position before the start and an unknown origin are both refused.
    EXPECT_FALSE(file.Seek(-1, KXFile::kFromStart));
    EXPECT_FALSE(file.Seek(0, 3));
}

TEST_F(Win32FileTest, SizeAndTimeComeFromTheFileSystem) {
    KXWin32File file(WriteBytes(Hundred()).c_str());
    uint32_t size = 0, time = 0;
    ASSERT_TRUE(file.GetSizeAndTime(size, time));
    EXPECT_EQ(size, 100u);
    EXPECT_TRUE(file.Exists());
}

TEST_F(Win32FileTest, IsSameFileNoticesAReplacedFile) {
    const std::string path = WriteBytes(Hundred());
    KXWin32File before(path.c_str());
    KXWin32File same(path.c_str());
    EXPECT_TRUE(before.IsSameFile(same));
    // Path and size stay the same and only the time moves. The first object must therefore still
    // hold the time it saw earlier, or it would equal the new one.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(1));
    KXWin32File after(path.c_str());
    EXPECT_FALSE(before.IsSameFile(after));
    // The same bytes under another name do not count as the same file.
    KXWin32File other(WriteBytes(Hundred(), "other.qrv").c_str());
    EXPECT_FALSE(before.IsSameFile(other));
}
