// The program's own path, environment variables and the temporary directory.
#include "platform/files/FileInternals.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Copies text with its terminator when it fits; answers the length, or the size needed when it does not.
DWORD copyOrNeed(const std::string& text, LPSTR buffer, DWORD size) {
    // A size equal to the text's length is too small, since the terminator needs one byte more.
    // "/tmp/" has 5 characters: size 5 answers 6 and leaves the buffer alone, size 6 copies and
    // answers 5.
    if (!buffer || size <= text.size()) {
        return DWORD(text.size() + 1);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return DWORD(text.size());
}

std::string programPath() {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    // readlink writes no terminator, so the string is built from the returned count; a failed call
    // gives an empty string.
    return n > 0 ? std::string(buffer.data(), size_t(n)) : std::string();
}

} // namespace

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    if (module) {
        SetLastError(ERROR_MOD_NOT_FOUND); // no other module is loaded by this name
        return 0;
    }
    const std::string path = programPath();
    if (path.empty()) {
        SetLastError(ERROR_GEN_FAILURE);
        return 0;
    }
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // An answer equal to size marks truncation, since a full copy answers at most size - 1. With
    // size 10 and a 20-character path, 9 characters and the terminator are stored and 10 is
    // returned.
    if (path.size() >= size) {
        std::memcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    return DWORD(path.size());
}

const char* crt_getenv(const char* name) {
    return name ? std::getenv(name) : nullptr;
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    const char* value = crt_getenv(name);
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return copyOrNeed(value, buffer, size);
}

std::string LookUpTempDirectory(std::initializer_list<const char*> variableNames) {
    for (const char* name : variableNames) {
        const char* value = crt_getenv(name);
        // A variable that is set but empty is passed over like an unset one, so the result is
        // never empty and GetTempPathA may call back() on it.
        if (value && *value) {
            return value;
        }
    }
    return "/tmp";
}

DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer) {
    std::string path = LookUpTempDirectory({"TMP", "TEMP", "USERPROFILE"});
    if (path.back() != '/' && path.back() != '\\') {
        // The added separator follows the style already in the path: "C:\Temp" gains a backslash,
        // "/tmp" a slash.
        path += path.find('\\') != std::string::npos ? '\\' : '/';
    }
    return copyOrNeed(path, buffer, bufferLength);
}

std::string CurrentDirectoryText() {
    std::string directory(MAX_PATH, '\0');
    DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(directory.size()), directory.data());
    // A length that reaches the buffer's size is the size needed, terminator included, so the call
    // is repeated once with that much room. If the second answer still does not fit, the result is
    // empty.
    if (length >= directory.size()) {
        directory.resize(length);
        length = GetCurrentDirectoryA(static_cast<DWORD>(directory.size()), directory.data());
    }
    directory.resize(length < directory.size() ? length : 0);
    return directory;
}

BOOL PathIsRelativeA(LPCSTR path) {
    if (!path)
        return TRUE;
    const bool fromRoot = path[0] == '/' || path[0] == '\\';
    // The first test keeps an empty path from being read past its terminator. "C:file" counts as
    // not relative, although it has no separator after the colon.
    const bool onDrive = path[0] != '\0' && path[1] == ':';
    return !fromRoot && !onDrive;
}
