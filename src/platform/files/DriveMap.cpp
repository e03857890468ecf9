// The drive map: QRV_DRIVES, the private per-user directories of unmapped drives, drive types.
#include "platform/files/FileInternals.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qrv::files {

namespace {

// Maps DOS drive letters to host directories from the QRV_DRIVES variable, and gives unmapped
// letters a directory of their own under a private base. The map is read on first use by
// stateLocked and again by ReloadDriveMap; parseEntry checks each entry. All functions share
// g_state, and those declared outside the unnamed namespace that touch it take g_mutex first.
// HostRootOfDrive resolves mapped and private drives alike, whereas GetLogicalDrives and
// GetDriveTypeA go through IsDriveMapped and report mapped letters only.
struct MappedDrive {
    std::string root;
    bool cdrom = false;
};

struct DriveMapState {
    bool loaded = false;
    // Slot 0 is A and slot 25 is Z; an empty slot is an unmapped drive.
    std::array<std::optional<MappedDrive>, 26> drives;
    // Empty unless the last load found QRV_DRIVES malformed.
    std::string error;
    std::string privateBase; // "" when neither XDG_DATA_HOME nor a home directory is known
};

DriveMapState g_state;
// Guards g_state. It is not recursive, so loadLocked and stateLocked expect the caller to hold it
// and must not lock it themselves.
std::mutex g_mutex;

const char* const kCdromMarker = ":cdrom";

std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        return home;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // The lookup can succeed and still find no entry, hence the separate test of found. Its
    // strings lie in the local buffer, so the path must be copied into the returned string before
    // the buffer goes away.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return std::string();
}

std::string privateBaseDirectory() {
    // A relative XDG_DATA_HOME is invalid and is ignored, as the base-directory rules require.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
        return std::string(data) + "/qrvplayer";
    }
    const std::string home = homeDirectory();
    return home.empty() ? std::string() : home + "/.local/share/qrvplayer";
}

std::string withoutTrailingSlashes(std::string path) {
    // Stops at one character so that the root directory stays "/", while "/mnt/cd//" becomes
    // "/mnt/cd".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// One "L=/dir" or "L=/dir:cdrom" entry; false when it is not one.
bool parseEntry(const std::string& entry, std::array<std::optional<MappedDrive>, 26>& drives) {
    if (entry.size() < 3 || entry[1] != '=') {
        return false;
    }
    // Clearing this bit turns a lower-case letter into upper case, 'd' into 'D'; the range test
    // then refuses whatever is not a letter.
    const char letter = char(entry[0] & ~0x20);
    if (letter < 'A' || letter > 'Z') {
        return false;
    }
    MappedDrive drive;
    drive.root = entry.substr(2);
    const size_t markerLength = std::char_traits<char>::length(kCdromMarker);
    // The root must be longer than the marker, so "D=:cdrom" keeps its text and is refused below
    // for not starting with a slash.
    if (drive.root.size() > markerLength &&
        drive.root.compare(drive.root.size() - markerLength, markerLength, kCdromMarker) == 0) {
        drive.cdrom = true;
        drive.root.resize(drive.root.size() - markerLength);
    }
    // A letter that is already mapped makes the entry invalid, so a duplicate is an error and does
    // not replace the first mapping.
    if (drive.root.empty() || drive.root[0] != '/' || drives[size_t(letter - 'A')]) {
        return false;
    }
    drive.root = withoutTrailingSlashes(drive.root);
    drives[size_t(letter - 'A')] = drive;
    return true;
}

void loadLocked() {
    // Starts from an empty state, so a reload also drops the old map and error. The private base
    // is set before QRV_DRIVES is examined and therefore remains when that is unset or malformed.
    g_state = DriveMapState{};
    g_state.loaded = true;
    g_state.privateBase = privateBaseDirectory();
    const char* value = std::getenv("QRV_DRIVES");
    if (!value) {
        return;
    }
    const std::string text = value;
    // Entries collect in a local map that is copied to the state after the last one parses, so an
    // error halfway leaves no drive mapped.
    std::array<std::optional<MappedDrive>, 26> drives;
    size_t start = 0;
    // Equality lets a final semicolon yield one empty entry, which is skipped: for "C=/a;" the
    // second round starts at 5, the text's size, and the third start of 6 ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string entry = text.substr(start, end - start);
        if (!entry.empty() && !parseEntry(entry, drives)) {
            // A half-understood map could send files to the wrong place: the whole value is ignored.
            g_state.error = "qrvplayer: QRV_DRIVES=\"" + text + "\" is malformed at \"" + entry +
                            "\": expected LETTER=/absolute/directory[:cdrom] entries separated by ';'";
            std::fprintf(stderr, "%s\n", g_state.error.c_str());
            return;
        }
        start = end + 1;
    }
    g_state.drives = drives;
}

DriveMapState& stateLocked() {
    if (!g_state.loaded) {
        loadLocked();
    }
    return g_state;
}

// mkdir -p for the private directories, each level made owner-only.
bool makePrivateDirectories(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode) || Fail(ERROR_PATH_NOT_FOUND);
    }
    const std::string parent = ParentOf(path);
    // Missing parents are made first, from the top down. The comparison ends the recursion at a
    // path that is its own parent.
    if (parent != path && !makePrivateDirectories(parent)) {
        return false;
    }
    // EEXIST is accepted because another process may create the directory between the check and
    // this call.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return FailFromErrno();
    }
    return true;
}

} // namespace

// Expects an upper-case letter and refuses others. The root is written only on success; for an
// unmapped drive this call also creates the directory, so D gets "drive_d" under the private base.
bool HostRootOfDrive(char letter, std::string& root) {
    std::lock_guard lock(g_mutex);
    DriveMapState& state = stateLocked();
    if (letter < 'A' || letter > 'Z') {
        return Fail(ERROR_INVALID_DRIVE);
    }
    if (const auto& mapped = state.drives[size_t(letter - 'A')]) {
        root = mapped->root;
        return true;
    }
    if (state.privateBase.empty()) {
        return Fail(ERROR_PATH_NOT_FOUND);
    }
    const std::string directory = state.privateBase + "/drive_" + char(letter | 0x20);
    if (!makePrivateDirectories(directory)) {
        return false;
    }
    root = directory;
    return true;
}

// False for unmapped letters, even though HostRootOfDrive can give them a private directory. The
// isCdrom pointer may be null and is left untouched when the answer is false.
bool IsDriveMapped(char letter, bool* isCdrom) {
    std::lock_guard lock(g_mutex);
    DriveMapState& state = stateLocked();
    if (letter < 'A' || letter > 'Z' || !state.drives[size_t(letter - 'A')]) {
        return false;
    }
    if (isCdrom) {
        *isCdrom = state.drives[size_t(letter - 'A')]->cdrom;
    }
    return true;
}

std::vector<std::string> DriveDirectories() {
    std::lock_guard lock(g_mutex);
    DriveMapState& state = stateLocked();
    std::vector<std::string> directories;
    for (const auto& drive : state.drives) {
        if (drive) {
            directories.push_back(drive->root);
        }
    }
    if (!state.privateBase.empty()) {
        // The base stands for all private drives at once, as their directories lie beneath it. It
        // is listed whether or not it has been created yet.
        directories.push_back(state.privateBase);
    }
    return directories;
}

void ReloadDriveMap() {
    std::lock_guard lock(g_mutex);
    loadLocked();
}

std::string CurrentDriveMapError() {
    std::lock_guard lock(g_mutex);
    return stateLocked().error;
}

} // namespace qrv::files

std::string DriveMapError() {
    return qrv::files::CurrentDriveMapError();
}

DWORD GetLogicalDrives() {
    DWORD mask = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (qrv::files::IsDriveMapped(letter, nullptr)) {
            // Bit 0 is A, so a map with C and D gives 4 + 8 = 12.
            mask |= 1u << (letter - 'A');
        }
    }
    return mask;
}

UINT GetDriveTypeA(LPCSTR rootPathName) {
    char letter = 0;
    if (!rootPathName) {
        letter = qrv::files::CurrentDrive();
    } else {
        const std::string name = rootPathName;
        // Accepts "D:", "D:\" and "D:/" in either case. Anything longer, such as a path below the
        // root, is answered with DRIVE_NO_ROOT_DIR. The size is tested first so that the indexed
        // characters exist.
        const bool wellFormed =
            (name.size() == 2 || (name.size() == 3 && (name[2] == '\\' || name[2] == '/'))) && name[1] == ':';
        if (!wellFormed) {
            return DRIVE_NO_ROOT_DIR;
        }
        letter = char(name[0] & ~0x20);
    }
    bool cdrom = false;
    if (!qrv::files::IsDriveMapped(letter, &cdrom)) {
        return DRIVE_NO_ROOT_DIR;
    }
    return cdrom ? DRIVE_CDROM : DRIVE_FIXED;
}
