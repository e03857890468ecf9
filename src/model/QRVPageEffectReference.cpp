/*
 * Reads a transition's name and property class from the next sub-folder, turning a failure into a
 * reference that names no effect.
 */
#include "model/QRVPageEffectReference.h"

#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFileFolderGuard.h"

#include <exception>

namespace {

constexpr uint32_t kNextSubFolder = 0;

} // namespace

void QRVPageEffectReference::Read(QRVCompiledFile& file) {
    m_name = "";
    m_propertiesClass = QRVObjectCode();
    try {
        // A failure can come after the name was read, so the handler clears it again.
        ReadFromOpenFolder(file);
    } catch (...) {
        // A broken transition must not cost the page: the page is shown without it.
        m_name = "";
    }
}

void QRVPageEffectReference::ReadFromOpenFolder(QRVCompiledFile& file) {
    QRVFileFolderGuard folder(file);
    folder.Open(QRVObjectCode::None(), kNextSubFolder, false, false, true);
    m_name.Read(file);
    QRVObjectCode propertiesClass;
    // A local takes the code, so a failed lookup leaves the member unset.
    if (file.ReadFirstClassCode(propertiesClass, QRVObjectCode::kClassKeyLength))
        m_propertiesClass = propertiesClass;
    folder.Close();
}
