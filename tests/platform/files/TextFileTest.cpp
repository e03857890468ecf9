/*
 * Writes and reads files through KTextFile and compares what it returns with the raw bytes on
 * disk. C: is mapped to the test's root, so drive paths and Path() reach the same files. Written
 * content is checked on disk only after the file object is closed or destroyed, except where the
 * delay itself is tested.
 */
#include "FilesFixture.h"

#include "platform/KTextFile.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

class TextFileTest : public FilesFixture {
protected:
    void SetUp() override {
        FilesFixture::SetUp();
        UseDrives("C=" + root);
    }
    std::string ReadWith(const char* relative, const char* mode) {
        auto file = KTextFile::Open(Path(relative).c_str(), mode);
        return file ? file->ReadAll() : "<failed>";
    }
};

TEST_F(TextFileTest, TextModeWritesCrlfAndReadsItBack) {
    auto file = KTextFile::Open("C:\\notes.txt", "wt");
    ASSERT_TRUE(file);
    // Each LF gains a CR even when one is already there, so \r\n is stored as \r\r\n; reading
    // takes back just one CR, which makes the round trip exact.
    EXPECT_TRUE(file->Write("one\ntwo\r\n\nend"));
    ASSERT_TRUE(file->Close());
    EXPECT_EQ(Get("notes.txt"), "one\r\ntwo\r\r\n\r\nend");
    EXPECT_EQ(ReadWith("notes.txt", "r"), "one\ntwo\r\n\nend");
    EXPECT_EQ(ReadWith("notes.txt", "rb"), "one\r\ntwo\r\r\n\r\nend");

    // A lone CR and the byte 0x1A are data, not line ends or the end of the file.
    Put("raw.bin", std::string("a\rb\x1A"
                               "c\r\n\r",
                               8));
    // The literal is split because c is a hex digit and would be read as part of \x1A. Of the 8
    // bytes stored only the CR LF pair shrinks, leaving 7.
    EXPECT_EQ(ReadWith("raw.bin", "rt"), std::string("a\rb\x1A"
                                                     "c\n\r",
                                                     7));
}

TEST_F(TextFileTest, CrlfSplitAcrossReadsIsStillOneLineEnd) {
    // This length puts the CR at offset 65535 and the LF at 65536, on either side of a 64 KiB
    // boundary. The final CR has no byte after it and must still come out.
    std::string content(65535, 'x');
    content += "\r\n";
    content += std::string(70000, 'y') + "\r";
    Put("big.txt", content);
    const std::string text = ReadWith("big.txt", "r");
    ASSERT_EQ(text.size(), 65535u + 1 + 70000 + 1);
    EXPECT_EQ(text[65535], '\n');
    EXPECT_EQ(text.back(), '\r');

    auto file = KTextFile::Open(Path("big.txt").c_str(), "r");
    char small[3];
    size_t total = 0;
    for (size_t got; (got = file->Read(small, sizeof small)) > 0;) {
        total += got;
    }
    EXPECT_EQ(total, text.size());
}

TEST_F(TextFileTest, AppendAndReplace) {
    Put("log.txt", "first\r\n");
    {
        auto file = KTextFile::Open("C:\\LOG.TXT", "a+t");
        ASSERT_TRUE(file);
        EXPECT_TRUE(file->Write("second\n"));
        EXPECT_EQ(file->ReadAll(), "first\nsecond\n"); // "a+" reads from the start
    }
    EXPECT_EQ(Get("log.txt"), "first\r\nsecond\r\n");
    {
        auto file = KTextFile::Open("C:\\new.txt", "a");
        ASSERT_TRUE(file);
        file->Write("made\n");
    }
    EXPECT_EQ(Get("new.txt"), "made\r\n");

    // "w" keeps the old content until the new one is complete.
    auto file = KTextFile::Open("C:\\log.txt", "w");
    ASSERT_TRUE(file);
    file->Write("replaced\n");
    EXPECT_EQ(Get("log.txt"), "first\r\nsecond\r\n");
    // Destroying the file object puts the new content in place; until then the name still gives
    // the old text.
    file.reset();
    EXPECT_EQ(Get("log.txt"), "replaced\r\n");
}

TEST_F(TextFileTest, OpenFailures) {
    EXPECT_FALSE(KTextFile::Open("C:\\missing.txt", "r"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(KTextFile::Open("C:\\nodir\\x.txt", "w"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(KTextFile::Open("C:\\", "r"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    for (const char* mode : std::initializer_list<const char*>{"", "x", "r+", "w+", "rq", nullptr}) {
        EXPECT_FALSE(KTextFile::Open("C:\\any.txt", mode)) << (mode ? mode : "null");
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    Put("ro.txt", "r");
    auto reader = KTextFile::Open("C:\\ro.txt", "r");
    EXPECT_FALSE(reader->Write("x"));
    auto writer = KTextFile::Open("C:\\wo.txt", "a");
    char byte;
    EXPECT_EQ(writer->Read(&byte, 1), 0u);
}

TEST_F(TextFileTest, FifosAndLinksAtTheNameAreRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo(Path("pipe.txt").c_str(), 0600), 0);
    Put("secret.txt", "secret");
    std::filesystem::create_directories(Path("own"));
    ASSERT_EQ(symlink(Path("secret.txt").c_str(), Path("own/out.txt").c_str()), 0);
    for (const char* mode : {"r", "a", "a+"}) {
        SCOPED_TRACE(mode);
        // Opening a FIFO normally waits for the other end, so a plain blocking open could hang the
        // test here.
        EXPECT_FALSE(KTextFile::Open("C:\\pipe.txt", mode));
        // The link is tried only with appending modes, so the r pass uses a instead.
        EXPECT_FALSE(KTextFile::Open(Path("own/out.txt").c_str(), mode[0] == 'r' ? "a" : mode));
    }
    EXPECT_EQ(Get("secret.txt"), "secret");
}

TEST_F(TextFileTest, NoLinkIsFollowedInASharedDirectory) {
    std::filesystem::create_directories(Path("shared"));
    // Mode 01777 is writable by everyone with the sticky bit, like /tmp; chmod sets it regardless
    // of the umask.
    ASSERT_EQ(chmod(Path("shared").c_str(), 01777), 0);
    Put("secret.txt", "secret");
    ASSERT_EQ(symlink(Path("secret.txt").c_str(), Path("shared/out.txt").c_str()), 0);

    EXPECT_FALSE(KTextFile::Open(Path("shared/out.txt").c_str(), "a"));
    // Unlike a, w replaces the name itself: the link gives way to a new file and its target keeps
    // its text.
    auto file = KTextFile::Open(Path("shared/out.txt").c_str(), "w");
    ASSERT_TRUE(file);
    file->Write("mine\n");
    ASSERT_TRUE(file->Close());
    EXPECT_EQ(Get("secret.txt"), "secret");
    EXPECT_EQ(Get("shared/out.txt"), "mine\r\n");
}

} // namespace
