/*
 * Turns a resource identifier into a path and then into a file object that is not yet opened. The
 * constructor looks for a disc drive once, ResolvePath joins a starting directory with the stored
 * path, and OpenFile chooses the kind of file. The picture file maker is a global shared by all
 * managers.
 */
#include "resources/QRVFileManager.h"

#include "platform/WinBase.h"
#include "qrvfile/KXWin32File.h"
#include "resources/QRVExternalResourceIdentifier.h"
#include "resources/QRVResourceManager.h"

namespace {

constexpr int kDriveLetters = 26;

} // namespace

QRVFileManager::QRVFileManager() {
    const DWORD drives = GetLogicalDrives();
    for (int i = 0; i < kDriveLetters; ++i) {
        // Bit i of the mask stands for the letter 'A' + i, so bit 3 is "D:".
        if ((drives & (1u << i)) == 0)
            continue;
        const char name[3] = {static_cast<char>('A' + i), ':', '\0'};
        if (GetDriveTypeA(name) == DRIVE_CDROM) {
            m_cdRomRoot = name;
            return;
        }
    }
}

bool QRVFileManager::ResolvePath(const QRVExternalResourceIdentifier& identifier, KXString& path) {
    const KXString& given = identifier.GetPath();
    switch (identifier.GetLocationCode()) {
    case QRVExternalResourceIdentifier::kPathAsWritten:
        path = given;
        return true;
    case QRVExternalResourceIdentifier::kBesidePublication: {
        KXString full(m_baseDirectory);
        full += given;
        path = full;
        return true;
    }
    case QRVExternalResourceIdentifier::kOnCdRom: {
        // Without a disc drive the path would start at the host's root: the media is missing instead.
        if (m_cdRomRoot.GetLength() == 0)
            return false;
        KXString full(m_cdRomRoot);
        // With root "D:", both "clips" and "\clips" become "D:\clips". The length is tested first
        // so that an empty path's first character is not read.
        if (given.GetLength() == 0 || given.GetBuffer()[0] != '\\')
            full += "\\";
        full += given;
        path = full;
        return true;
    }
    default:
        return false;
    }
}

namespace {
QRVFileManager::ImageFileMaker g_ImageFileMaker = nullptr;
} // namespace

QRVFileManager::ImageFileMaker QRVFileManager::SetImageFileMaker(ImageFileMaker maker) {
    // The previous maker is returned so that a caller can put it back later.
    const ImageFileMaker before = g_ImageFileMaker;
    g_ImageFileMaker = maker;
    return before;
}

KXFile* QRVFileManager::OpenFile(const QRVExternalResourceIdentifier& identifier) {
    KXString path;
    if (!ResolvePath(identifier, path))
        return nullptr;
    // Other kinds, and pictures while no maker is registered, get the plain file below.
    if (identifier.GetKind() == resourcekind::kPicture && g_ImageFileMaker)
        return g_ImageFileMaker(path);
    return new KXWin32File(path);
}
