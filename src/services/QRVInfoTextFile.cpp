#include "services/QRVInfoTextFile.h"

#include "platform/KTextFile.h"
#include "platform/WinBase.h"
#include "platform/winsys/EventLog.h"

#include <string>

namespace {

enum class PathState { missing, regularFile, other };

PathState StateOf(const char* path) {
    CrtStat status;
    if (crt_stat(path, &status) != 0)
        return PathState::missing;
    return (status.mode & CRT_S_IFREG) != 0 ? PathState::regularFile : PathState::other;
}

// A publication made for Windows never needs to write outside its own tree, the drives or the temporary
// directory, so a name that climbs out of them (or a POSIX name) is refused.
bool MayWrite(const char* path, const std::vector<std::string>& places) {
    std::string host;
    if (!MapToHostPath(path, host))
        return false;
    std::vector<std::string> hostPlaces;
    for (const std::string& place : places) {
        std::string hostPlace;
        if (!place.empty() && MapToHostPath(place.c_str(), hostPlace))
            hostPlaces.push_back(hostPlace);
    }
    return IsHostPathOnDrivesOrInside(host, hostPlaces);
}

void LogRefused(const char* path, const char* why) {
    LogEvent(KLogRecord("error").Str("what", std::string("store information: ") + why).Str("file", path));
}

} // namespace

bool ReadInfoTextFile(const char* path, KXString& text) {
    // A pipe or a device would block or never end; only files are read.
    if (StateOf(path) != PathState::regularFile)
        return false;
    std::unique_ptr<KTextFile> file = KTextFile::Open(path, "rt");
    if (file == nullptr)
        return false;
    const std::string content = file->ReadAll();
    // KXString keeps the characters before the first zero byte.
    text.Assign(content.data(), static_cast<int32_t>(content.size()));
    return true;
}

bool WriteInfoTextFile(const char* path, const KXString& text, bool replace,
                       const std::vector<std::string>* places) {
    if (path == nullptr)
        path = "";
    if (places != nullptr && !MayWrite(path, *places)) {
        LogRefused(path, "the file lies outside the places a publication may write");
        return false;
    }
    if (StateOf(path) == PathState::other) {
        LogRefused(path, "the name is not a regular file");
        return false;
    }
    std::unique_ptr<KTextFile> file = KTextFile::Open(path, replace ? "wt" : "a+t");
    bool ok = file != nullptr;
    if (ok) {
        const bool written =
            file->Write(text.GetBuffer() ? text.GetBuffer() : "", static_cast<size_t>(text.GetLength()));
        ok = file->Close() && written;
    }
    LogEvent(KLogRecord("file_written").Str("file", path).Bool("append", !replace).Bool("ok", ok));
    return ok;
}
