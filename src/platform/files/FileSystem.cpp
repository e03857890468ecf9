// Whole-file and directory calls: delete, move, copy, make directories, attributes, status, atomic replace.
#include "platform/files/FileInternals.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace qrv::files;

// Moves data forward and size down by what each write took, so a short write resumes at the first
// unwritten byte. A size of 0 succeeds without a call.
bool qrv::files::WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            if (put == 0) {
                // A write of 0 bytes leaves errno untouched, so one is supplied; callers translate
                // errno after a false answer.
                errno = EIO;
            }
            return false;
        }
        data += put;
        size -= size_t(put);
    }
    return true;
}

namespace {

// Copies the bytes of one open descriptor to another.
bool copyContent(int from, int to) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (!WriteAll(to, buffer.data(), size_t(got))) {
            return false;
        }
    }
}

// Copies a regular file; with exclusive set an existing target is left alone and the copy fails.
bool copyHostFile(const std::string& from, const std::string& to, bool exclusive) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return FailFromErrno(from);
    }
    struct stat st {};
    // Opening a directory read-only succeeds on POSIX, so it has to be turned away here, before
    // the target is created or emptied.
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(in);
        return Fail(ERROR_ACCESS_DENIED);
    }
    const int noFollow = IsSharedDirectory(ParentOf(to)) ? O_NOFOLLOW : 0;
    // The choice is between O_EXCL and O_TRUNC together with noFollow. Exclusive creation needs no
    // O_NOFOLLOW, as it fails on an existing link anyway.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC | noFollow);
    // The source's permission bits, less the umask, go to a newly created target; an existing one
    // keeps its own.
    const int out = ::open(to.c_str(), flags, st.st_mode & 0777);
    if (out < 0) {
        // close may change errno, so the reason open failed is kept across it.
        const int error = errno;
        ::close(in);
        errno = error;
        return FailFromErrno(to);
    }
    const bool copied = copyContent(in, out);
    const int error = errno;
    ::close(in);
    // close stands first in the condition so that the target is closed even after a failed copy.
    // Its result counts because some file systems report a failed write only at close. If the copy
    // had failed already, that earlier error is the one reported.
    if (::close(out) != 0 || !copied) {
        errno = copied ? errno : error;
        return FailFromErrno(to);
    }
    return true;
}

// The generator is seeded once and then moves on with each call. The result is 16 hexadecimal
// digits. Names need not be unique, as BeginAtomicReplace creates exclusively and tries again on a
// clash.
std::string randomSuffix() {
    static std::random_device device;
    static std::mt19937_64 generator(device());
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

} // namespace

int qrv::files::BeginAtomicReplace(const std::string& target, std::string& temporary) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The new file lies in the target's own directory because rename cannot cross file
        // systems. For "/d/save.dat" the name is "/d/.save.dat.", 16 digits and ".tmp".
        temporary = ParentOf(target) + "/." + BaseNameOf(target) + "." + randomSuffix() + ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try; a missing directory or lack of
        // permission would fail the same way 16 times.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

namespace {

// The renamed entry belongs to the directory, not to the file, so flushing the file alone does not
// ensure that the new name survives a power loss.
void syncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // best effort: the rename is already visible to every reader
        ::close(fd);
    }
}

} // namespace

BOOL DeleteFileA(LPCSTR fileName) {
    std::string host;
    if (!MapToHostPath(fileName, host)) {
        return FALSE;
    }
    // unlink removes a symbolic link itself, not the file it leads to, and refuses directories.
    return ::unlink(host.c_str()) == 0 ? TRUE : FailFromErrno(host);
}

BOOL MoveFileA(LPCSTR existingFileName, LPCSTR newFileName) {
    std::string from;
    std::string to;
    if (!MapToHostPath(existingFileName, from) || !MapToHostPath(newFileName, to)) {
        return FALSE;
    }
    struct stat st {};
    // lstat looks at a link itself, as the rename does. It also separates a missing source from
    // trouble with the target, and supplies the type needed for the move across file systems.
    if (::lstat(from.c_str(), &st) != 0) {
        return FailFromErrno(from);
    }
    // RENAME_NOREPLACE makes the check for an existing target and the rename one step, so a file
    // that appears in between is not overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return TRUE;
    }
    if (errno == EEXIST) {
        return Fail(ERROR_ALREADY_EXISTS);
    }
    // EXDEV means the two paths lie on different file systems. Only a regular file is then copied
    // and deleted; a directory or link ends in the error below.
    if (errno == EXDEV && S_ISREG(st.st_mode)) {
        if (!copyHostFile(from, to, true)) {
            // An existing target gets the same error here as from the direct rename, whichever way
            // the move went.
            return GetLastError() == ERROR_FILE_EXISTS ? Fail(ERROR_ALREADY_EXISTS) : FALSE;
        }
        // The source goes only after the copy is complete. If this removal fails, both files
        // remain and the call reports failure.
        return ::unlink(from.c_str()) == 0 ? TRUE : FailFromErrno(from);
    }
    return FailFromErrno(to);
}

BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
    std::string from;
    std::string to;
    if (!MapToHostPath(existingFileName, from) || !MapToHostPath(newFileName, to)) {
        return FALSE;
    }
    return copyHostFile(from, to, failIfExists != FALSE) ? TRUE : FALSE;
}

BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES) {
    std::string host;
    if (!MapToHostPath(pathName, host)) {
        return FALSE;
    }
    if (::mkdir(host.c_str(), 0777) == 0) {
        return TRUE;
    }
    if (errno == EEXIST) {
        return Fail(ERROR_ALREADY_EXISTS);
    }
    // mkdir creates only the last name, so ENOENT concerns the path leading to it and never means
    // a missing file.
    return errno == ENOENT ? Fail(ERROR_PATH_NOT_FOUND) : FailFromErrno(host);
}

DWORD GetFileAttributesA(LPCSTR fileName) {
    std::string host;
    struct stat st {};
    if (!MapToHostPath(fileName, host)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    if (::stat(host.c_str(), &st) != 0) {
        FailFromErrno(host);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // Read-only follows the owner's write bit alone, whoever runs the program; group and other
    // permissions play no part.
    if (!(st.st_mode & S_IWUSR)) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    return attributes;
}

int crt_stat(LPCSTR path, CrtStat* status) {
    std::string host;
    struct stat st {};
    if (!MapToHostPath(path, host)) {
        errno = ENOENT;
        return -1;
    }
    if (::stat(host.c_str(), &st) != 0) {
        FailFromErrno(host);
        return -1;
    }
    // A null status turns the call into a plain existence check, which still answers 0 or -1.
    if (status) {
        CrtStat out;
        // Anything that is neither a directory nor a regular file, such as a FIFO, gets no type
        // bit, only the permission bits added below.
        out.mode = S_ISDIR(st.st_mode) ? CRT_S_IFDIR : S_ISREG(st.st_mode) ? CRT_S_IFREG : 0;
        out.mode |= (st.st_mode & S_IRUSR) ? CRT_S_IREAD : 0;
        out.mode |= (st.st_mode & S_IWUSR) ? CRT_S_IWRITE : 0;
        out.mode |= (st.st_mode & S_IXUSR) ? CRT_S_IEXEC : 0;
        out.size = int64_t(st.st_size);
        out.mtime = int64_t(st.st_mtime);
        out.atime = int64_t(st.st_atime);
        out.ctime = int64_t(st.st_ctime);
        *status = out;
    }
    return 0;
}

bool qrv::files::FinishAtomicReplace(int fd, const std::string& temporary, const std::string& target,
                                     bool keep) {
    // The order matters: contents are flushed, the descriptor is closed, and only then does the
    // name change, so the target never names a file whose data has not been flushed. With keep
    // false the flush is skipped, but the descriptor is still closed.
    bool done = keep && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && done) {
        done = false;
        error = errno;
    }
    // rename replaces a link at the target by the new file: it never writes through it.
    if (done && ::rename(temporary.c_str(), target.c_str()) == 0) {
        syncDirectory(ParentOf(target));
        return true;
    }
    if (done) {
        error = errno;
    }
    ::unlink(temporary.c_str());
    // unlink may have changed errno, so the first failure is put back. When keep is false the last
    // error is left for the caller to set.
    errno = error;
    return keep ? FailFromErrno(target) : false;
}

bool WriteFileAtomically(LPCSTR path, const void* data, size_t size) {
    std::string target;
    if (!MapToHostPath(path, target)) {
        return false;
    }
    std::string temporary;
    const int fd = BeginAtomicReplace(target, temporary);
    if (fd < 0) {
        return FailFromErrno(target);
    }
    const bool written = WriteAll(fd, static_cast<const char*>(data), size);
    if (!written) {
        // The write's errno is kept across the cleanup so that the caller learns why writing
        // failed, for instance a full disk.
        const int error = errno;
        FinishAtomicReplace(fd, temporary, target, false);
        errno = error;
        return FailFromErrno(target);
    }
    return FinishAtomicReplace(fd, temporary, target, true);
}
