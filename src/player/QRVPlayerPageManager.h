// Keeps the pages whose objects are loaded, in loading order, and frees the oldest unused one when
// more than ten are loaded.
#pragma once

#include "foundation/KXList.h"
#include "interfaces/QRVPageManager.h"
#include "platform/WinTypes.h"

#include <cstdint>

class QRVCompiledFile;
class QRVCompiledFileOpener;

class QRVPlayerPageManager : public QRVPageManager {
public:
    // More loaded pages than this and the idle trim frees one.
    static constexpr int32_t kCacheSize = 10;

    struct Entry {
        QRVPage* m_page;
        DWORD m_loadTime;
    };

    QRVPlayerPageManager() = default;
    QRVPlayerPageManager(const QRVPlayerPageManager&) = delete;
    QRVPlayerPageManager& operator=(const QRVPlayerPageManager&) = delete;
    ~QRVPlayerPageManager() override;

    bool LoadPage(QRVPage& page) override;
    // The objects stay cached until the trim reaches the page.
    void OnNoUsers(QRVPage&) override {}
    void UnloadPage(QRVPage& page) override;

    // Frees the objects of at most one page: the one loaded first among those without users.
    // Answers whether it freed one.
    bool TrimCache();

    bool IsLoaded(const QRVPage& page);
    int32_t GetLoadedCount() const { return m_entries.GetCount(); }

private:
    Entry* FindEntry(const QRVPage& page);
    Entry* FindOldestUnused();
    // Reads the page's objects from the open file; a page that cannot be read keeps none of them.
    static bool ReadPageObjects(QRVCompiledFile& file, QRVPage& page);

    KXList<Entry*> m_entries;
};
