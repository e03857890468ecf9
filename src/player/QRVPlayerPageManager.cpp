/*
 * Loads the objects of a page from the compiled file on demand and remembers each loaded page in
 * an entry list. LoadPage adds an entry only after a complete read, and TrimCache later deletes
 * the objects and the entry together. The list owns its entries but not the pages they point to.
 */
#include "player/QRVPlayerPageManager.h"

#include "foundation/KXListIterationGuard.h"
#include "interfaces/QRVApp.h"
#include "model/QRVPage.h"
#include "model/QRVPublication.h"
#include "platform/WinTime.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVCompiledFileGuard.h"
#include "qrvfile/QRVFileException.h"
#include "qrvfile/QRVFileFolderGuard.h"

namespace {

// Climbs from the page's parent, so the page may sit at any depth; null when no publication is
// above it.
QRVPublication* FindPublicationOf(QRVPage& page) {
    for (QRVRecursiveObjectContainer* node = page.GetParent(); node; node = node->GetParent()) {
        if (auto* publication = dynamic_cast<QRVPublication*>(node))
            return publication;
    }
    return nullptr;
}

} // namespace

// Frees the entries only; the pages and their objects are left alone.
QRVPlayerPageManager::~QRVPlayerPageManager() {
    Entry* entry = nullptr;
    while (m_entries.GetAt(entry, 0)) {
        m_entries.Remove(entry);
        delete entry;
    }
}

bool QRVPlayerPageManager::LoadPage(QRVPage& page) {
    // A page already listed keeps its first load time, so the trim goes by age of loading, not by
    // last use.
    if (FindEntry(page))
        return true;
    QRVCompiledFileOpener* opener = g_pQRVApp ? g_pQRVApp->GetCompiledFileOpener() : nullptr;
    if (!opener)
        return false;
    QRVCompiledFileGuard guard(*opener);
    if (!guard.Open() || !ReadPageObjects(*guard.GetFile(), page))
        return false;
    m_entries.Append(new Entry{&page, timeGetTime()});
    guard.Close();
    return true;
}

bool QRVPlayerPageManager::ReadPageObjects(QRVCompiledFile& file, QRVPage& page) {
    QRVPublication* publication = FindPublicationOf(page);
    if (!publication)
        return false;
    // Set before the objects are read, and kept even if the read fails.
    page.SetRect(page.GetPageProperties().m_Rect);
    try {
        QRVFileFolderGuard root(file);
        root.Open(QRVObjectCode::None(), QRVObjectCode::kClassKeyLength, false, false, true);
        publication->ReadPageObjects(file, page);
        root.Close();
        return true;
    } catch (const QRVFileNonFatalException&) {
        // What was read before the failure would be read again by the next load.
        page.DeleteObjects();
        return false;
    } catch (...) {
        // Other failures also leave the page empty, but go on to the caller of LoadPage, which
        // then adds no entry.
        page.DeleteObjects();
        throw;
    }
}

// Forgets the page without deleting its objects; a later LoadPage would read them again.
void QRVPlayerPageManager::UnloadPage(QRVPage& page) {
    while (Entry* entry = FindEntry(page)) {
        m_entries.Remove(entry);
        delete entry;
    }
}

bool QRVPlayerPageManager::TrimCache() {
    if (m_entries.GetCount() <= kCacheSize)
        return false;
    // With eleven pages all in use there is none to free, so the list may stay above its limit.
    Entry* oldest = FindOldestUnused();
    if (!oldest)
        return false;
    oldest->m_page->DeleteObjects();
    m_entries.Remove(oldest);
    delete oldest;
    return true;
}

bool QRVPlayerPageManager::IsLoaded(const QRVPage& page) {
    return FindEntry(page) != nullptr;
}

QRVPlayerPageManager::Entry* QRVPlayerPageManager::FindEntry(const QRVPage& page) {
    KXListIterationGuard walk(m_entries);
    walk.Begin();
    Entry* entry = nullptr;
    for (bool more = m_entries.GetFirst(entry, walk.GetCursor()); more;
         more = m_entries.GetNext(entry, walk.GetCursor())) {
        if (entry->m_page == &page)
            return entry;
    }
    return nullptr;
}

QRVPlayerPageManager::Entry* QRVPlayerPageManager::FindOldestUnused() {
    KXListIterationGuard walk(m_entries);
    walk.Begin();
    Entry* oldest = nullptr;
    Entry* entry = nullptr;
    for (bool more = m_entries.GetFirst(entry, walk.GetCursor()); more;
         more = m_entries.GetNext(entry, walk.GetCursor())) {
        // With load times 500 (in use), 700 and 900 (both unused), 700 is chosen; on equal times
        // the earlier entry stays.
        if (entry->m_page->GetReferenceCount() == 0 && (!oldest || entry->m_loadTime < oldest->m_loadTime))
            oldest = entry;
    }
    return oldest;
}
