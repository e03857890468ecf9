/*
 * Turns a picture file into a global memory block that holds a packed DIB. LoadFile matches the
 * path's extension against a table of importers, runs the one that fits and locks the block it
 * returns, so that the header pointer stays valid until Free. One loader holds one picture:
 * loading again frees the earlier one first, even if the new load then fails.
 */
#include "render/KXImageLoader.h"

#include "platform/WinCrt.h"
#include "platform/WinMemory.h"
#include "platform/winsys/EventLog.h"
#include "render/QRVBmpImport.h"
#include "render/QRVCgmImport.h"
#include "render/QRVImportContext.h"
#include "render/QRVJpegImport.h"
#include "render/QRVPcxImport.h"
#include "render/QRVPhotoCdImport.h"
#include "render/QRVPngImport.h"
#include "render/QRVTgaImport.h"

#include <cstring>

namespace {

// Adapts an importer that reports through a reference to the table's signature, which returns the
// status.
uint16_t ImportBmp(const KXString& path, HGLOBAL& picture) {
    uint16_t status = 0;
    importBmpImage(path, picture, status);
    return status;
}

uint16_t ImportPhotoCd(const KXString& path, HGLOBAL& picture) {
    uint16_t status = 0;
    loadPhotoCdImage(path, picture, status);
    return status;
}

// The importers in the order their extensions are tried.
struct Importer {
    const char* extension;
    uint16_t (*import)(const KXString& path, HGLOBAL& picture);
};
constexpr Importer kImporters[] = {
    {"BMP", ImportBmp}, {"PCX", importPcxImage}, {"TGA", importTgaImage}, {"JPG", importJpegImage},
    {"CGM", importCgmImage},   {"PNG", importPngImage}, {"PCD", ImportPhotoCd},
};

} // namespace

KXImageLoader::~KXImageLoader() {
    Free();
}

void KXImageLoader::Free() {
    if (!m_Picture)
        return;
    // Gives back the lock taken in LoadFile before the block is freed.
    GlobalUnlock(m_Picture);
    GlobalFree(m_Picture);
    m_Picture = HGLOBAL();
    m_Header = nullptr;
}

KXString KXImageLoader::ExtensionOf(const KXString& path) {
    const char* text = path.GetBuffer();
    if (!text)
        return KXString();
    const char* dot = std::strrchr(text, '.');
    const char* separator = std::strrchr(text, '\\');
    // Either separator counts and the later one wins: in dir.old/pic the dot lies before the
    // slash, so there is no extension.
    if (const char* slash = std::strrchr(text, '/'); slash && (!separator || slash > separator))
        separator = slash;
    if (!dot || dot == text || (separator && dot < separator) || dot == separator + 1)
        return KXString();
    return KXString(dot + 1);
}

int KXImageLoader::LoadFile(const KXString& path) {
    Free();
    // Stands as the status when no importer matches, whether the extension is empty or merely
    // unfamiliar.
    m_Status = kImportNoExtension;
    const KXString extension = ExtensionOf(path);
    for (const Importer& importer : kImporters) {
        if (extension.GetLength() == 0 || _stricmp(extension.GetBuffer(), importer.extension) != 0)
            continue;
        if (importer.import) {
            HGLOBAL picture{};
            m_Status = importer.import(path, picture);
            if (m_Status == kImportOk) {
                m_Picture = picture;
                m_Header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(picture));
                return 1;
            }
            // m_Picture has not taken the block over, so whatever the failed importer left is
            // freed here.
            GlobalFree(picture);
        }
        break;
    }
    LogEvent(KLogRecord("error")
                 .Str("what", "picture not imported")
                 .Str("file", path.GetBuffer())
                 .Int("status", m_Status));
    return 0;
}
