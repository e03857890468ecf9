/*
 * Registers the chapter class with the class registry and reads a chapter from its folder. The
 * properties come first, from a sub-folder of their own, and the pages follow.
 */
#include "model/QRVPlayerChapter.h"

#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFileFolderGuard.h"
#include "resources/QRVClassRegistry.h"

namespace {

constexpr uint32_t kNextSubFolder = 0;

const QRVClassRegistration registration(QRVChapter::kCategory, QRVChapter::kKind,
                                        QRVCreateObject<QRVPlayerChapter>);

} // namespace

void QRVPlayerChapter::Read(QRVCompiledFile& file) {
    QRVFileFolderGuard folder(file);
    folder.Open(GetCode(), QRVObjectCode::kKeyLength, false, true, false);
    {
        QRVFileFolderGuard properties(file);
        properties.Open(QRVObjectCode::None(), kNextSubFolder, false, false, true);
        m_properties.Read(file);
        properties.Close();
    }
    // The properties sub-folder is closed by now, so the pages are read from the chapter's own
    // folder.
    ReadPages(file);
    folder.Close();
}
