/*
 * Restores an outside file reference from its sub-folder in stored order, and compares two
 * references with the cheap tests first.
 */
#include "resources/QRVExternalResourceIdentifier.h"

#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFileFolderGuard.h"

#include <cstring>

namespace {

constexpr uint32_t kNextSubFolder = 0;

} // namespace

void QRVExternalResourceIdentifier::Read(QRVCompiledFile& file) {
    QRVFileFolderGuard folder(file);
    folder.Open(QRVObjectCode::None(), kNextSubFolder, false, false, true);
    m_path.Read(file);
    // The cast restores the sign: a stored 0xFFFF becomes -1, which is kPathAsWritten.
    m_locationCode = static_cast<int16_t>(ReadUInt16(file));
    // One signed byte in the file.
    ReadOptional(m_kind, 0, [&] { return static_cast<int32_t>(static_cast<int8_t>(ReadUInt8(file))); });
    folder.Close();
}

bool QRVExternalResourceIdentifier::IsSameResource(const QRVExternalResourceIdentifier& other) const {
    if (m_locationCode != other.m_locationCode || m_kind != other.m_kind)
        return false;
    if (m_path.GetLength() != other.m_path.GetLength())
        return false;
    // The lengths are known to be equal here, so the comparison stays inside both buffers; two
    // empty paths match without their buffers being touched.
    return m_path.GetLength() == 0 || std::memcmp(m_path.GetBuffer(), other.m_path.GetBuffer(),
                                                  static_cast<size_t>(m_path.GetLength())) == 0;
}
