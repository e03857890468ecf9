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

bool WriteInfoTextFile(const char* path, const KXString& text, bool replace) {
    if (StateOf(path) == PathState::other)
        return false;
    std::unique_ptr<KTextFile> file = KTextFile::Open(path, replace ? "wt" : "a+t");
    if (file == nullptr)
        return false;
    const bool written =
        file->Write(text.GetBuffer() ? text.GetBuffer() : "", static_cast<size_t>(text.GetLength()));
    const bool closed = file->Close();
    LogEvent(
        KLogRecord("file_written").Str("file", path).Bool("append", !replace).Bool("ok", written && closed));
    return written && closed;
}
