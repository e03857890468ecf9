/*
 * Checks wildcard matching on its own and then the search calls built around patterns. The search
 * tests map drive C to a small tree and list it through FindFirstFileA, FindNextFileA and
 * FindClose, in that order. They cover the order of results, the record for each entry, the errors
 * for different kinds of miss and the conversion of file names.
 */
#include "FilesFixture.h"

#include <vector>

namespace {

TEST(WildcardTest, MatchesAsWindowsDoes) {
    // A closing dot asks for a name without an extension, so "a*." takes "abc" but not "abc.txt".
    // A question mark here needs exactly one character, which ".bmp" lacks. In "abcbc" against
    // "a*bc" the star must stretch past the first "bc", because stopping there leaves characters
    // over.
    const struct {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"font.TTF", "*.ttf", true},
        {"font.ttf.bak", "*.ttf", false},
        {"README", "*.*", true}, // a trailing ".*" also takes names without a dot
        {"a.b.c", "*.*", true},
        {"README", "*", true},
        {"README", "READ*.*", true},
        {"name", "name.", true},
        {"name.txt", "name.", false},
        {"name", "*.", true},
        {"name.txt", "*.", false},
        {"abc", "a*.", true},
        {"abc.txt", "a*.", false},
        {"a", "a.*", true},
        {"abc", "a.*", false},
        {"a.bmp", "?.bmp", true},
        {"ab.bmp", "?.bmp", false},
        {".bmp", "?.bmp", false},
        {"x", "", false},
        {"abc", "a*c", true},
        {"abcbc", "a*bc", true},
        {"abd", "a*c", false},
        {"", "*", true},
        {"slide01.PCX", "SLIDE??.pcx", true},
        {"ab", "a**b", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathMatchesWildcard(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
    }
}

class FindFilesTest : public FilesFixture {
protected:
    void SetUp() override {
        FilesFixture::SetUp();
        // "A.txt" and "a.TXT" differ only in case and must stay two entries. The path with a slash
        // also creates the Fonts directory, and each file holds 5 bytes.
        for (const char* name : {"b.TXT", "A.txt", "c.bmp", "README", "a.TXT", "Fonts/x.ttf"}) {
            Put(std::string("pub/") + name, "12345");
        }
        UseDrives("C=" + Path("pub"));
    }
    // Collects the names a pattern finds. A search that can't start gives an empty list and has no
    // handle to close.
    static std::vector<std::string> List(const char* pattern) {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA(pattern, &data);
        if (search == INVALID_HANDLE_VALUE) {
            return names;
        }
        // FindFirstFileA has already filled in the first record, so it is used before asking for
        // the next.
        do {
            names.push_back(data.cFileName);
        } while (FindNextFileA(search, &data));
        // Running out of entries must be the reason the loop ended; this is read before FindClose
        // can change the last error.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(search));
        return names;
    }
};

TEST_F(FindFilesTest, ListsMatchesInAStableCaseInsensitiveOrder) {
    using Names = std::vector<std::string>;
    // Names equal apart from case still need a fixed order, and the capital comes first.
    EXPECT_EQ(List("C:\\*.txt"), (Names{"A.txt", "a.TXT", "b.TXT"}));
    // Directories are listed along with files, and a drive's root has no "." or ".." entries.
    EXPECT_EQ(List("C:\\*.*"), (Names{"A.txt", "a.TXT", "b.TXT", "c.bmp", "Fonts", "README"}));
    EXPECT_EQ(List("c:/FONTS/*.TTF"), (Names{"x.ttf"}));
    EXPECT_EQ(List("C:\\fonts\\*"), (Names{".", "..", "x.ttf"})); // below a drive's root, as on Windows
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    EXPECT_EQ(List("?.bmp"), (Names{"c.bmp"}));
    // Without a backslash after the colon the pattern starts from the drive's current directory,
    // set just above.
    EXPECT_EQ(List("C:READ*"), (Names{"README"}));
}

TEST_F(FindFilesTest, RecordsAndFailures) {
    WIN32_FIND_DATAA data;
    // A name without wildcards finds the entry itself, and the record gives the spelling on disk.
    HANDLE search = FindFirstFileA("C:\\fonts", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "Fonts");
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(search);
    search = FindFirstFileA("C:\\readme", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // A zero high half would mean a time close to 1601, so the file's time was never filled in.
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    EXPECT_TRUE(FindClose(search));
    EXPECT_FALSE(FindNextFileA(search, &data)); // a closed search is dead
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(search));

    // No match in an existing directory and a missing directory give different errors.
    EXPECT_EQ(FindFirstFileA("C:\\none*.txt", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileA("C:\\nodir\\*.txt", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(FindFirstFileA("C:\\fonts\\", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileA("", &data), INVALID_HANDLE_VALUE);

    // A search handle is not a file.
    search = FindFirstFileA("C:\\*.txt", &data);
    DWORD got = 0;
    char byte;
    EXPECT_FALSE(ReadFile(search, &byte, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    FindClose(search);
}

TEST_F(FindFilesTest, Utf8NamesComeBackInTheCodePage) {
    Put("pub/caf\xC3\xA9.txt", "x");
    Put("pub/\xE4\xB8\xAD.txt", "y"); // not in the code page: given as it is
    using Names = std::vector<std::string>;
    // The two UTF-8 bytes of the accented letter come back as the single byte E9.
    EXPECT_EQ(List("C:\\c*.txt"), (Names{"caf\xE9.txt"}));
    // The name kept as it is counts byte by byte, so its one character takes three question marks.
    // The backslashes keep the compiler from reading a trigraph.
    EXPECT_EQ(List("C:\\?\?\?.txt"), (Names{"\xE4\xB8\xAD.txt"}));
}

} // namespace
