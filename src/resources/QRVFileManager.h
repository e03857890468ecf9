// Turns external resource identifiers into full paths and unopened files: beside the publication, on the
// CD-ROM, or as written.
#pragma once

#include "foundation/KXString.h"
#include "qrvfile/QRVFileDataObject.h"

class KXFile;
class QRVExternalResourceIdentifier;

class QRVFileManager : public QRVFileDataObject {
public:
    // Finds the CD-ROM root: the first drive, in letter order, whose type is CD-ROM.
    QRVFileManager();
    ~QRVFileManager() override = default;

    void Read(QRVCompiledFile&) override {}
    bool Validate() override { return true; }
    // Location -1: the path as written; 1: the base directory followed directly by the path; 2: the CD-ROM
    // root, a backslash unless the path starts with one, then the path. False, the output unchanged, for
    // any other code and for location 2 on a machine without a CD-ROM.
    virtual bool ResolvePath(const QRVExternalResourceIdentifier& identifier, KXString& path);

    // An unopened file for the identifier's path, owned by the caller; null when the path cannot be
    // resolved. A picture (kind 2) is read through the picture layer's file, whose bytes are the picture
    // as a packed DIB.
    KXFile* OpenFile(const QRVExternalResourceIdentifier& identifier);

    // The picture layer, above this one, registers how its picture files are made (answers the maker
    // before; without one pictures are read as they are stored).
    using ImageFileMaker = KXFile* (*)(const KXString& path);
    static ImageFileMaker SetImageFileMaker(ImageFileMaker maker);

    // The publication's drive and directory, ending with its separator.
    void SetBaseDirectory(const KXString& directory) { m_baseDirectory = directory; }
    void GetBaseDirectory(KXString& directory) const { directory = m_baseDirectory; }
    // A drive letter and a colon ("D:"), or empty without a CD-ROM drive.
    const KXString& GetCdRomRoot() const { return m_cdRomRoot; }

private:
    KXString m_baseDirectory;
    KXString m_cdRomRoot;
};

// The player's file manager: path resolution is the base's own.
class QRVPlayerFileManager : public QRVFileManager {
public:
    bool ResolvePath(const QRVExternalResourceIdentifier& identifier, KXString& path) override {
        return QRVFileManager::ResolvePath(identifier, path);
    }
};
