// The shell's "open" verb over posix_spawn and xdg-open: no command interpreter ever sees a publication's
// text, so nothing in a name or an address can become a second command or an option.
#include "platform/Backend.h"
#include "platform/WinBase.h"
#include "platform/WinShell.h"
#include "platform/winsys/EventLog.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::atomic<bool> g_launchesRunInTests{false};

// Children are reaped as they end, by a handler that only waits for the processes launched here, so a
// caller that waits for a child of its own keeps it.
constexpr int kTrackedChildren = 64;
// Zero marks a free slot. The slots are atomic because the signal handler reads and clears them
// while other code may be filling one.
std::atomic<pid_t> g_children[kTrackedChildren];

// Runs as the SIGCHLD handler and is also called directly by trackChild. One signal can stand for
// several ended children, so every slot is polled, and WNOHANG keeps the handler from blocking.
void reapLaunchedChildren(int) {
    // waitpid may change errno, and the interrupted code may be about to read its own.
    const int savedErrno = errno;
    for (auto& slot : g_children) {
        const pid_t pid = slot.load();
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == pid)
            slot.store(0);
    }
    errno = savedErrno;
}

void trackChild(pid_t pid) {
    // The static initialiser installs the handler once, at the first launch, even if several
    // threads launch together.
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = reapLaunchedChildren;
        sigemptyset(&action.sa_mask);
        // SA_RESTART lets interrupted system calls that support it resume, and SA_NOCLDSTOP leaves
        // out signals for children that merely stop.
        action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
        return ::sigaction(SIGCHLD, &action, nullptr) == 0;
    }();
    (void)installed;
    for (auto& slot : g_children) {
        // Reset for each slot, because a failed exchange overwrites it with the pid found there.
        pid_t expected = 0;
        if (slot.compare_exchange_strong(expected, pid))
            break;
    }
    reapLaunchedChildren(0); // a child that ended before it was tracked
}

std::string lowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a folder: "/a.b/file" has no extension, while
    // "/x/Setup.EXE" gives ".exe".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension;
}

// Windows programs, shortcuts and desktop entries: nothing here can run them, and a desktop handler
// would run some of them unasked.
bool cannotRunHere(const std::string& path) {
    static const char* const kRefused[] = {".exe", ".com", ".bat", ".cmd",
                                           ".pif", ".scr", ".lnk", ".desktop"};
    const std::string extension = lowerExtension(path);
    return std::any_of(std::begin(kRefused), std::end(kRefused),
                       [&](const char* refused) { return extension == refused; });
}

// An execute bit alone does not make a program, as some file systems set it on every file. The
// content must also begin with the ELF mark or "#!"; an executable text document without either
// goes to the desktop instead.
bool isNativeProgramHost(const std::string& hostPath) {
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111) == 0)
        return false;
    // O_NONBLOCK keeps the open from waiting for a writer should the path name a FIFO by now.
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char magic[4] = {};
    const ssize_t n = ::read(fd, magic, sizeof magic);
    ::close(fd);
    const bool elf = n == 4 && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
    const bool script = n >= 2 && magic[0] == '#' && magic[1] == '!';
    return elf || script;
}

// Callers of ShellExecuteA take a value above 32 as success, which is why a launch answers 42 and
// the SE_ERR codes stand for failure.
HINSTANCE answer(uint32_t code) {
    return HINSTANCE(code);
}

std::string currentHostDirectory() {
    char buffer[4096];
    const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    std::string host;
    // A result as large as the buffer means that the path did not fit, so it counts as unknown.
    if (n == 0 || n >= sizeof buffer || !MapToHostPath(buffer, host))
        return std::string();
    return host;
}

void logLaunch(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& directory, bool started) {
    KLogRecord record("launch");
    record.Str("program", program).Int("argc", int64_t(arguments.size()));
    // Arguments are numbered from 1 in the record, as arg1, arg2 and so on.
    for (size_t i = 0; i < arguments.size(); ++i)
        record.Str("arg" + std::to_string(i + 1), arguments[i]);
    record.Str("directory", directory).Bool("started", started);
    LogEvent(record);
}

// Starts the program with its arguments in the directory; the answer is whether it started.
bool spawn(const std::string& program, const std::vector<std::string>& arguments,
           const std::string& directory) {
    const bool headless = std::strcmp(GetBackend().Name(), "headless") == 0;
    // On the headless backend nothing is started unless a test asks for it. The record says not
    // started, yet the caller is told that the launch worked.
    if (headless && !g_launchesRunInTests.load()) {
        logLaunch(program, arguments, directory, false);
        return true;
    }
    std::vector<char*> argv;
    std::vector<std::string> storage;
    storage.reserve(arguments.size() + 1);
    storage.push_back(program);
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    // The pointers are taken once storage is complete. Adding strings later could move them and
    // leave argv pointing at freed memory.
    for (std::string& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The directory changes in the child alone; this process keeps its own. With an empty
    // directory the child inherits it.
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Logged before the error check, so failed launches are recorded too.
    logLaunch(program, arguments, directory, error == 0);
    if (error != 0)
        return false;
    trackChild(pid);
    return true;
}

// The target is passed as one argument, whatever blanks or quotes it contains.
HINSTANCE openWithDesktop(const std::string& target, const std::string& directory) {
    const std::string opener = FindProgramOnPath("xdg-open");
    if (opener.empty()) {
        logLaunch("xdg-open", {target}, directory, false);
        return answer(SE_ERR_NOASSOC);
    }
    return spawn(opener, {target}, directory) ? answer(42) : answer(SE_ERR_NOASSOC);
}

} // namespace

std::string WebAddressScheme(const std::string& address) {
    // Two or more characters before the colon, so that a drive letter is no scheme.
    size_t i = 0;
    while (i < address.size() && (std::isalnum(static_cast<unsigned char>(address[i])) || address[i] == '+' ||
                                  address[i] == '-' || address[i] == '.'))
        ++i;
    if (i < 2 || i >= address.size() || address[i] != ':' ||
        !std::isalpha(static_cast<unsigned char>(address[0])))
        return std::string();
    std::string scheme = address.substr(0, i);
    for (char& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

// Splits by the Windows quoting rules, so that text made by QuoteCommandLineArgument comes back as
// the same argument. A quote left open runs to the end of the text.
std::vector<std::string> SplitCommandLine(const std::string& text) {
    std::vector<std::string> arguments;
    size_t i = 0;
    const size_t n = text.size();
    while (true) {
        while (i < n && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= n)
            break;
        std::string argument;
        bool quoted = false;
        while (i < n && (quoted || (text[i] != ' ' && text[i] != '\t'))) {
            if (text[i] == '\\') {
                size_t backslashes = 0;
                while (i < n && text[i] == '\\') {
                    ++backslashes;
                    ++i;
                }
                // Backslashes are special only before a quote, where each pair gives one. Three
                // and a quote give one backslash and a literal quote; two and a quote give one
                // backslash and leave the quote to open or close a group on the next round.
                if (i < n && text[i] == '"') {
                    argument.append(backslashes / 2, '\\');
                    if (backslashes % 2 == 1) {
                        argument += '"';
                        ++i;
                    }
                } else {
                    // Elsewhere they are kept as they are, so C:\dir passes unchanged.
                    argument.append(backslashes, '\\');
                }
            } else if (text[i] == '"') {
                // "" inside a group is a literal quote that keeps the group open.
                if (quoted && i + 1 < n && text[i + 1] == '"') {
                    argument += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                argument += text[i++];
            }
        }
        // Added even when empty, so a pair of quotes on its own is an empty argument.
        arguments.push_back(argument);
    }
    return arguments;
}

std::string QuoteCommandLineArgument(const std::string& argument) {
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Doubled so that they stay literal, plus one to escape the quote: one backslash
            // before a quote becomes three.
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

std::string FindProgramOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    // A name with a slash is a path already and is not searched for.
    if (!path || name.empty() || name.find('/') != std::string::npos)
        return std::string();
    std::string list = path;
    size_t start = 0;
    while (start <= list.size()) {
        // The last entry has no colon after it, so the end is capped at the length. start then
        // becomes length plus one, which ends the loop.
        const size_t end = std::min(list.find(':', start), list.size());
        const std::string directory = list.substr(start, end - start);
        // Empty and relative entries are skipped, because they would depend on the current
        // directory.
        if (!directory.empty() && directory[0] == '/') {
            const std::string candidate = directory + "/" + name;
            struct stat st {};
            // Folders can pass the X_OK test as well, so the regular file check is needed.
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

bool IsNativeProgram(LPCSTR path) {
    std::string host;
    return path && MapToHostPath(path, host) && isNativeProgramHost(host);
}

void SetShellLaunchesRunForTesting(bool run) {
    g_launchesRunInTests.store(run);
}

// The order of the tests decides the outcome: web addresses first, then missing files, refused
// extensions, native programs, and last the desktop's handler for documents and folders.
// Parameters reach native programs only.
HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT) {
    if (!file || !*file || (operation && *operation && std::strcmp(operation, "open") != 0))
        return answer(SE_ERR_NOASSOC);
    std::string workingDirectory;
    if (directory && *directory) {
        // A directory that cannot be mapped ends the call before anything is started.
        if (!MapToHostPath(directory, workingDirectory))
            return answer(SE_ERR_PNF);
    } else {
        workingDirectory = currentHostDirectory();
    }
    const std::string target = file;
    if (!WebAddressScheme(target).empty())
        return openWithDesktop(target, workingDirectory);
    std::string host;
    struct stat st {};
    if (!MapToHostPath(file, host) || ::stat(host.c_str(), &st) != 0)
        return answer(SE_ERR_FNF);
    // Comes before the program test, so a script named x.bat is refused even when it is
    // executable.
    if (cannotRunHere(host))
        return answer(SE_ERR_NOASSOC);
    if (isNativeProgramHost(host)) {
        const std::vector<std::string> arguments = SplitCommandLine(parameters ? parameters : "");
        return spawn(host, arguments, workingDirectory) ? answer(42) : answer(SE_ERR_ACCESSDENIED);
    }
    // Devices, sockets and FIFOs are not handed to the desktop.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return answer(SE_ERR_NOASSOC);
    return openWithDesktop(host, workingDirectory);
}
