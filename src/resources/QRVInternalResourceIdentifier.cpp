#include "resources/QRVInternalResourceIdentifier.h"

#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"

void QRVInternalResourceIdentifier::Read(QRVCompiledFile& file) {
    m_folderNumber = ReadInt32(file);
    // One byte in the file; the kind's other bytes stay 0.
    m_kind = ReadUInt8(file);
}
