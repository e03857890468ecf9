/*
 * Checks the Windows file calls against a real directory tree on the host. Each test reaches files
 * through drive paths or host paths, then looks at the same files directly with Put, Get and
 * std::filesystem, so both views must agree. Drive paths are often spelt in another case than the
 * names on disk, which makes lookup without regard to case part of nearly every step. Last-error
 * values are checked straight after the call they belong to, since a later call may replace them.
 */
#include "FilesFixture.h"

#include "platform/WinBase.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileHandleTest : public FilesFixture {
protected:
    void SetUp() override {
        FilesFixture::SetUp();
        // The capital D matters: the tests also ask for "dir" and "DIR" and must reach this
        // directory.
        std::filesystem::create_directories(Path("c/Dir"));
        UseDrives("C=" + Path("c"));
    }
    static HANDLE Open(const char* path, DWORD access, DWORD disposition) {
        return CreateFileA(path, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    }
    // Seeks from the start and cuts the text to the number of bytes read, so a short read shows up
    // as a shorter string.
    static std::string ReadAt(HANDLE file, LONG position, DWORD count) {
        SetFilePointer(file, position, nullptr, FILE_BEGIN);
        std::string text(count, '\0');
        DWORD got = 0;
        EXPECT_TRUE(ReadFile(file, text.data(), count, &got, nullptr));
        text.resize(got);
        return text;
    }
};

TEST_F(FileHandleTest, WritesReadsSeeksAndSizes) {
    // The existing directory is found in any case, while the new file keeps the spelling given
    // here.
    HANDLE file = Open("C:\\dir\\Data.bin", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "hello world", 11, &written, nullptr));
    EXPECT_EQ(written, 11u);
    // Read through the host while the handle is still open: the bytes must not wait for
    // CloseHandle.
    EXPECT_EQ(Get("c/Dir/Data.bin"), "hello world");

    // Starts non-zero to prove that the call writes the high half even when it is 0.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 11u);
    EXPECT_EQ(high, 0u);
    // 11 bytes minus 5 gives position 6, where "world" begins.
    EXPECT_EQ(SetFilePointer(file, -5, nullptr, FILE_END), 6u);
    EXPECT_EQ(ReadAt(file, 6, 100), "world"); // a read past the end gives what there is
    // Starts at 1 so that the 0 below must come from the call.
    DWORD got = 1;
    char byte;
    EXPECT_TRUE(ReadFile(file, &byte, 1, &got, nullptr));
    EXPECT_EQ(got, 0u); // the end of the file is success with nothing read
    SetFilePointer(file, 2, nullptr, FILE_BEGIN);
    EXPECT_EQ(SetFilePointer(file, 3, nullptr, FILE_CURRENT), 5u);

    // 11 - 20 lies before the start of the file.
    EXPECT_EQ(SetFilePointer(file, -20, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 5u); // a failed seek moves nothing

    LONG moveHigh = 1; // 4 GiB + 16: only the 64-bit form reaches it
    EXPECT_EQ(SetFilePointer(file, 16, &moveHigh, FILE_BEGIN), 16u);
    EXPECT_EQ(moveHigh, 1);
    // With a 64-bit position the low half alone may equal INVALID_SET_FILE_POINTER, so callers
    // tell success by the last error, which must be cleared.
    EXPECT_EQ(GetLastError(), NO_ERROR);
    // Adding 0x7FFFFFFF to 4 GiB + 16 gives a position that does not fit in 32 bits, and with no
    // place for the high half the seek is refused.
    EXPECT_EQ(SetFilePointer(file, 0x7FFFFFFF, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FileHandleTest, CreationDispositions) {
    Put("c/Dir/old.txt", "old content");
    // CREATE_NEW must see that old.txt exists even under another spelling, or a second file would
    // appear beside it.
    HANDLE file = Open("C:\\DIR\\OLD.TXT", GENERIC_WRITE, CREATE_NEW);
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

    file = Open("C:\\Dir\\old.txt", GENERIC_READ, OPEN_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The last error carries information on success too: it tells a file that was opened from one
    // that was just created, which leaves ERROR_SUCCESS.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ReadAt(file, 0, 3), "old");
    CloseHandle(file);

    file = Open("C:\\Dir\\fresh.txt", GENERIC_WRITE, OPEN_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(file);

    // CREATE_ALWAYS on an existing file succeeds, reports that it was there and empties it.
    file = Open("C:\\Dir\\old.txt", GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(file);
    EXPECT_EQ(Get("c/Dir/old.txt"), "");

    Put("c/Dir/old.txt", "again");
    // Truncating needs write access, so the read-only request is refused as a bad parameter; the
    // same call with GENERIC_WRITE empties the file.
    EXPECT_EQ(Open("C:\\Dir\\old.txt", GENERIC_READ, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    file = Open("C:\\Dir\\old.txt", GENERIC_WRITE, TRUNCATE_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(file, nullptr), 0u);
    CloseHandle(file);

    // A missing file and a missing directory give different errors, also when creating. The row
    // with disposition 99 names an existing file, so the disposition is the only reason to fail.
    const struct {
        const char* path;
        DWORD disposition;
        DWORD error;
    } failures[] = {
        {"C:\\Dir\\missing.txt", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"C:\\NoDir\\missing.txt", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"C:\\NoDir\\new.txt", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"C:\\Dir", OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"C:\\Dir\\old.txt", 99, ERROR_INVALID_PARAMETER},
        {"\\\\server\\share\\x", OPEN_EXISTING, ERROR_BAD_NETPATH},
    };
    for (const auto& f : failures) {
        EXPECT_EQ(Open(f.path, GENERIC_READ, f.disposition), INVALID_HANDLE_VALUE) << f.path;
        EXPECT_EQ(GetLastError(), f.error) << f.path;
    }
}

TEST_F(FileHandleTest, DeadHandlesFailAndAreNeverReused) {
    HANDLE first = Open("C:\\a.txt", GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(first));
    // Opened right after the first handle was closed, when a table that reuses slots would hand
    // out the same value again. A stale handle would then act on someone else's file.
    HANDLE second = Open("C:\\a.txt", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    EXPECT_NE(first, second);

    char byte;
    // Starts at 5 to show that a failed read sets the count to 0.
    DWORD count = 5;
    EXPECT_FALSE(ReadFile(first, &byte, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(WriteFile(first, "x", 1, &count, nullptr));
    EXPECT_EQ(GetFileSize(first, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(SetFilePointer(first, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_FALSE(CloseHandle(first));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The invalid value and the null handle are refused like any closed one.
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(CloseHandle(HANDLE()));

    EXPECT_FALSE(WriteFile(second, "x", 1, &count, nullptr)); // opened for reading only
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseHandle(second));
}

TEST_F(FileHandleTest, WholeFileCalls) {
    Put("c/Dir/Src.txt", "payload");
    EXPECT_TRUE(CopyFileA("C:\\dir\\src.txt", "C:\\dir\\copy.txt", TRUE));
    EXPECT_EQ(Get("c/Dir/copy.txt"), "payload");
    // TRUE as the last argument means fail if the target exists.
    EXPECT_FALSE(CopyFileA("C:\\dir\\src.txt", "C:\\dir\\copy.txt", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    // Changes the target so that the overwriting copy below can be told from one that did nothing.
    Put("c/Dir/copy.txt", "other");
    EXPECT_TRUE(CopyFileA("C:\\dir\\src.txt", "C:\\dir\\copy.txt", FALSE));
    EXPECT_EQ(Get("c/Dir/copy.txt"), "payload");

    // A move does not replace an existing target, and here the target is recognised in another
    // case.
    EXPECT_FALSE(MoveFileA("C:\\dir\\src.txt", "C:\\dir\\COPY.TXT"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileA("C:\\dir\\src.txt", "C:\\dir\\moved.txt"));
    EXPECT_EQ(Get("c/Dir/moved.txt"), "payload");
    EXPECT_FALSE(std::filesystem::exists(Path("c/Dir/Src.txt")));
    EXPECT_FALSE(MoveFileA("C:\\dir\\src.txt", "C:\\dir\\x.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    EXPECT_TRUE(DeleteFileA("C:\\DIR\\MOVED.TXT"));
    EXPECT_FALSE(DeleteFileA("C:\\DIR\\MOVED.TXT"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Deleting a file does not remove a directory; that is an access error, not a missing file.
    EXPECT_FALSE(DeleteFileA("C:\\Dir"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    EXPECT_TRUE(CreateDirectoryA("C:\\dir\\Sub", nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(Path("c/Dir/Sub")));
    EXPECT_FALSE(CreateDirectoryA("C:\\DIR\\SUB", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Only the last part of the path is created, so a missing parent is an error.
    EXPECT_FALSE(CreateDirectoryA("C:\\none\\sub", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    EXPECT_EQ(GetFileAttributesA("C:\\dir\\sub") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA("C:\\dir\\copy.txt") & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // INVALID_FILE_ATTRIBUTES has all its bits set, directory bit included, so callers must
    // compare the whole value before testing a single bit.
    EXPECT_EQ(GetFileAttributesA("C:\\dir\\none.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    CrtStat status;
    ASSERT_EQ(crt_stat("C:\\dir\\copy.txt", &status), 0);
    // "payload" is 7 bytes long.
    EXPECT_EQ(status.size, 7);
    EXPECT_EQ(status.mode & CRT_S_IFREG, CRT_S_IFREG);
    struct stat real {};
    ASSERT_EQ(stat(Path("c/Dir/copy.txt").c_str(), &real), 0);
    // The time must equal the host's own, in seconds since 1970, with no shift for the time zone.
    EXPECT_EQ(status.mtime, int64_t(real.st_mtime));
    ASSERT_EQ(crt_stat("C:\\dir", &status), 0);
    EXPECT_EQ(status.mode & CRT_S_IFDIR, CRT_S_IFDIR);
    EXPECT_EQ(crt_stat("C:\\dir\\none", &status), -1);
}

TEST_F(FileHandleTest, AtomicReplaceKeepsTheOldFileWhenWritingFails) {
    Put("c/Dir/book.bmk", "old");
    // The replacement goes to the file found on disk, so the name stays in its old spelling.
    ASSERT_TRUE(WriteFileAtomically("C:\\dir\\BOOK.BMK", "new content", 11));
    EXPECT_EQ(Get("c/Dir/book.bmk"), "new content");

    // A file-size limit makes the write itself fail part way.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = saved;
    // Only the soft limit is lowered, since an unprivileged process could not raise the hard limit
    // again.
    tight.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool written = WriteFileAtomically("C:\\dir\\book.bmk", "much longer content", 19);
    // The limit and handler are restored before anything is checked, so that output from a failing
    // check is not itself cut off at 4 bytes.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(Get("c/Dir/book.bmk"), "new content");

    // A replacement that cannot be renamed into place (a directory stands there) leaves nothing behind.
    std::filesystem::create_directories(Path("c/Dir/taken"));
    // A file inside makes the directory non-empty, so a rename can't quietly replace it.
    Put("c/Dir/taken/keep", "k");
    EXPECT_FALSE(WriteFileAtomically("C:\\dir\\taken", "x", 1));
    EXPECT_EQ(Get("c/Dir/taken/keep"), "k");
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Path("c/Dir"))) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 2u); // book.bmk and taken: no temporary file is left
}

// A FIFO or a device named as a publication, a cursor or a medium would hold the run on its opening or
// feed it without end: only regular files are opened, and the opening never waits.
TEST_F(FileHandleTest, OnlyRegularFilesOpenAndNoneWaits) {
    ASSERT_EQ(mkfifo(Path("c/Dir/pipe.qrv").c_str(), 0600), 0);
    const struct {
        const char* name;
        DWORD access, disposition;
    } cases[] = {
        {"C:\\dir\\pipe.qrv", GENERIC_READ, OPEN_EXISTING},
        {"C:\\dir\\pipe.qrv", GENERIC_WRITE, OPEN_ALWAYS}, // no reader: refused by the opening itself
        {"C:\\dir\\pipe.qrv", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING},
        {"C:\\dir", GENERIC_READ, OPEN_EXISTING},
        {"/dev/zero", GENERIC_READ, OPEN_EXISTING},
    };
    for (const auto& c : cases) {
        // The access value tells apart the cases that share a name.
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.access));
        EXPECT_EQ(Open(c.name, c.access, c.disposition), INVALID_HANDLE_VALUE);
        EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    }
}

TEST_F(FileHandleTest, NoLinkIsFollowedInASharedDirectory) {
    std::filesystem::create_directories(Path("shared"));
    // World-writable with the sticky bit, as /tmp is: this mode is what marks the directory as
    // shared.
    ASSERT_EQ(chmod(Path("shared").c_str(), 01777), 0);
    Put("secret.txt", "secret");
    // The link leads out to a file whose content must survive. Following it with CREATE_ALWAYS
    // would empty secret.txt, which is why the content is read again after the refusals.
    ASSERT_EQ(symlink(Path("secret.txt").c_str(), Path("shared/tour.bmk").c_str()), 0);
    const std::string link = Path("shared/tour.bmk");

    EXPECT_EQ(Open(link.c_str(), GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open(link.c_str(), GENERIC_WRITE, OPEN_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open(link.c_str(), GENERIC_WRITE, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(CopyFileA(Path("secret.txt").c_str(), link.c_str(), FALSE));
    EXPECT_EQ(Get("secret.txt"), "secret");

    // The atomic replacement puts a new file in the link's place.
    ASSERT_TRUE(WriteFileAtomically(link.c_str(), "bookmarks", 9));
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Get("shared/tour.bmk"), "bookmarks");
    EXPECT_EQ(Get("secret.txt"), "secret");

    // Outside a shared directory a link is an ordinary way to a file.
    ASSERT_EQ(symlink(Path("secret.txt").c_str(), Path("own.lnk").c_str()), 0);
    HANDLE file = Open(Path("own.lnk").c_str(), GENERIC_READ, OPEN_EXISTING);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
}

} // namespace
