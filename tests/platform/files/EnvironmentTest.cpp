/*
 * Checks how the temporary directory, environment variables and the program's own path are
 * reported through the Windows-style calls. The tests change the real process environment, so the
 * fixture first saves and clears the variables that could affect the result and puts them back
 * afterwards. Much of the checking is about return values, which mean a length on success and
 * something else when the buffer is too small.
 */
#include "FilesFixture.h"

#include <climits>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

class EnvironmentTest : public FilesFixture {
protected:
    void SetUp() override {
        FilesFixture::SetUp();
        for (const char* name : {"TMP", "TEMP", "TMPDIR", "USERPROFILE"}) {
            const char* value = getenv(name);
            // The value is copied before unsetenv, because the pointer from getenv may not outlive
            // a change to the environment. An empty optional records a variable that was not set,
            // as distinct from one set to "".
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        FilesFixture::TearDown();
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(EnvironmentTest, TemporaryDirectoryInTheCallersOrder) {
    // With none of the names set, the fallback is /tmp.
    EXPECT_EQ(LookUpTempDirectory({"TMP", "TEMP", "TMPDIR"}), "/tmp");
    setenv("TMPDIR", "/var/tmpdir", 1);
    setenv("TEMP", "", 1); // set but empty counts as unset
    EXPECT_EQ(LookUpTempDirectory({"TMP", "TEMP", "TMPDIR"}), "/var/tmpdir");
    setenv("TEMP", "/var/temp", 1);
    EXPECT_EQ(LookUpTempDirectory({"TMP", "TEMP", "TMPDIR"}), "/var/temp");
    // The order of the names decides, not the order they were set in.
    EXPECT_EQ(LookUpTempDirectory({"TMPDIR", "TEMP"}), "/var/tmpdir");

    char buffer[MAX_PATH];
    // "/var/temp" has 9 characters and gains a closing slash, so the length is 10. With too small
    // a buffer the answer is the size needed with the terminator, 11.
    EXPECT_EQ(GetTempPathA(MAX_PATH, buffer), 10u);
    EXPECT_STREQ(buffer, "/var/temp/");
    EXPECT_EQ(GetTempPathA(5, buffer), 11u);
    // A value that already ends in a slash gets no second one.
    setenv("TMP", "/x/", 1);
    GetTempPathA(MAX_PATH, buffer);
    EXPECT_STREQ(buffer, "/x/");
    unsetenv("TMP");
    unsetenv("TEMP");
    // A path written with backslashes is closed with a backslash.
    setenv("USERPROFILE", "C:\\Users\\u", 1);
    GetTempPathA(MAX_PATH, buffer);
    EXPECT_STREQ(buffer, "C:\\Users\\u\\");
    unsetenv("USERPROFILE");
    GetTempPathA(MAX_PATH, buffer); // TMPDIR is not among the Windows names
    EXPECT_STREQ(buffer, "/tmp/");
}

TEST_F(EnvironmentTest, EnvironmentVariablesWithBufferSizes) {
    setenv("QRV_TEST_VALUE", "hello", 1);
    char buffer[16];
    EXPECT_EQ(GetEnvironmentVariableA("QRV_TEST_VALUE", buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(GetEnvironmentVariableA("QRV_TEST_VALUE", buffer, 5), 6u); // needs room for the terminator
    unsetenv("QRV_TEST_VALUE");
    EXPECT_EQ(GetEnvironmentVariableA("QRV_TEST_VALUE", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
    EXPECT_EQ(crt_getenv("QRV_TEST_VALUE"), nullptr);
}

TEST_F(EnvironmentTest, ModuleFileNameIsTheProgram) {
    char real[PATH_MAX] = {};
    // readlink writes no terminator; the zeroed array and the byte held back provide it.
    ASSERT_GT(readlink("/proc/self/exe", real, sizeof real - 1), 0);
    char buffer[PATH_MAX];
    EXPECT_EQ(GetModuleFileNameA(HMODULE(), buffer, sizeof buffer), DWORD(strlen(real)));
    EXPECT_STREQ(buffer, real);

    char small[4];
    // A short buffer gets a terminated prefix, here 3 characters, and the answer is the buffer
    // size.
    EXPECT_EQ(GetModuleFileNameA(HMODULE(), small, sizeof small), 4u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(small), std::string(real, 3));
    // A handle that names no known module yields 0.
    EXPECT_EQ(GetModuleFileNameA(HMODULE(5u), buffer, sizeof buffer), 0u);
}

} // namespace
