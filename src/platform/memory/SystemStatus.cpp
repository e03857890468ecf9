// The machine's memory figures and the system's version, as a 32-bit program on the non-NT platform sees
// them.
#include "platform/WinBase.h"
#include "platform/WinMemory.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <sys/sysinfo.h>

namespace {

std::mutex g_statusMutex;
std::optional<MEMORYSTATUS> g_fixedStatus;

constexpr uint64_t kMaxFigure = 0xFFFFFFFFu;
constexpr uint64_t kVirtualSpace = 0x80000000u; // the user half of a 32-bit address space

// Saturates, because a plain cast would wrap: 6 GiB gives 0xFFFFFFFF here, not 2 GiB.
SIZE_T Clamp32(uint64_t bytes) {
    return static_cast<SIZE_T>(bytes > kMaxFigure ? kMaxFigure : bytes);
}

// MemAvailable in bytes, or nothing when the kernel does not give it.
std::optional<uint64_t> MemAvailableFromProc() {
    std::FILE* file = std::fopen("/proc/meminfo", "re");
    if (file == nullptr) {
        return std::nullopt;
    }
    std::optional<uint64_t> result;
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        unsigned long long kib = 0;
        // The literal text must match before a number is converted, so other lines give 0 and the
        // loop reads on.
        if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
            result = static_cast<uint64_t>(kib) * 1024u;
            break;
        }
    }
    std::fclose(file);
    return result;
}

MEMORYSTATUS MachineStatus() {
    MEMORYSTATUS status;
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) {
        return status;
    }
    // sysinfo counts in units of mem_unit bytes; a unit of 0 is taken as single bytes.
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    const uint64_t total = static_cast<uint64_t>(info.totalram) * unit;
    // freeram leaves out cache the kernel could reclaim, so it serves only when MemAvailable is
    // missing.
    const uint64_t available = MemAvailableFromProc().value_or(static_cast<uint64_t>(info.freeram) * unit);
    status.dwTotalPhys = Clamp32(total);
    status.dwAvailPhys = Clamp32(available);
    status.dwTotalPageFile = Clamp32(static_cast<uint64_t>(info.totalswap) * unit);
    status.dwAvailPageFile = Clamp32(static_cast<uint64_t>(info.freeswap) * unit);
    status.dwTotalVirtual = Clamp32(kVirtualSpace);
    status.dwAvailVirtual = Clamp32(kVirtualSpace);
    // The load uses the unclamped figures, so it holds above 4 GiB: 16 GiB with 4 available gives
    // 75. The test keeps the unsigned difference from wrapping.
    const uint64_t used = total > available ? total - available : 0;
    status.dwMemoryLoad = total ? static_cast<DWORD>(used * 100 / total) : 0;
    return status;
}

} // namespace

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
    if (status == nullptr) {
        return;
    }
    std::lock_guard lock(g_statusMutex);
    *status = g_fixedStatus ? *g_fixedStatus : MachineStatus();
    // Set after the copy, which overwrites the whole structure, so a fixed status with another
    // dwLength still reports the right size.
    status->dwLength = sizeof(MEMORYSTATUS);
}

void SetMemoryStatusForTesting(const MEMORYSTATUS* status) {
    std::lock_guard lock(g_statusMutex);
    if (status == nullptr) {
        g_fixedStatus.reset();
    } else {
        g_fixedStatus = *status;
    }
}

BOOL GetVersionExA(LPOSVERSIONINFOA versionInfo) {
    // The caller has to fill in dwOSVersionInfoSize before the call. Only the exact size of the
    // ANSI structure is accepted, so a longer, extended one is refused.
    if (versionInfo == nullptr || versionInfo->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    versionInfo->dwMajorVersion = 4;
    versionInfo->dwMinorVersion = 10;
    versionInfo->dwBuildNumber = 2222;
    versionInfo->dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    std::memset(versionInfo->szCSDVersion, 0, sizeof versionInfo->szCSDVersion);
    return TRUE;
}
