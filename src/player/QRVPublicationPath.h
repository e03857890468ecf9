// Where the publication file is and which directory its relative media paths start from.
#pragma once

#include <string>

struct QRVPublicationLocation {
    std::string path;
    // Ends with its separator; empty when the path names no directory.
    std::string baseDirectory;
};

// The whole command line is the publication's path.
QRVPublicationLocation LocatePublicationFromCommandLine(const std::string& commandLine);

// Without a command line the publication lies beside the program under the program's own name with the
// extension "qrv", which replaces the program's extension or is appended when it has none.
QRVPublicationLocation LocatePublicationBesideProgram(const std::string& moduleFileName);

// The drive and directory of a path, separator included ("/opt/p/show" gives "/opt/p/").
std::string DirectoryOfPath(const std::string& path);
