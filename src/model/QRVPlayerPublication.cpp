/*
 * Reads the whole publication from its folder and keeps what the run needs of it. Read takes the
 * colour depth and palette from the folder's own record, then the search dictionary, the
 * container-library request and the properties from successive sub-folders, and last the chapters.
 * Since each sub-folder is found merely as the next one, the order of these calls is part of the
 * format.
 */
#include "model/QRVPlayerPublication.h"

#include "platform/WinGdi.h"
#include "platform/WinUser.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFileFolderGuard.h"
#include "resources/QRVClassRegistry.h"
#include "richtext/KXRichText.h"

namespace {

// Sub-folders of the publication's folder are found in stored order, each as "the next one".
constexpr uint32_t kNextSubFolder = 0;
constexpr uint32_t kPaletteColourDepth = 8;

const QRVClassRegistration registration(QRVPublication::kCategory, QRVPublication::kKind,
                                        QRVCreateObject<QRVPlayerPublication>);

// Opens the next sub-folder with its data record.
void OpenNextSection(QRVFileFolderGuard& section) {
    section.Open(QRVObjectCode::None(), kNextSubFolder, false, false, true);
}

bool ScreenIsPaletteBased() {
    HDC screen = GetDC(nullptr);
    const bool palette = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
    ReleaseDC(nullptr, screen);
    return palette;
}

} // namespace

// Builds the class word from the class's own category and kind, with number 0, for a publication
// not created by the registry.
QRVPlayerPublication::QRVPlayerPublication()
    : QRVPublication(QRVObjectCode(kCategory, kKind, 0).GetClassWord(), 0) {}

QRVPlayerPublication::QRVPlayerPublication(uint32_t classWord, int32_t number)
    : QRVPublication(classWord, number) {}

void QRVPlayerPublication::Read(QRVCompiledFile& file) {
    // ReadPalette may set no palette at all, so one from an earlier read has to go first.
    m_Palette.reset();
    QRVFileFolderGuard folder(file);
    folder.Open(GetCode(), QRVObjectCode::kClassKeyLength, false, true, true);
    // The depth must be known before ReadPalette, which chooses by it.
    ReadOptional(m_ColourDepth, kDefaultColourDepth, [&] { return ReadUInt32(file); });
    ReadPalette(file);
    ReadSearchDictionary(file);
    ReadContainerLibraryRequest(file);
    ReadPropertiesSection(file);
    // The character set is known once the properties are read, and it is set for KXRichText as a
    // whole before the chapters are read.
    KXRichText::SetCharacterSet(m_Properties.m_CharacterSet);
    ReadChildren(file);
    folder.Close();
}

// Depth 8 takes the stored colours. Another depth, such as 24, takes the default palette on a
// palette-based screen and none on other screens.
void QRVPlayerPublication::ReadPalette(QRVCompiledFile& file) {
    if (m_ColourDepth == kPaletteColourDepth)
        m_Palette = QRVPaletteRecord::Read(file);
    else if (ScreenIsPaletteBased())
        m_Palette = QRVPaletteRecord::Default();
}

void QRVPlayerPublication::ReadSearchDictionary(QRVCompiledFile& file) {
    QRVFileFolderGuard section(file);
    OpenNextSection(section);
    uint32_t length = 0;
    ReadOptional(length, 0u, [&] { return ReadUInt32(file); });
    // The length is checked against what the record holds before anything is allocated for it.
    if (length > file.GetDataLeft())
        throw QRVFileIncompleteReadException();
    // A length of 0 empties the dictionary, including bytes left from an earlier read.
    m_SearchDictionary.resize(length);
    if (length != 0)
        file.ReadExact(m_SearchDictionary.data(), length);
    section.Close();
}

void QRVPlayerPublication::ReadContainerLibraryRequest(QRVCompiledFile& file) {
    QRVFileFolderGuard section(file);
    OpenNextSection(section);
    uint8_t wanted = 0;
    ReadOptional(wanted, uint8_t{0}, [&] { return ReadUInt8(file); });
    m_WantsContainerLibrary = wanted != 0;
    section.Close();
}

void QRVPlayerPublication::ReadPropertiesSection(QRVCompiledFile& file) {
    QRVFileFolderGuard section(file);
    OpenNextSection(section);
    m_Properties.Read(file);
    section.Close();
}
