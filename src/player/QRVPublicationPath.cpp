#include "player/QRVPublicationPath.h"

namespace {

constexpr const char* kPathSeparators = "/\\";

// Position just past the last separator (or past a drive's colon): where the file name starts.
size_t FileNameStart(const std::string& path) {
    size_t separator = path.find_last_of(kPathSeparators);
    if (separator != std::string::npos)
        return separator + 1;
    if (path.size() >= 2 && path[1] == ':')
        return 2;
    return 0;
}

} // namespace

std::string DirectoryOfPath(const std::string& path) {
    return path.substr(0, FileNameStart(path));
}

QRVPublicationLocation LocatePublicationFromCommandLine(const std::string& commandLine) {
    return {commandLine, DirectoryOfPath(commandLine)};
}

QRVPublicationLocation LocatePublicationBesideProgram(const std::string& moduleFileName) {
    if (moduleFileName.empty())
        return {};
    size_t nameStart = FileNameStart(moduleFileName);
    size_t dot = moduleFileName.rfind('.');
    // A dot in a directory's name is no extension of the program's.
    bool hasExtension = dot != std::string::npos && dot >= nameStart;
    std::string stem = hasExtension ? moduleFileName.substr(0, dot) : moduleFileName;
    return {stem + ".qrv", DirectoryOfPath(moduleFileName)};
}
