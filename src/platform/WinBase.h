// Kernel-style calls: last error, Windows paths mapped onto the drive map, files, directories, environment.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// ---- Last error
// ---------------------------------------------------------------------------------------------

#define ERROR_SUCCESS 0u
#define NO_ERROR 0u
#define ERROR_INVALID_FUNCTION 1u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_TOO_MANY_OPEN_FILES 4u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_INVALID_DRIVE 15u
#define ERROR_NOT_SAME_DEVICE 17u
#define ERROR_NO_MORE_FILES 18u
#define ERROR_WRITE_FAULT 29u
#define ERROR_READ_FAULT 30u
#define ERROR_GEN_FAILURE 31u
#define ERROR_SHARING_VIOLATION 32u
#define ERROR_HANDLE_EOF 38u
#define ERROR_NOT_SUPPORTED 50u
#define ERROR_BAD_NETPATH 53u
#define ERROR_FILE_EXISTS 80u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_DISK_FULL 112u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_INVALID_NAME 123u
#define ERROR_MOD_NOT_FOUND 126u
#define ERROR_PROC_NOT_FOUND 127u
#define ERROR_NEGATIVE_SEEK 131u
#define ERROR_DIR_NOT_EMPTY 145u
#define ERROR_MORE_DATA 234u
#define ERROR_ALREADY_EXISTS 183u
#define ERROR_ENVVAR_NOT_FOUND 203u
#define ERROR_FILENAME_EXCED_RANGE 206u
#define ERROR_DIRECTORY 267u

// Per thread, as on Windows; calls that succeed leave it alone unless their contract says otherwise.
DWORD GetLastError();
void SetLastError(DWORD error);

// ---- Paths and drives
// -----------------------------------------------------------------------------------------
//
// A Windows path ("D:\Media\a.BMP", "media/x.wav", "..\y") is mapped onto this machine once, here: both
// separators, each existing component found again without regard to case, drive letters through
// QRV_DRIVES, relative paths against the per-process current directory. docs/paths.md gives the rules.

// The host path for a Windows path, or false (last error set) for a UNC path, an empty path or a name too
// long. Components that do not exist are kept as written, so the result also names files to be created.
bool MapToHostPath(LPCSTR windowsPath, std::string& hostPath);
// Re-reads QRV_DRIVES, XDG_DATA_HOME and HOME and resets the current directory to the process's real
// one. The environment is otherwise read once, at the first path mapped.
void ReloadPathEnvironment();
// The one-line complaint about a malformed QRV_DRIVES (also written to stderr once), or "".
std::string DriveMapError();
// Whether a host path lies inside a directory that a drive letter stands for (a mapped drive's directory,
// or the private folder that holds the directories of the unmapped drives) or inside one of `others`
// (host directories). Links in the parts that exist are resolved on both sides first, so no link leads
// out; the last component itself is not resolved (openers refuse a link there).
bool IsHostPathOnDrivesOrInside(const std::string& hostPath, const std::vector<std::string>& others);

BOOL SetCurrentDirectoryA(LPCSTR path);
// The current directory as set ("D:\pub", "/home/u/pub"); returns its length, or the size needed
// (terminator included) when the buffer is too small.
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
// The current directory as a string (empty when it cannot be had).
std::string CurrentDirectoryText();
// Whether a path starts from the current directory: not from a root ("\", "/") nor on a drive ("X:").
BOOL PathIsRelativeA(LPCSTR path);

#define DRIVE_UNKNOWN 0u
#define DRIVE_NO_ROOT_DIR 1u
#define DRIVE_REMOVABLE 2u
#define DRIVE_FIXED 3u
#define DRIVE_REMOTE 4u
#define DRIVE_CDROM 5u
#define DRIVE_RAMDISK 6u

// Bit i set: drive letter A + i is mapped by QRV_DRIVES.
DWORD GetLogicalDrives();
// "D:", "D:\" or "d:": DRIVE_CDROM for the drive marked :cdrom, DRIVE_FIXED for other mapped drives,
// DRIVE_NO_ROOT_DIR otherwise. A null name asks about the current directory's drive.
UINT GetDriveTypeA(LPCSTR rootPathName);

// Windows wildcards, without regard to ASCII case: '*' any run, '?' one character; a trailing ".*" or "."
// also matches a name without a dot ("*.*" matches "README").
bool PathMatchesWildcard(LPCSTR name, LPCSTR pattern);

// ---- Files
// ----------------------------------------------------------------------------------------------------

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

using PLONG = LONG*;
struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

// Sharing modes, attributes, security and templates are accepted and ignored. Opening a directory fails
// with ERROR_ACCESS_DENIED. CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed with
// ERROR_ALREADY_EXISTS as the last error. In a shared directory (sticky and writable by others) a file is
// never opened through a symbolic link.
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// Reads up to count bytes; TRUE with 0 bytes at the end of the file.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD bytesWritten, LPOVERLAPPED overlapped);
// The distance is signed 32-bit, or signed 64-bit with *distanceHigh as its high half. Without a high half
// a new position past 32 bits fails. A position before the start fails with ERROR_NEGATIVE_SEEK.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
// Closes a file or a search handle; a dead handle fails with ERROR_INVALID_HANDLE.
BOOL CloseHandle(HANDLE object);

BOOL DeleteFileA(LPCSTR fileName);
// Fails with ERROR_ALREADY_EXISTS when the new name exists; moves across file systems by copying.
BOOL MoveFileA(LPCSTR existingFileName, LPCSTR newFileName);
BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);
BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES security);
DWORD GetFileAttributesA(LPCSTR fileName);

// File status as the C runtime's _stat gives it, with sizes and times in 64 bits.
#define CRT_S_IFDIR 0x4000u
#define CRT_S_IFREG 0x8000u
#define CRT_S_IREAD 0x0100u
#define CRT_S_IWRITE 0x0080u
#define CRT_S_IEXEC 0x0040u
struct CrtStat {
    uint32_t mode = 0; // CRT_S_IFDIR or CRT_S_IFREG, and the owner's read/write/execute bits
    int64_t size = 0;  // bytes
    int64_t mtime = 0; // seconds since 1970 (the st_ names are macros of the C library)
    int64_t atime = 0;
    int64_t ctime = 0;
};
// 0 with the status, or -1 (errno and the last error set).
int crt_stat(LPCSTR path, CrtStat* status);

// Writes the bytes to a new file beside the path (created exclusively, never through a link), flushes it
// to the disk and renames it over the path, so readers see the old content or the new, never a part. On
// failure the old file is left as it was and the new one is removed.
bool WriteFileAtomically(LPCSTR path, const void* data, size_t size);

// ---- Directory listing
// ----------------------------------------------------------------------------------------

struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    DWORD dwReserved0 = 0;
    DWORD dwReserved1 = 0;
    CHAR cFileName[MAX_PATH] = {};
    CHAR cAlternateFileName[14] = {};
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

// "dir\*.ttf": the names matching the last component, in a stable order (case-insensitive, then by
// bytes), taken when the search starts. No match: INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND; a
// missing directory gives ERROR_PATH_NOT_FOUND. The end of the list is FALSE with ERROR_NO_MORE_FILES.
HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData);
BOOL FindNextFileA(HANDLE findFile, LPWIN32_FIND_DATAA findData);
BOOL FindClose(HANDLE findFile);

// ---- Program and environment
// ----------------------------------------------------------------------------------

// The null module is the program itself (its real path). The result is cut to the buffer, terminated, and
// the answer is then the buffer's size with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// The value's length; the size needed (terminator included) when the buffer is too small; 0 with
// ERROR_ENVVAR_NOT_FOUND when the variable is not set.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
// The variable's value, or null when it is not set.
const char* crt_getenv(const char* name);
// The first of the variables, in the caller's order, that is set to a non-empty value; else "/tmp",
// where the Windows program would take "c:\".
std::string LookUpTempDirectory(std::initializer_list<const char*> variableNames);
// TMP, TEMP, USERPROFILE, else "/tmp", ending with a separator. Returns the length, or the size needed
// (terminator included) when the buffer is too small.
DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer);
