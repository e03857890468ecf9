// Shared inner workings of the platform's file calls: error mapping, drive roots, shared-directory rule.
#pragma once

#include "platform/WinBase.h"

#include <memory>
#include <string>
#include <vector>

namespace qrv::files {

// The Windows error for a POSIX errno. ENOENT becomes ERROR_PATH_NOT_FOUND when the parent directory of
// hostPath is missing, else ERROR_FILE_NOT_FOUND.
DWORD WinErrorFromErrno(int error, const std::string& hostPath = std::string());
// Sets the last error from errno (and hostPath as above); always answers false, for `return fail(...)`.
bool FailFromErrno(const std::string& hostPath = std::string());
bool Fail(DWORD error);

// The host directory of a drive letter (upper case): the mapped one, or the private per-user directory,
// made with mode 0700 when missing. False when no private directory can be had.
bool HostRootOfDrive(char letter, std::string& root);
// Whether the letter is mapped by QRV_DRIVES, and whether it is the CD-ROM.
bool IsDriveMapped(char letter, bool* isCdrom);
void ReloadDriveMap();
// The directories the drive letters stand for: each mapped drive's, and the private folder holding the
// unmapped drives' directories (when one can be had).
std::vector<std::string> DriveDirectories();
std::string CurrentDriveMapError();
// The drive of the current directory, or 0 when it lies on the POSIX root.
char CurrentDrive();

std::string ParentOf(const std::string& hostPath);
std::string BaseNameOf(const std::string& hostPath);
// A directory that others may write into but where the sticky bit protects each entry (as /tmp): files
// made there are never opened through a symbolic link.
bool IsSharedDirectory(const std::string& hostDirectory);

// Keeps a descriptor opened with O_NONBLOCK when it is a regular file, and makes it blocking again; closes
// anything else (a directory, a FIFO, a device) and answers false with ERROR_ACCESS_DENIED.
bool TakeRegularFile(int fd);

// Writes every byte, going on after short writes; false with errno set.
bool WriteAll(int fd, const char* data, size_t size);

// Atomic replacement in two steps: a new file beside the target, made exclusively and never through a
// link (its descriptor, or -1 with errno), then flushed and renamed over the target. Finishing with
// keep = false, or any failure, removes the new file and leaves the target as it was.
int BeginAtomicReplace(const std::string& target, std::string& temporary);
bool FinishAtomicReplace(int fd, const std::string& temporary, const std::string& target, bool keep);

// The table behind file and search handles: identifiers count up and are never handed out twice, so a
// stale handle finds nothing.
struct KernelObject {
    virtual ~KernelObject() = default;
};
HANDLE AddKernelObject(std::unique_ptr<KernelObject> object);
// The live object of that kind, or null (with ERROR_INVALID_HANDLE as the last error).
template <class Kind> Kind* FindKernelObject(HANDLE handle);
KernelObject* FindAnyKernelObject(HANDLE handle);
bool RemoveKernelObject(HANDLE handle);

template <class Kind> Kind* FindKernelObject(HANDLE handle) {
    Kind* object = dynamic_cast<Kind*>(FindAnyKernelObject(handle));
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return object;
}

} // namespace qrv::files
