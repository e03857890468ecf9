/*
 * Reads an action record from its folder in the compiled file, and copies or rebinds it
 * afterwards.
 */
#include "events/QRVObjectAction.h"

#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFileFolderGuard.h"
#include "resources/QRVClassRegistry.h"

namespace {

const QRVClassRegistration registration(QRVObjectAction::kCategory, QRVObjectAction::kKind,
                                        QRVCreateObject<QRVObjectAction>);

} // namespace

// The class word is 0x00010003: category 3 in the low half, kind 1 in the high half.
QRVObjectAction::QRVObjectAction() : QRVFileDataObject(QRVClassWord(kCategory, kKind), 0) {}

QRVObjectAction::QRVObjectAction(uint32_t classWord, int32_t number) : QRVFileDataObject(classWord, number) {}

void QRVObjectAction::Read(QRVCompiledFile& file) {
    QRVFileFolderGuard folder(file);
    folder.Open(GetCode(), QRVObjectCode::kClassKeyLength, false, false, true);
    ReadFields(file);
    folder.Close();
}

// The order of the reads is the file's field order. Older versions skip the last read, which
// leaves m_extra at 0.
void QRVObjectAction::ReadFields(QRVCompiledFile& file) {
    m_target = ReadObjectCode(file);
    m_code = ReadUInt32(file);
    m_viewCode = ReadObjectCode(file);
    m_pageCode = ReadObjectCode(file);
    if (file.GetVersion() > kLastVersionWithoutExtra) {
        ReadOptional(m_extra, 0, [&] { return ReadInt32(file); });
    }
}

// A derived kind has to override this, since the copy made here holds only the base fields.
QRVObjectAction* QRVObjectAction::Clone() const {
    return new QRVObjectAction(*this);
}

bool QRVObjectAction::Bind(const QRVObjectCode& viewCode, const QRVObjectCode& pageCode) {
    m_viewCode = viewCode;
    m_pageCode = pageCode;
    return true;
}
