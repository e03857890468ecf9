// The shell's open verb without a command interpreter, the read-only registry and libraries loaded
// from the program's own directory.
#include "platform/WinBase.h"
#include "platform/WinShell.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each result is compared as a whole vector, so a lost or surplus empty argument fails too: the
// empty text must give no arguments at all, while a bare pair of quotes must give one empty
// argument.
TEST(CommandLineTest, SplitsByTheWindowsRules) {
    const struct {
        const char* text;
        std::vector<std::string> arguments;
    } cases[] = {
        {"", {}},
        {"  a  b\tc ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\\\\\\\"a", {"\\\"a"}},   // 3 backslashes and a quote: one backslash, a literal quote
        {"\\\\\"a b\"", {"\\a b"}}, // 2 backslashes and a quote: one backslash, the group opens
        {"a\\\\b", {"a\\\\b"}},     // backslashes not before a quote stay as they are
        {"\"a\"\"b\"", {"a\"b"}},   // a doubled quote inside a group is a literal quote
        {"\"\"", {""}},             // an empty group is an empty argument
        {"C:\\Program Files\\x", {"C:\\Program", "Files\\x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.text), c.arguments) << c.text;
}

// Quoting and splitting must be inverses of each other. The plain word after each quoted argument
// shows that the quoting ended where it should.
TEST(CommandLineTest, QuotedArgumentsComeBackWhole) {
    for (const std::string& argument :
         {std::string("plain"), std::string("with blank"), std::string("a\"quote"), std::string("ends\\"),
          std::string("\\\\server\\share\\"), std::string("; rm -rf ~ $(id) `id` | x"), std::string()}) {
        // For "ends\", a closing quote put straight after the single backslash would read as a
        // literal quote. The group would stay open, swallow "next" and leave one argument instead
        // of two.
        const std::vector<std::string> split = SplitCommandLine(QuoteCommandLineArgument(argument) + " next");
        ASSERT_EQ(split.size(), 2u) << argument;
        EXPECT_EQ(split[0], argument);
        EXPECT_EQ(split[1], "next");
    }
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name keeps the trees of different tests apart. Whatever an earlier run left
        // is deleted first, since Recorded would take an old ".out" file for fresh output.
        m_root = fs::path(::testing::TempDir()) /
                 (std::string("shell_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "bin");
        fs::create_directories(m_root / "pub");
        // The value is copied into a string because the setenv below may invalidate the pointer,
        // and getenv gives null for an unset variable.
        const char* path = std::getenv("PATH");
        m_savedPath = path ? path : "";
        setenv("PATH", ((m_root / "bin").string() + ":" + m_savedPath).c_str(), 1);
        SetCurrentDirectoryA((m_root / "pub").string().c_str());
    }
    void TearDown() override {
        setenv("PATH", m_savedPath.c_str(), 1);
        SetShellLaunchesRunForTesting(false);
        ResetRegistryForTesting();
    }

    // The stream is a temporary, closed at the end of its statement, so the content is on file
    // before the mode changes or anything runs it. Adding permissions leaves the existing bits
    // alone.
    void Put(const fs::path& path, const std::string& content, bool executable = false) {
        std::ofstream(path, std::ios::binary) << content;
        if (executable)
            fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
    }
    // A stand-in for a program that writes its directory and each argument, a line each.
    fs::path RecordingProgram(const std::string& name) {
        const fs::path program = m_root / "bin" / name;
        const fs::path out = m_root / (name + ".out");
        // The first line starts the output file afresh with the working directory, then each
        // argument is appended. Because printf takes the argument as data for %s, percent signs
        // and backslashes in it come out unchanged.
        Put(program,
            "#!/bin/sh\npwd > '" + out.string() + "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                out.string() + "'; done\n",
            true);
        return program;
    }
    // The launched program runs on its own, so its output has to be waited for. If the file never
    // appears, the result is an empty vector and the caller's comparison fails.
    std::vector<std::string> Recorded(const std::string& name) {
        const fs::path out = m_root / (name + ".out");
        // At most 200 waits of 10 ms, about 2 seconds.
        for (int i = 0; i < 200 && !fs::exists(out); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The file exists as soon as the script's pwd line starts, before the arguments are
        // written. This pause gives the remaining lines time to arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    fs::path m_root;
    std::string m_savedPath;
};

TEST_F(ShellTest, HeadlessLaunchesAreLoggedAndStartNothing) {
    KHeadlessHarness harness;
    const fs::path program = RecordingProgram("tool");
    Put(m_root / "pub" / "notes.txt", "text");
    // The file exists, so its refusal must come from its kind (SE_ERR_NOASSOC) and differ from
    // that of the missing file below (SE_ERR_FNF).
    Put(m_root / "pub" / "setup.exe", "MZ");
    RecordingProgram("xdg-open");

    // ShellExecute reports success as a value above 32; values up to 32 are error codes.
    EXPECT_GT(ShellExecuteA(HWND(), "open", program.string().c_str(), "a \"b c\"", nullptr, SW_SHOWNORMAL).id,
              32u);
    EXPECT_GT(ShellExecuteA(HWND(), "open", "notes.txt", nullptr, nullptr, SW_SHOWNORMAL).id, 32u);
    EXPECT_EQ(ShellExecuteA(HWND(), "open", "setup.exe", nullptr, nullptr, SW_SHOWNORMAL).id,
              uint32_t(SE_ERR_NOASSOC));
    EXPECT_EQ(ShellExecuteA(HWND(), "open", "missing.txt", nullptr, nullptr, SW_SHOWNORMAL).id,
              uint32_t(SE_ERR_FNF));

    const std::vector<std::string> launches = harness.LogLinesOf("launch");
    // Four calls but two log lines: the two refused ones must not be logged as launches.
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_NE(launches[0].find("\"argc\":2,\"arg1\":\"a\",\"arg2\":\"b c\""), std::string::npos)
        << launches[0];
    EXPECT_NE(launches[0].find("\"started\":false"), std::string::npos);
    EXPECT_NE(launches[1].find("xdg-open"), std::string::npos) << launches[1];
    EXPECT_NE(launches[1].find("notes.txt"), std::string::npos) << launches[1];
    EXPECT_FALSE(fs::exists(m_root / "tool.out")) << "headless runs start nothing";
}

TEST_F(ShellTest, ArgumentsArriveWholeInTheCurrentDirectory) {
    KHeadlessHarness harness;
    SetShellLaunchesRunForTesting(true);
    RecordingProgram("xdg-open");
    // A command interpreter would run the first touch because of the semicolon and the second
    // because of the $( ). Either file appearing would show that the text had been interpreted,
    // and the quotes in it put the quoting to the test.
    const std::string hostile = "x; touch " + (m_root / "owned").string() + " $(touch " +
                                (m_root / "owned2").string() + ") \"q\" 'a b'";
    // An unquoted & would cut this address short in a shell, so it must arrive complete as a
    // single argument.
    ASSERT_GT(ShellExecuteA(HWND(), "open", "https://example.org/?q=1&r=2", nullptr, nullptr, SW_SHOW).id,
              32u);
    EXPECT_EQ(Recorded("xdg-open"),
              (std::vector<std::string>{(m_root / "pub").string(), "https://example.org/?q=1&r=2"}));

    const fs::path program = RecordingProgram("tool");
    // The parameter string is split again on its way to the program: the quoted part has to come
    // back as one argument, with "-second" as the next.
    ASSERT_GT(ShellExecuteA(HWND(), "open", program.string().c_str(),
                            (QuoteCommandLineArgument(hostile) + " -second").c_str(), nullptr, SW_SHOWNORMAL)
                  .id,
              32u);
    EXPECT_EQ(Recorded("tool"), (std::vector<std::string>{(m_root / "pub").string(), hostile, "-second"}));
    // These checks come after Recorded, when the program has had its time to run; earlier, the
    // absence of the files would prove little.
    EXPECT_FALSE(fs::exists(m_root / "owned"));
    EXPECT_FALSE(fs::exists(m_root / "owned2"));
}

// Each refused file breaks one condition: "data" may be executed but has no script or ELF header,
// "noexec" has the header but no execute permission, and "missing" does not exist.
TEST_F(ShellTest, OnlyExecutableElfOrScriptFilesAreNativePrograms) {
    Put(m_root / "pub" / "script", "#!/bin/sh\n", true);
    Put(m_root / "pub" / "data", "plain text", true);
    Put(m_root / "pub" / "noexec", "#!/bin/sh\n", false);
    EXPECT_TRUE(IsNativeProgram("script"));
    EXPECT_FALSE(IsNativeProgram("data"));
    EXPECT_FALSE(IsNativeProgram("noexec"));
    EXPECT_FALSE(IsNativeProgram("missing"));
    EXPECT_TRUE(IsNativeProgram("/bin/sh"));
}

TEST_F(ShellTest, TheRegistryOpensOnlyTheWebPageKeysAndOnlyWithAHandler) {
    RecordingProgram("xdg-open");
    HKEY key;
    SetWebPageHandlerForTesting("");
    EXPECT_NE(RegCreateKeyA(HKEY_CLASSES_ROOT, ".htm", &key), LONG(ERROR_SUCCESS)) << "no handler, no key";

    SetWebPageHandlerForTesting("browser.desktop");
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, ".htm", &key), LONG(ERROR_SUCCESS));
    char value[1024];
    // The size works both ways: the room in the buffer goes in, and the length with its terminator
    // comes out. "htmlfile" has 8 characters, hence the 9 below.
    LONG size = sizeof value;
    ASSERT_EQ(RegQueryValueA(key, nullptr, value, &size), LONG(ERROR_SUCCESS));
    EXPECT_STREQ(value, "htmlfile");
    EXPECT_EQ(size, 9);
    EXPECT_EQ(RegCloseKey(key), LONG(ERROR_SUCCESS));

    ASSERT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", &key), LONG(ERROR_SUCCESS));
    // The last query left 9 here, which would be too little room for the command, so the full size
    // is set again.
    size = sizeof value;
    ASSERT_EQ(RegQueryValueA(key, nullptr, value, &size), LONG(ERROR_SUCCESS));
    EXPECT_EQ(std::string(value), "\"" + (m_root / "bin" / "xdg-open").string() + "\" \"%1\"");
    char small[4];
    size = sizeof small;
    EXPECT_EQ(RegQueryValueA(key, nullptr, small, &size), LONG(ERROR_MORE_DATA));

    // On Windows this call would create the missing key. Here it must fail even though a handler
    // is set.
    EXPECT_NE(RegCreateKeyA(HKEY_CLASSES_ROOT, ".txt", &key), LONG(ERROR_SUCCESS)) << "nothing is created";
    EXPECT_NE(RegOpenKeyA(HKEY_CLASSES_ROOT, "htmlfile", &key), LONG(ERROR_SUCCESS));
}

TEST_F(ShellTest, LibrariesLoadOnlyFromTheProgramsDirectory) {
    char self[4096] = {};
    // A null module asks for the path of the running program. The result is the length without the
    // terminator, which is what the string below is built from.
    const DWORD n = GetModuleFileNameA(HMODULE(), self, sizeof self);
    ASSERT_GT(n, 0u);
    const fs::path beside = fs::path(std::string(self, n)).parent_path() / "ShellTestLibrary.so";
    ASSERT_TRUE(fs::exists(beside)) << beside;

    HMODULE library = LoadLibraryA(beside.string().c_str());
    ASSERT_TRUE(library);
    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(library, "shellTestAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetProcAddress(library, "missingExport"), nullptr);
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_FALSE(FreeLibrary(library)) << "a freed handle is dead";

    // The same library copied to the current directory is refused.
    const fs::path copy = m_root / "pub" / "ShellTestLibrary.so";
    // The copy has the same bytes as the library that just loaded, so its refusal can depend on
    // nothing but its place.
    fs::copy_file(beside, copy);
    EXPECT_FALSE(LoadLibraryA(copy.string().c_str()));
    EXPECT_FALSE(LoadLibraryA("ShellTestLibrary.so")) << "a bare name is looked up in the current directory";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

} // namespace
