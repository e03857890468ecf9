// Directory listing with Windows wildcards: FindFirstFileA, FindNextFileA, FindClose.
#include "platform/WinCrt.h"
#include "platform/files/FileInternals.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

using namespace qrv::files;

namespace {

// Compares without regard to case, and the whole name has to be used up. "?" takes exactly one
// character, so it fails at the end of the name.
bool matchFrom(const char* name, const char* pattern) {
    for (; *pattern; ++pattern) {
        if (*pattern == '*') {
            while (pattern[1] == '*') {
                ++pattern;
            }
            // Tries the rest of the pattern at each position, the end of the name included, so "*"
            // may stand for nothing. For "README" and "*.*" each letter fails against ".", then
            // the empty rest meets ".*" and matches. The loop is left only by returning.
            for (const char* rest = name;; ++rest) {
                if (matchFrom(rest, pattern + 1)) {
                    return true;
                }
                if (!*rest) {
                    return false;
                }
            }
        }
        // A trailing ".*" also matches where the name has ended, so "*.*" takes "README".
        if (!*name) {
            return std::strcmp(pattern, ".*") == 0;
        }
        if (*pattern != '?' && crt_tolower(static_cast<unsigned char>(*pattern)) !=
                                   crt_tolower(static_cast<unsigned char>(*name))) {
            return false;
        }
        ++name;
    }
    return *name == '\0';
}

// 100-nanosecond steps since 1601, as Windows keeps file times.
FILETIME fileTimeOf(const struct timespec& time) {
    const uint64_t kSecondsFrom1601To1970 = 11644473600ull;
    const int64_t seconds = int64_t(time.tv_sec) + int64_t(kSecondsFrom1601To1970);
    // Times before 1601 become 0, as the unsigned count cannot hold them. The start of 1970 gives
    // 116444736000000000 ticks, split into high 0x019DB1DE and low 0xD53E8000.
    const uint64_t ticks = seconds < 0 ? 0 : uint64_t(seconds) * 10000000ull + uint64_t(time.tv_nsec) / 100u;
    return FILETIME{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
}

// A snapshot of the matching names taken when the search starts: files created later do not
// appear, while those deleted since are skipped by fillNext. next is the index of the first name
// not yet handed out.
struct Search : KernelObject {
    std::string directory;
    std::vector<std::string> hostNames; // sorted, as they are handed out
    size_t next = 0;
};

// The name as the player sees it: Windows-1252 when the host's UTF-8 name can be written so.
bool windowsNameOf(const std::string& hostName, std::string& name) {
    if (!Cp1252FromUtf8(hostName, name)) {
        name = hostName;
    }
    // Leaves room for the terminator in a field of MAX_PATH bytes. listMatches drops names that
    // fail this, which is why fillNext can copy without checking again.
    return name.size() < MAX_PATH;
}

// Tells listMatches where to leave out "." and "..", which a Windows drive root does not list.
bool isDriveOrHostRoot(const std::string& directory) {
    if (directory == "/") {
        return true;
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string root;
        // IsDriveMapped comes first because HostRootOfDrive may create a private directory for a
        // letter that is not mapped, and a mere comparison should not do that.
        if (IsDriveMapped(letter, nullptr) && HostRootOfDrive(letter, root) && root == directory) {
            return true;
        }
    }
    return false;
}

bool listMatches(const std::string& directory, const std::string& pattern, std::vector<std::string>& names) {
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) {
        return Fail(ERROR_PATH_NOT_FOUND);
    }
    const bool listDots = !isDriveOrHostRoot(directory);
    while (dirent* entry = ::readdir(dir)) {
        const std::string hostName = entry->d_name;
        if ((hostName == "." || hostName == "..") && !listDots) {
            continue;
        }
        std::string name;
        if (windowsNameOf(hostName, name) && PathMatchesWildcard(name.c_str(), pattern.c_str())) {
            // The pattern is tested against the converted name, but the host's own name is stored,
            // because fillNext needs it to reach the file.
            names.push_back(hostName);
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int folded = _stricmp(a.c_str(), b.c_str());
        // Names that differ only in case, such as "Save" and "save", can both exist on the host.
        // Comparing their bytes gives them a fixed order, where the folded comparison alone would
        // leave it open.
        return folded != 0 ? folded < 0 : a < b;
    });
    return true;
}

// Fills the record of the next name that still exists; false at the end of the list.
bool fillNext(Search& search, LPWIN32_FIND_DATAA data) {
    while (search.next < search.hostNames.size()) {
        // The index moves on before the file is examined, so a vanished name is passed over once
        // and not met again.
        const std::string& hostName = search.hostNames[search.next++];
        struct stat st {};
        // stat follows links, so a link to a directory is listed as a directory, with the times of
        // what it leads to.
        if (::stat((search.directory + "/" + hostName).c_str(), &st) != 0) {
            continue; // gone since the search started, or a dangling link
        }
        WIN32_FIND_DATAA out;
        out.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
        if (!(st.st_mode & S_IWUSR)) {
            out.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
        }
        out.ftCreationTime = fileTimeOf(st.st_ctim);
        out.ftLastAccessTime = fileTimeOf(st.st_atim);
        out.ftLastWriteTime = fileTimeOf(st.st_mtim);
        const uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
        out.nFileSizeHigh = DWORD(size >> 32);
        out.nFileSizeLow = DWORD(size & 0xFFFFFFFFu);
        std::string name;
        windowsNameOf(hostName, name);
        std::memcpy(out.cFileName, name.c_str(), name.size() + 1);
        // The record is written only once it is complete, so a caller's data stays unchanged at
        // the end of the list. With null data the search still advances by one name.
        if (data) {
            *data = out;
        }
        return true;
    }
    return false;
}

} // namespace

bool PathMatchesWildcard(LPCSTR name, LPCSTR pattern) {
    if (!name || !pattern) {
        return false;
    }
    // A trailing "." stands for "no extension": "*." takes the names without a dot.
    const size_t length = std::strlen(pattern);
    // For "README" and "*." the dot is cut off and "*" matches. A name with a dot goes on to the
    // plain comparison, where "a.txt" fails because it does not end in a dot.
    if (length > 0 && pattern[length - 1] == '.' && !std::strchr(name, '.')) {
        return matchFrom(name, std::string(pattern, length - 1).c_str());
    }
    return matchFrom(name, pattern);
}

HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
    if (!fileName || !*fileName) {
        Fail(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::string text = fileName;
    const size_t separator = text.find_last_of("\\/");
    const bool drivePrefix = text.size() >= 2 && text[1] == ':';
    // "C:*.txt" lists the drive's current directory; "dir\" alone matches nothing, as on Windows.
    const size_t nameStart = separator != std::string::npos ? separator + 1 : drivePrefix ? 2 : 0;
    const std::string directoryText = nameStart == 0 ? "." : text.substr(0, nameStart);
    auto search = std::make_unique<Search>();
    if (!MapToHostPath(directoryText.c_str(), search->directory) ||
        !listMatches(search->directory, text.substr(nameStart), search->hostNames)) {
        return INVALID_HANDLE_VALUE;
    }
    // The first record is filled before the search enters the table, so when nothing matches no
    // handle exists and the unique_ptr frees the search.
    if (!fillNext(*search, findData)) {
        Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE handle = AddKernelObject(std::move(search));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL FindNextFileA(HANDLE findFile, LPWIN32_FIND_DATAA findData) {
    Search* search = FindKernelObject<Search>(findFile);
    if (!search) {
        return FALSE;
    }
    // At the end of the list the handle stays valid and further calls give the same error, until
    // FindClose releases it.
    return fillNext(*search, findData) ? TRUE : Fail(ERROR_NO_MORE_FILES);
}

BOOL FindClose(HANDLE findFile) {
    // RemoveKernelObject accepts any kind of object, so this check keeps FindClose from closing a
    // file handle passed by mistake.
    if (!FindKernelObject<Search>(findFile)) {
        return FALSE;
    }
    return RemoveKernelObject(findFile) ? TRUE : FALSE;
}
