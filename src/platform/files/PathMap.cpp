// Windows paths onto host paths: separators, drives, the per-process current directory, case lookup.
#include "platform/WinCrt.h"
#include "platform/files/FileInternals.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qrv::files {

namespace {

// A path after the lexical steps: a drive letter (0 for the POSIX root) and its components.
struct LogicalPath {
    char drive = 0;
    std::vector<std::string> components;
};

constexpr size_t kMaxHostPath = PATH_MAX - 1;
constexpr size_t kMaxComponent = 255;

bool g_currentLoaded = false;
LogicalPath g_current;
std::mutex g_currentMutex;

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Adds the components of text, dropping "." and empty ones; ".." stops at the root, as on Windows.
void appendComponents(LogicalPath& path, const char* text) {
    const char* p = text;
    while (*p) {
        while (isSeparator(*p)) {
            ++p;
        }
        const char* start = p;
        while (*p && !isSeparator(*p)) {
            ++p;
        }
        const std::string component(start, p);
        if (component.empty() || component == ".") {
            continue;
        }
        if (component == "..") {
            if (!path.components.empty()) {
                path.components.pop_back();
            }
            continue;
        }
        path.components.push_back(component);
    }
}

LogicalPath realWorkingDirectory() {
    LogicalPath path;
    std::vector<char> buffer(PATH_MAX);
    if (::getcwd(buffer.data(), buffer.size())) {
        appendComponents(path, buffer.data());
    }
    return path;
}

LogicalPath currentDirectory() {
    std::lock_guard lock(g_currentMutex);
    if (!g_currentLoaded) {
        g_current = realWorkingDirectory();
        g_currentLoaded = true;
    }
    return g_current;
}

bool isUncPath(const char* path) {
    return path[0] == '\\' && isSeparator(path[1]);
}

bool parseLogical(const char* text, LogicalPath& out) {
    if (!text || !*text) {
        return Fail(ERROR_PATH_NOT_FOUND);
    }
    if (isUncPath(text)) {
        return Fail(ERROR_BAD_NETPATH); // no network shares here
    }
    const LogicalPath current = currentDirectory();
    const char first = char(text[0] & ~0x20);
    if (first >= 'A' && first <= 'Z' && text[1] == ':') {
        const char* rest = text + 2;
        if (!isSeparator(*rest) && current.drive == first) {
            out = current; // "D:name" is relative to the current directory when it lies on D:
        } else {
            out = LogicalPath{first, {}};
        }
        appendComponents(out, rest);
        return true;
    }
    if (text[0] == '/') {
        out = LogicalPath{}; // a POSIX path, as the command line gives it
    } else if (text[0] == '\\') {
        out = LogicalPath{current.drive, {}};
    } else {
        out = current;
    }
    appendComponents(out, text);
    return true;
}

bool entryExists(const std::string& hostPath) {
    struct stat st {};
    return ::lstat(hostPath.c_str(), &st) == 0;
}

// The name of a directory entry that equals the component without regard to case: exact bytes first,
// then the first of the case-insensitive matches in byte order. "" when there is none.
std::string findEntry(const std::string& directory, const std::string& component) {
    if (entryExists(directory + "/" + component)) {
        return component;
    }
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) {
        return std::string();
    }
    std::string best;
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (_stricmp(name, component.c_str()) == 0 && (best.empty() || std::strcmp(name, best.c_str()) < 0)) {
            best = name;
        }
    }
    ::closedir(dir);
    return best;
}

// The entry of a directory for a component as written. Host names are UTF-8, but a disc mounted without a
// character-set option shows its names as their raw bytes: a component that is not UTF-8 is first looked
// up as it is, then as Windows-1252 text converted to UTF-8.
std::string existingEntry(const std::string& directory, const std::string& written) {
    if (IsValidUtf8(written)) {
        return findEntry(directory, written);
    }
    const std::string raw = findEntry(directory, written);
    return raw.empty() ? findEntry(directory, Utf8FromCp1252(written)) : raw;
}

// How a component that does not exist is written on the host.
std::string newComponent(const std::string& written) {
    return IsValidUtf8(written) ? written : Utf8FromCp1252(written);
}

bool hostPathOf(const LogicalPath& path, std::string& out) {
    std::string host;
    if (path.drive != 0) {
        if (!HostRootOfDrive(path.drive, host)) {
            return false;
        }
    }
    bool existing = true;
    for (const std::string& written : path.components) {
        std::string name;
        if (existing) {
            name = existingEntry(host.empty() ? "/" : host, written);
            existing = !name.empty();
        }
        if (!existing) {
            name = newComponent(written);
        }
        if (name.size() > kMaxComponent) {
            return Fail(ERROR_FILENAME_EXCED_RANGE);
        }
        host += "/" + name;
        if (host.size() > kMaxHostPath) {
            return Fail(ERROR_FILENAME_EXCED_RANGE);
        }
    }
    out = host.empty() ? "/" : host;
    return true;
}

std::string windowsTextOf(const LogicalPath& path) {
    std::string text;
    if (path.drive != 0) {
        text += path.drive;
        text += ':';
        for (const std::string& component : path.components) {
            text += "\\" + component;
        }
        return path.components.empty() ? text + "\\" : text;
    }
    for (const std::string& component : path.components) {
        text += "/" + component;
    }
    return text.empty() ? "/" : text;
}

} // namespace

char CurrentDrive() {
    return currentDirectory().drive;
}

} // namespace qrv::files

using namespace qrv::files;

bool MapToHostPath(LPCSTR windowsPath, std::string& hostPath) {
    LogicalPath logical;
    return parseLogical(windowsPath, logical) && hostPathOf(logical, hostPath);
}

void ReloadPathEnvironment() {
    ReloadDriveMap();
    std::lock_guard lock(g_currentMutex);
    g_current = realWorkingDirectory();
    g_currentLoaded = true;
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
    LogicalPath logical;
    std::string host;
    if (!parseLogical(path, logical) || !hostPathOf(logical, host)) {
        return FALSE;
    }
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) {
        return FailFromErrno(host);
    }
    if (!S_ISDIR(st.st_mode)) {
        return Fail(ERROR_DIRECTORY);
    }
    std::lock_guard lock(g_currentMutex);
    g_current = logical;
    g_currentLoaded = true;
    return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
    const std::string text = windowsTextOf(currentDirectory());
    if (!buffer || bufferLength <= text.size()) {
        return DWORD(text.size() + 1);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return DWORD(text.size());
}
