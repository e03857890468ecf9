// The registry answers one question, read-only: which command opens web pages. The answer comes from the
// desktop's text/html handler, asked once with xdg-mime (no command interpreter, at most two seconds).
#include "platform/WinBase.h"
#include "platform/WinShell.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr uint32_t kClassesRoot = 0x80000000u;
constexpr uint32_t kWebPageTypeKey = 0x80000101u;    // HKEY_CLASSES_ROOT\.htm
constexpr uint32_t kWebPageCommandKey = 0x80000102u; // HKEY_CLASSES_ROOT\htmlfile\shell\open\command
constexpr const char* kWebPageType = "htmlfile";

// Guards g_handler, which lookups and the testing functions below share.
std::mutex g_mutex;
std::optional<std::string> g_handler; // the desktop's text/html handler, once asked

// Runs "xdg-mime query default text/html" from PATH and answers its first line; empty when there is no
// such program, it fails, or it takes longer than two seconds.
std::string queryWebPageHandler() {
    const std::string program = FindProgramOnPath("xdg-mime");
    if (program.empty())
        return std::string();
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that adddup2 makes as
    // descriptor 1 does not carry the flag and stays open as its output.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("query"),
                    const_cast<char*>("default"), const_cast<char*>("text/html"), nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    // The parent's copy of the write end has to be closed too, or the read below would not see end
    // of file when the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string output;
    if (error == 0) {
        // One deadline covers the whole exchange. The time left is worked out anew on each round,
        // so neither a slow trickle of output nor interrupted calls can stretch the two seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        char buffer[512];
        // The size is tested before a read of at most 512 bytes, so the output can end a little
        // above 4096 but stays bounded.
        while (output.size() < 4096) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd pfd{fds[0], POLLIN, 0};
            const int ready = ::poll(&pfd, 1, int(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                break;
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            output.append(buffer, size_t(n));
        }
        // Zero means the child is still running, after a timeout, at the size limit, or with its
        // output closed but not yet gone. It is killed and then waited for, so that no zombie
        // remains.
        if (::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    ::close(fds[0]);
    // Without a newline, find gives npos and the whole output is kept. "firefox.desktop\r\n"
    // becomes "firefox.desktop" once the trailing carriage return is dropped.
    output = output.substr(0, output.find('\n'));
    while (!output.empty() && (output.back() == ' ' || output.back() == '\r'))
        output.pop_back();
    return output;
}

// The lock is held during the query, so a second thread waits for the first answer instead of
// starting its own. An empty answer is remembered as well. The search for xdg-open is repeated on
// each call that finds a handler.
bool hasWebPageHandler() {
    std::lock_guard lock(g_mutex);
    if (!g_handler)
        g_handler = queryWebPageHandler();
    return !g_handler->empty() && !FindProgramOnPath("xdg-open").empty();
}

bool sameKeyName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // Equal only when both names ended together: ".htm" against ".html" stops with the end of one
    // facing an "l".
    return *a == *b;
}

// The key a name opens under a key, or 0 when it does not exist.
uint32_t lookUpKey(uint32_t parent, LPCSTR subKey) {
    // An empty name means the key itself, provided it is one of the three known ones.
    if (!subKey || !*subKey)
        return parent == kClassesRoot || parent == kWebPageTypeKey || parent == kWebPageCommandKey ? parent
                                                                                                   : 0;
    // Names are resolved from the root only, and without a usable handler the keys below it do not
    // exist.
    if (parent != kClassesRoot || !hasWebPageHandler())
        return 0;
    if (sameKeyName(subKey, ".htm"))
        return kWebPageTypeKey;
    if (sameKeyName(subKey, "htmlfile\\shell\\open\\command"))
        return kWebPageCommandKey;
    return 0;
}

std::string defaultValueOf(uint32_t key) {
    if (key == kWebPageTypeKey)
        return kWebPageType;
    // With xdg-open in /usr/bin the value is "/usr/bin/xdg-open" "%1", both parts in quotes.
    if (key == kWebPageCommandKey)
        return QuoteCommandLineArgument(FindProgramOnPath("xdg-open")) + " \"%1\"";
    return std::string();
}

LONG openKey(HKEY key, LPCSTR subKey, HKEY* result) {
    if (!result)
        return LONG(ERROR_INVALID_PARAMETER);
    *result = HKEY();
    // The result was cleared first, so a failed lookup leaves the caller an empty handle rather
    // than an old one.
    const uint32_t found = lookUpKey(key.id, subKey);
    if (!found)
        return LONG(ERROR_FILE_NOT_FOUND);
    *result = HKEY(found);
    return LONG(ERROR_SUCCESS);
}

} // namespace

LONG RegCreateKeyA(HKEY key, LPCSTR subKey, HKEY* result) {
    // Read-only: a missing key is not made.
    return openKey(key, subKey, result);
}

LONG RegOpenKeyA(HKEY key, LPCSTR subKey, HKEY* result) {
    return openKey(key, subKey, result);
}

LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR value, LONG* size) {
    const uint32_t found = lookUpKey(key.id, subKey);
    if (!found)
        return LONG(ERROR_FILE_NOT_FOUND);
    const std::string text = defaultValueOf(found);
    // The size counts the terminating zero: "htmlfile" needs 9 bytes.
    const LONG needed = LONG(text.size() + 1);
    // With neither buffer nor size the call just tells whether the key exists.
    if (!size)
        return value ? LONG(ERROR_INVALID_PARAMETER) : LONG(ERROR_SUCCESS);
    if (!value) {
        *size = needed;
        return LONG(ERROR_SUCCESS);
    }
    // Nothing is copied into a buffer that is too small; the caller gets the needed size and can
    // try again.
    if (*size < needed) {
        *size = needed;
        return LONG(ERROR_MORE_DATA);
    }
    std::memcpy(value, text.c_str(), text.size() + 1);
    *size = needed;
    return LONG(ERROR_SUCCESS);
}

// Keys are constants with nothing behind them to release, so closing only checks the handle. The
// root key is not accepted here.
LONG RegCloseKey(HKEY key) {
    return key.id == kWebPageTypeKey || key.id == kWebPageCommandKey ? LONG(ERROR_SUCCESS)
                                                                     : LONG(ERROR_INVALID_HANDLE);
}

// Fills the remembered answer, so xdg-mime is not run until the reset below.
void SetWebPageHandlerForTesting(const std::string& handler) {
    std::lock_guard lock(g_mutex);
    g_handler = handler;
}

void ResetRegistryForTesting() {
    std::lock_guard lock(g_mutex);
    g_handler.reset();
}
