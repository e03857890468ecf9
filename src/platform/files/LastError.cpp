/*
 * Keeps a Win32 last-error code for each thread and translates errno values into such codes. Fail
 * and FailFromErrno store a code and return false, so a caller can record a failure and leave in
 * one statement. The other helpers split host paths, vet a newly opened descriptor and recognise
 * shared directories.
 */
#include "platform/files/FileInternals.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

static thread_local DWORD t_lastError = ERROR_SUCCESS;

DWORD GetLastError() {
    return t_lastError;
}
void SetLastError(DWORD error) {
    t_lastError = error;
}

namespace qrv::files {

static bool parentDirectoryExists(const std::string& hostPath) {
    struct stat st {};
    return ::stat(ParentOf(hostPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

DWORD WinErrorFromErrno(int error, const std::string& hostPath) {
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        // For "/a/b/c" the answer is "file not found" if /a/b is a directory, else "path not
        // found". Without a path there is nothing to look up, and the file is taken to be what is
        // missing.
        return (hostPath.empty() || parentDirectoryExists(hostPath)) ? ERROR_FILE_NOT_FOUND
                                                                     : ERROR_PATH_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ELOOP: // a link where none may be followed
    case ETXTBSY:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY:
        return ERROR_SHARING_VIOLATION;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Must directly follow the failed call, before anything else can change errno.
bool FailFromErrno(const std::string& hostPath) {
    SetLastError(WinErrorFromErrno(errno, hostPath));
    return false;
}

bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

// "/a/b" gives "/a", "/a" gives "/" and "a" gives "."; "/" and "." give themselves, which lets a
// walk upwards notice its end.
std::string ParentOf(const std::string& hostPath) {
    const size_t slash = hostPath.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

std::string BaseNameOf(const std::string& hostPath) {
    const size_t slash = hostPath.find_last_of('/');
    return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

// Looks at the open descriptor, not the name, so the answer holds for the very file in use. Takes
// ownership on failure: the descriptor is then closed.
bool TakeRegularFile(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Fail(ERROR_ACCESS_DENIED);
    }
    // O_NONBLOCK mattered only while opening; later reads and writes are to block as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return true;
}

bool IsSharedDirectory(const std::string& hostDirectory) {
    struct stat st {};
    if (::stat(hostDirectory.c_str(), &st) != 0) {
        return false;
    }
    // Sticky and writable by group or others, as mode 1777 is; mode 0777 alone does not count.
    return (st.st_mode & S_ISVTX) && (st.st_mode & (S_IWGRP | S_IWOTH));
}

} // namespace qrv::files
