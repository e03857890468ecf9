/*
 * Wraps one Win32 handle in a counted open: the first Open creates the handle, later ones only
 * raise the count, and the Close that brings the count to zero releases it. Read, Write, Seek and
 * Tell need an open file, while GetSizeAndTime and Exists work from the path alone. Size and time
 * are remembered once learned.
 */
#include "qrvfile/KXWin32File.h"

#include "platform/WinBase.h"

namespace {

// The two flags restrict sharing, so setting both leaves nothing to share and the open is
// exclusive, while setting neither shares reading and writing.
DWORD ShareModeFor(uint32_t mode) {
    const bool writersOnly = (mode & KXFile::kShareWritersOnly) != 0;
    const bool readersOnly = (mode & KXFile::kShareReadersOnly) != 0;
    if (writersOnly && readersOnly) {
        return 0;
    }
    if (writersOnly) {
        return FILE_SHARE_WRITE;
    }
    if (readersOnly) {
        return FILE_SHARE_READ;
    }
    return FILE_SHARE_READ | FILE_SHARE_WRITE;
}

} // namespace

KXWin32File::~KXWin32File() {
    if (m_Handle != INVALID_HANDLE_VALUE) {
        CloseHandle(m_Handle);
    }
}

const char* KXWin32File::PathText() const {
    return m_Path.GetBuffer() != nullptr ? m_Path.GetBuffer() : "";
}

// Sizes from 4 GB up have no 32-bit form; such a file is treated as one that cannot be looked at.
bool KXWin32File::StatPath(uint32_t& size, uint32_t& time) const {
    CrtStat status;
    // The bound also turns away a size of exactly 4,294,967,295, so the largest one accepted is
    // 4,294,967,294 bytes.
    if (crt_stat(PathText(), &status) != 0 || status.size < 0 || status.size >= 0xFFFFFFFFLL) {
        return false;
    }
    size = static_cast<uint32_t>(status.size);
    time = static_cast<uint32_t>(status.mtime);
    return true;
}

bool KXWin32File::Open(uint32_t mode) {
    if (m_OpenCount > 0) {
        ++m_OpenCount;
        return true;
    }
    // An opening for reading refreshes the remembered size and time, and fails before a handle
    // exists if the path cannot be examined.
    if (mode & kRead) {
        uint32_t size = 0, time = 0;
        if (!StatPath(size, time)) {
            return false;
        }
        m_Size = size;
        m_Time = time;
    }
    DWORD access = 0;
    if (mode & kRead) {
        access |= GENERIC_READ;
    }
    if (mode & kWrite) {
        access |= GENERIC_WRITE;
    }
    // CREATE_ALWAYS empties a file that already exists; without kCreate a missing file is an
    // error.
    const DWORD disposition = (mode & kCreate) ? CREATE_ALWAYS : OPEN_EXISTING;
    HANDLE handle = CreateFileA(PathText(), access, ShareModeFor(mode), nullptr, disposition, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    m_Handle = handle;
    m_OpenCount = 1;
    m_Mode = mode;
    return true;
}

void KXWin32File::Close() {
    if (m_OpenCount == 0) {
        return;
    }
    if (--m_OpenCount == 0) {
        CloseHandle(m_Handle);
        // Marks the handle as gone, so that the destructor does not close it a second time.
        m_Handle = INVALID_HANDLE_VALUE;
    }
}

bool KXWin32File::Read(void* buffer, uint32_t n, uint32_t& got) {
    got = 0;
    DWORD count = 0;
    // At the end of the file ReadFile succeeds with a count of 0, so true with got 0 means that no
    // data is left.
    const bool ok = m_OpenCount > 0 && ReadFile(m_Handle, buffer, n, &count, nullptr);
    got = count;
    return ok;
}

bool KXWin32File::Write(const void* buffer, uint32_t n, uint32_t& written) {
    written = 0;
    DWORD count = 0;
    const bool ok = m_OpenCount > 0 && WriteFile(m_Handle, buffer, n, &count, nullptr);
    written = count;
    // A short write counts as a failure, though written still tells how many bytes went out.
    return ok && count == n;
}

bool KXWin32File::Seek(int32_t offset, int32_t origin) {
    if (m_OpenCount == 0 || origin < kFromStart || origin > kFromEnd) {
        return false;
    }
    // A new position of 0xFFFFFFFF is legal; only the last error tells it from a refusal.
    SetLastError(NO_ERROR);
    const DWORD position = SetFilePointer(m_Handle, offset, nullptr, static_cast<DWORD>(origin));
    return position != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR;
}

bool KXWin32File::GetSizeAndTime(uint32_t& size, uint32_t& time) {
    uint32_t statSize = 0, statTime = 0;
    if (!StatPath(statSize, statTime)) {
        return false;
    }
    // Remembered values win over fresh ones, but the path must still be examined successfully for
    // the call to answer true.
    if (m_Size == kUnknown) {
        m_Size = statSize;
    }
    if (m_Time == kUnknown) {
        m_Time = statTime;
    }
    size = m_Size;
    time = m_Time;
    return true;
}

bool KXWin32File::Exists() {
    uint32_t size = 0, time = 0;
    return GetSizeAndTime(size, time);
}

uint32_t KXWin32File::Tell() {
    if (m_OpenCount == 0) {
        return kUnknown;
    }
    // A move by 0 from the current position changes nothing and returns where the file stands.
    return SetFilePointer(m_Handle, 0, nullptr, FILE_CURRENT);
}
