/*
 * Registers the page class, reads a page's settings and ties the loading of its objects to the
 * inherited reference count. Load and Release bring in the page manager just at the edges of use,
 * for the first user and the last one.
 */
#include "model/QRVPlayerPage.h"

#include "interfaces/QRVApp.h"
#include "interfaces/QRVPageManager.h"
#include "model/QRVChapter.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFileFolderGuard.h"
#include "resources/QRVClassRegistry.h"

namespace {

const QRVClassRegistration registration(QRVPage::kCategory, QRVPage::kKind, QRVCreateObject<QRVPlayerPage>);

QRVPageManager* GetPageManager() {
    return g_pQRVApp ? g_pQRVApp->GetPageManager() : nullptr;
}

} // namespace

void QRVPlayerPage::Read(QRVCompiledFile& file) {
    QRVFileFolderGuard folder(file);
    folder.Open(GetCode(), QRVObjectCode::kKeyLength, false, true, true);
    m_properties.Read(file);
    m_layout.SetDesignRect(m_properties.m_Rect);
    folder.Close();
}

bool QRVPlayerPage::IsHorizontallyStretched() {
    // Without a chapter the width stays 0, so a page of any other width gets the base class's
    // answer.
    int32_t width = 0, height = 0;
    if (const QRVChapter* chapter = GetChapter())
        chapter->GetSize(width, height);
    return width != m_properties.m_Rect.GetWidth() && QRVPage::IsHorizontallyStretched();
}

bool QRVPlayerPage::IsVerticallyStretched() {
    int32_t width = 0, height = 0;
    if (const QRVChapter* chapter = GetChapter())
        chapter->GetSize(width, height);
    return height != m_properties.m_Rect.GetHeight() && QRVPage::IsVerticallyStretched();
}

bool QRVPlayerPage::Load() {
    // Later users find the objects loaded already. A failure returns before the base class is
    // called.
    if (m_referenceCount == 0) {
        QRVPageManager* manager = GetPageManager();
        if (!manager || !manager->LoadPage(*this))
            return false;
    }
    return QRVPage::Load();
}

void QRVPlayerPage::Release() {
    // Noted before the base class releases, since that call may change the count.
    const bool lastUser = m_referenceCount == 1;
    QRVPage::Release();
    if (lastUser)
        if (QRVPageManager* manager = GetPageManager())
            manager->OnNoUsers(*this);
}
