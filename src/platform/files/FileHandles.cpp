// File handles over POSIX descriptors: the handle table, CreateFileA, reading, writing, seeking.
#include "platform/files/FileInternals.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace qrv::files {

namespace {

// Guards g_objects and g_lastId only. The objects themselves are used after the lock is released,
// so it does not order two calls on the same handle.
std::mutex g_tableMutex;
std::map<uint32_t, std::unique_ptr<KernelObject>> g_objects;
uint32_t g_lastId = 0;

// Owns its descriptor: taking the object out of the table destroys it, and that closes the file.
// CloseHandle therefore has no close call of its own.
struct OpenFile : KernelObject {
    int fd = -1;
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    ~OpenFile() override {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Opening never waits: a FIFO without a writer or a device would block here, and only regular files are
// taken afterwards (see TakeRegularFile).
int openRetrying(const std::string& path, int flags) {
    int fd;
    // A signal may interrupt open before it finishes, which is no real failure, so the call is
    // repeated. The mode 0666 counts only when flags hold O_CREAT, and the process umask still
    // reduces it.
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Access with neither generic bit set becomes O_RDONLY, as open has no mode without access; such a
// handle can still be asked for its size.
int accessFlags(DWORD desiredAccess) {
    const bool read = desiredAccess & GENERIC_READ;
    const bool write = desiredAccess & GENERIC_WRITE;
    return (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
}

// Opens with the creation disposition; *existed tells whether an ALWAYS disposition found the file.
int openWithDisposition(const std::string& host, int access, DWORD disposition, bool* existed) {
    // Applies to the opens that accept an existing file. The exclusive ones do without it, because
    // O_CREAT with O_EXCL already refuses any existing name, a symbolic link included.
    const int noFollow = IsSharedDirectory(ParentOf(host)) ? O_NOFOLLOW : 0;
    *existed = false;
    switch (disposition) {
    case CREATE_NEW:
        return openRetrying(host, access | O_CREAT | O_EXCL);
    case OPEN_EXISTING:
        return openRetrying(host, access | noFollow);
    case TRUNCATE_EXISTING:
        return openRetrying(host, access | O_TRUNC | noFollow);
    case CREATE_ALWAYS:
    case OPEN_ALWAYS: {
        // Creating exclusively first makes the kernel decide whether the file is new. A separate
        // existence check could be outdated by the time of the open, and *existed would then be
        // wrong.
        const int fd = openRetrying(host, access | O_CREAT | O_EXCL);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
        *existed = true;
        // Only CREATE_ALWAYS empties the file it found; OPEN_ALWAYS keeps the contents. There is
        // no O_CREAT here, so a file removed since the first attempt makes this open fail.
        return openRetrying(host, access | noFollow | (disposition == CREATE_ALWAYS ? O_TRUNC : 0));
    }
    default:
        // No system call has run on this path, so errno is set by hand for CreateFileA to
        // translate.
        errno = EINVAL;
        return -1;
    }
}

// On a live descriptor, EBADF from read or write means it was opened without that access, for
// instance reading from an O_WRONLY file. It is reported as denied access, not as a bad handle.
DWORD ioError() {
    return errno == EBADF ? ERROR_ACCESS_DENIED : WinErrorFromErrno(errno);
}

} // namespace

HANDLE AddKernelObject(std::unique_ptr<KernelObject> object) {
    std::lock_guard lock(g_tableMutex);
    // Skip 0 (null) and 0xFFFFFFFF (INVALID_HANDLE_VALUE); four billion opens would be needed to wrap.
    do {
        ++g_lastId;
    } while (g_lastId == 0 || g_lastId == 0xFFFFFFFFu || g_objects.count(g_lastId));
    g_objects.emplace(g_lastId, std::move(object));
    return HANDLE(g_lastId);
}

// The pointer is borrowed from the table and stays valid until RemoveKernelObject takes the object
// out. No last error is set here; FindKernelObject does that, also when the object is of another
// kind.
KernelObject* FindAnyKernelObject(HANDLE handle) {
    std::lock_guard lock(g_tableMutex);
    const auto it = g_objects.find(handle.id);
    return it == g_objects.end() ? nullptr : it->second.get();
}

bool RemoveKernelObject(HANDLE handle) {
    std::unique_ptr<KernelObject> removed;
    {
        std::lock_guard lock(g_tableMutex);
        const auto it = g_objects.find(handle.id);
        if (it == g_objects.end()) {
            return Fail(ERROR_INVALID_HANDLE);
        }
        // Ownership moves out before the entry is erased, so the destructor, and the close it may
        // make, runs after the lock is released and does not hold up other handle calls.
        removed = std::move(it->second);
        g_objects.erase(it);
    }
    return true;
}

} // namespace qrv::files

using namespace qrv::files;

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD, HANDLE) {
    std::string host;
    if (!MapToHostPath(fileName, host)) {
        return INVALID_HANDLE_VALUE;
    }
    // Checked before the open, because O_TRUNC could empty the file even though the caller never
    // asked to write.
    if (creationDisposition == TRUNCATE_EXISTING && !(desiredAccess & GENERIC_WRITE)) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    bool existed = false;
    const int fd = openWithDisposition(host, accessFlags(desiredAccess), creationDisposition, &existed);
    if (fd < 0) {
        FailFromErrno(host);
        return INVALID_HANDLE_VALUE;
    }
    // TakeRegularFile has already closed the descriptor when it answers false, so closing it here
    // would be a second close.
    if (!TakeRegularFile(fd)) {
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE handle = AddKernelObject(std::make_unique<OpenFile>(fd));
    // Set last, so nothing overwrites it. A successful CREATE_ALWAYS or OPEN_ALWAYS tells through
    // it whether the file was already there.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD bytesRead, LPOVERLAPPED) {
    if (bytesRead) {
        *bytesRead = 0;
    }
    OpenFile* open = FindKernelObject<OpenFile>(file);
    if (!open) {
        return FALSE;
    }
    DWORD total = 0;
    // Short reads are continued until count is reached or the file ends. Asking for 100 bytes with
    // 40 left reads 40, then 0, and returns TRUE with *bytesRead at 40. After an error, *bytesRead
    // still holds what arrived before it.
    while (total < count) {
        const ssize_t got = ::read(open->fd, static_cast<char*>(buffer) + total, count - total);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Fail(ioError());
        }
        if (got == 0) {
            break;
        }
        total += DWORD(got);
        if (bytesRead) {
            *bytesRead = total;
        }
    }
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD bytesWritten, LPOVERLAPPED) {
    if (bytesWritten) {
        *bytesWritten = 0;
    }
    OpenFile* open = FindKernelObject<OpenFile>(file);
    if (!open) {
        return FALSE;
    }
    DWORD total = 0;
    while (total < count) {
        const ssize_t put = ::write(open->fd, static_cast<const char*>(buffer) + total, count - total);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes sets no errno and would repeat forever, so it ends the loop with an
        // error of its own.
        if (put <= 0) {
            return Fail(put < 0 ? ioError() : ERROR_WRITE_FAULT);
        }
        total += DWORD(put);
        if (bytesWritten) {
            *bytesWritten = total;
        }
    }
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
    OpenFile* open = FindKernelObject<OpenFile>(file);
    if (!open) {
        return INVALID_SET_FILE_POINTER;
    }
    // With a high half, the two halves form one signed 64-bit number: high -1 and low -10 give
    // -10. The low half goes through uint32_t so that its sign does not spill into the high bits.
    // Without a high half, distance is signed by itself.
    const int64_t offset = distanceHigh
                               ? int64_t((uint64_t(uint32_t(*distanceHigh)) << 32) | uint32_t(distance))
                               : int64_t(distance);
    int64_t base = 0;
    if (moveMethod == FILE_CURRENT) {
        base = ::lseek(open->fd, 0, SEEK_CUR);
    } else if (moveMethod == FILE_END) {
        struct stat st {};
        // The end is taken from fstat, which leaves the file position alone, so a request rejected
        // further down has moved nothing.
        base = ::fstat(open->fd, &st) == 0 ? int64_t(st.st_size) : -1;
    } else if (moveMethod != FILE_BEGIN) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (base < 0) {
        FailFromErrno();
        return INVALID_SET_FILE_POINTER;
    }
    // Both terms are within 2^63 in magnitude only when checked: a huge offset from a huge base overflows.
    if ((offset > 0 && base > INT64_MAX - offset)) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // base is not negative here, so adding a negative offset cannot overflow; only the positive
    // case needed the check above.
    const int64_t target = base + offset;
    if (target < 0) {
        Fail(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    // Without distanceHigh the caller sees 32 bits only. Targets above 0xFFFFFFFE are refused
    // before the move, since 0xFFFFFFFF would look like INVALID_SET_FILE_POINTER and larger ones
    // would lose their high half.
    if (!distanceHigh && target > int64_t(0xFFFFFFFEu)) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (::lseek(open->fd, off_t(target), SEEK_SET) < 0) {
        FailFromErrno();
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh) {
        *distanceHigh = LONG(uint32_t(uint64_t(target) >> 32));
    }
    SetLastError(ERROR_SUCCESS); // a low half of 0xFFFFFFFF is told from a failure by the last error
    return DWORD(uint64_t(target) & 0xFFFFFFFFu);
}

DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh) {
    OpenFile* open = FindKernelObject<OpenFile>(file);
    struct stat st {};
    if (!open || ::fstat(open->fd, &st) != 0) {
        if (open) {
            FailFromErrno();
        }
        return INVALID_FILE_SIZE;
    }
    const uint64_t size = uint64_t(st.st_size);
    if (fileSizeHigh) {
        *fileSizeHigh = DWORD(size >> 32);
    }
    // A size whose low half is 0xFFFFFFFF equals INVALID_FILE_SIZE, so the last error has to be
    // cleared to tell them apart. For a file of 5368709120 bytes the high half is 1 and the low
    // half 1073741824.
    SetLastError(ERROR_SUCCESS);
    return DWORD(size & 0xFFFFFFFFu);
}

// Works for every kind of object in the table, search handles included.
BOOL CloseHandle(HANDLE object) {
    return RemoveKernelObject(object) ? TRUE : FALSE;
}
