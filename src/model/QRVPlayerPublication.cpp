#include "model/QRVPlayerPublication.h"

#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFileFolderGuard.h"
#include "resources/QRVClassRegistry.h"

namespace {

// Sub-folders of the publication's folder are found in stored order, each as "the next one".
constexpr uint32_t kNextSubFolder = 0;

const QRVClassRegistration registration(QRVPlayerPublication::kCategory, QRVPlayerPublication::kKind,
                                        QRVCreateObject<QRVPlayerPublication>);

// Opens the next sub-folder with its data record.
void OpenNextSection(QRVFileFolderGuard& section) {
    section.Open(QRVObjectCode::None(), kNextSubFolder, false, false, true);
}

} // namespace

QRVPlayerPublication::QRVPlayerPublication() : QRVFileObject(QRVObjectCode(kCategory, kKind, 0)) {}

QRVPlayerPublication::QRVPlayerPublication(uint32_t classWord, int32_t number)
    : QRVFileObject(classWord, number) {}

QRVObjectCode QRVPlayerPublication::GetFirstPageCode() const {
    // Chapters are not read, so the publication has no page.
    return QRVObjectCode::None();
}

void QRVPlayerPublication::Read(QRVCompiledFile& file) {
    QRVFileFolderGuard folder(file);
    folder.Open(GetCode(), QRVObjectCode::kClassKeyLength, false, true, true);
    ReadOptional(m_ColourDepth, kDefaultColourDepth, [&] { return ReadUInt32(file); });
    ReadSectionsBeforeProperties(file);
    ReadProperties(file);
    folder.Close();
}

void QRVPlayerPublication::ReadSectionsBeforeProperties(QRVCompiledFile& file) {
    // The search dictionary and the container-library request lie in the two sections before the
    // properties; they are passed over until the search and container libraries can use them.
    for (int passed = 0; passed < 2; ++passed) {
        QRVFileFolderGuard section(file);
        OpenNextSection(section);
        section.Close();
    }
}

void QRVPlayerPublication::ReadProperties(QRVCompiledFile& file) {
    QRVFileFolderGuard section(file);
    OpenNextSection(section);
    ReadWindowFields(file);
    ReadBehaviourFields(file);
    section.Close();
}

void QRVPlayerPublication::ReadWindowFields(QRVCompiledFile& file) {
    QRVPublicationProperties& p = m_Properties;
    p.m_Caption = ReadBool(file);
    p.m_Title.Read(file);
    p.m_FrameStyle = ReadUInt32(file);
    readIntPair(file, p.m_PositionX, p.m_PositionY);
    readIntPair(file, p.m_Width, p.m_Height);
    p.m_DisplayModeChange = ReadBool(file);
    p.m_FullScreen = ReadBool(file);
    p.m_WindowStyle = ReadUInt32(file);
}

void QRVPlayerPublication::ReadBehaviourFields(QRVCompiledFile& file) {
    QRVPublicationProperties& p = m_Properties;
    ReadOptional(p.m_Flags, 0u, [&] { return ReadUInt32(file); });
    ReadOptional(p.m_TimeOutSeconds, 600u, [&] { return ReadUInt32(file); });
    ReadOptional(p.m_TimeOutPage, QRVObjectCode::None(), [&] { return ReadObjectCode(file); });
    ReadOptional(p.m_ExitPage, QRVObjectCode::None(), [&] { return ReadObjectCode(file); });
    ReadOptional(p.m_ExitDelaySeconds, 30u, [&] { return ReadUInt32(file); });
    p.m_ExitPassword.Read(file);
    ReadOptional(p.m_DisplayModeIndex, uint8_t{0}, [&] { return ReadUInt8(file); });
    // The cursors, page colour, character set and passwords that follow are not used by the run.
}
