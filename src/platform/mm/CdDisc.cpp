/*
 * Builds the track table of a CD from the sound files in the root of the CD-ROM drive. ReadCdDisc
 * picks one file for each track number, opens it to learn its length and passes the lengths to
 * LayOutCdDisc, which places the tracks end to end. When there is no drive or no readable sound,
 * it returns false and leaves the caller's disc as it was.
 */
#include "platform/mm/CdDisc.h"

#include "platform/WinBase.h"
#include "platform/mm/SoundFile.h"

#include <cctype>

uint32_t KCdDisc::EndFrame() const {
    // The frame just after the last track; a disc without tracks ends where its first would start.
    return tracks.empty() ? kCdFirstTrackFrame : tracks.back().startFrame + tracks.back().lengthFrames;
}

int TrackNumberOfName(const std::string& name) {
    std::string extension;
    // "track01" and the dot make 8 characters, so "Track01.wav" fits with 8 + 3 = 11 while
    // "track011.wav" does not. The result 0 means no track, which is also what "track00" gives.
    if (name.size() < 8 || !SoundFileExtension(name, extension) || name.size() != 8 + extension.size())
        return 0;
    for (size_t i = 0; i < 5; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != "track"[i])
            return 0;
    if (!std::isdigit(static_cast<unsigned char>(name[5])) ||
        !std::isdigit(static_cast<unsigned char>(name[6])))
        return 0;
    return (name[5] - '0') * 10 + (name[6] - '0');
}

KCdDisc LayOutCdDisc(const std::map<int, std::pair<std::string, uint64_t>>& files) {
    KCdDisc disc;
    if (files.empty())
        return disc;
    // The highest number sets the count, and gaps are filled with tracks of no length. Files 1 and
    // 3 give three tracks, the second starting on the same frame as the third.
    const int count = files.rbegin()->first;
    uint32_t start = kCdFirstTrackFrame;
    for (int number = 1; number <= count; ++number) {
        KCdTrack track;
        track.startFrame = start;
        auto found = files.find(number);
        if (found != files.end() && !found->second.first.empty()) {
            track.path = found->second.first;
            // Rounded up, so a last part frame still belongs to the track.
            track.lengthFrames =
                static_cast<uint32_t>((found->second.second + kCdSamplesPerFrame - 1) / kCdSamplesPerFrame);
        }
        start += track.lengthFrames;
        disc.tracks.push_back(track);
    }
    return disc;
}

namespace {

// The root of the first drive, in letter order, that the drive map marks as the CD-ROM.
std::string CdRomRoot() {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string drive = std::string(1, letter) + ":";
        if (GetDriveTypeA(drive.c_str()) == DRIVE_CDROM)
            return drive + "\\";
    }
    return {};
}

} // namespace

bool ReadCdDisc(KCdDisc& disc) {
    const std::string root = CdRomRoot();
    if (root.empty())
        return false;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((root + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    std::map<int, std::string> names;
    do {
        const std::string name = found.cFileName;
        const int number = TrackNumberOfName(name);
        // Two files for one number: the first in name order counts.
        if (number >= 1 && number <= kCdMostTracks && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            (!names.count(number) || name < names[number]))
            names[number] = name;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::map<int, std::pair<std::string, uint64_t>> files;
    bool anySound = false;
    for (const auto& [number, name] : names) {
        const std::string path = root + name;
        // A file that is no readable sound is a data track.
        if (auto reader = KSoundFileReader::OpenFile(path)) {
            files[number] = {path, reader->LengthFrames()};
            anySound = true;
        } else {
            // The empty path keeps the track's number in the table, with no length.
            files[number] = {std::string(), 0};
        }
    }
    if (!anySound)
        return false;
    disc = LayOutCdDisc(files);
    return true;
}
