// Shared libraries loaded by name, from the program's own directory only.
#include "platform/WinBase.h"
#include "platform/WinShell.h"
#include "platform/shell/LoadedLibraries.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

std::mutex g_mutex;
std::map<uint32_t, void*> g_modules;
uint32_t g_nextModule = 32; // handles are above 31, as the callers test
std::string g_programDirectoryForTests;

std::string realPathOf(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string programDirectory() {
    if (!g_programDirectoryForTests.empty())
        return realPathOf(g_programDirectoryForTests);
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return std::string();
    self[n] = '\0';
    return directoryOf(self);
}

// A library named for Windows ("x.dll", any case) is the same name ending in ".so" here.
std::string withLinuxSuffix(const std::string& name) {
    if (name.size() >= 4) {
        std::string tail = name.substr(name.size() - 4);
        for (char& c : tail)
            c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (tail == ".dll")
            return name.substr(0, name.size() - 4) + ".so";
    }
    return name;
}

} // namespace

// Only a full path names a library: a bare or relative name would be looked up from the current directory.
static bool isFullPath(const char* name) {
    const bool drive = std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
                       (name[2] == '\\' || name[2] == '/');
    return drive || name[0] == '/';
}

HMODULE LoadLibraryA(LPCSTR fileName) {
    std::string host;
    if (!fileName || !isFullPath(fileName) || !MapToHostPath(withLinuxSuffix(fileName).c_str(), host)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return HMODULE();
    }
    const std::string real = realPathOf(host);
    std::lock_guard lock(g_mutex);
    const std::string allowed = programDirectory();
    if (real.empty() || allowed.empty() || directoryOf(real) != allowed) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return HMODULE();
    }
    void* library = ::dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return HMODULE();
    }
    const uint32_t id = g_nextModule++;
    g_modules[id] = library;
    return HMODULE(id);
}

void* GetProcAddress(HMODULE module, LPCSTR name) {
    std::lock_guard lock(g_mutex);
    const auto found = g_modules.find(module.id);
    void* symbol = found == g_modules.end() || !name ? nullptr : ::dlsym(found->second, name);
    if (!symbol)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return symbol;
}

BOOL FreeLibrary(HMODULE module) {
    std::lock_guard lock(g_mutex);
    const auto found = g_modules.find(module.id);
    if (found == g_modules.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ::dlclose(found->second);
    g_modules.erase(found);
    return TRUE;
}

void SetProgramDirectoryForTesting(const std::string& hostDirectory) {
    std::lock_guard lock(g_mutex);
    g_programDirectoryForTests = hostDirectory;
}

std::vector<void*> ExportOfEveryLoadedLibrary(const char* name) {
    std::lock_guard lock(g_mutex);
    std::vector<void*> found;
    // Handles rise with each load, so the map's order is the order of loading.
    for (const auto& [id, library] : g_modules)
        if (void* symbol = ::dlsym(library, name))
            found.push_back(symbol);
    return found;
}
