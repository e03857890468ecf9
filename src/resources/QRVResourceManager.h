// The cache of the publication's media: resources named by number, their bytes loaded in blocks on
// demand, kept while locked, purged least recently used first under a memory budget, and the pictures of
// the pages on screen and to come preloaded one per idle turn.
#pragma once

#include "platform/WinTypes.h"
#include "qrvfile/QRVObjectCode.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QRVExternalResourceIdentifier;
class QRVInternalResourceIdentifier;
class QRVResource;
class QRVResourceFile;
class QRVResourceManager;

// Resource kinds, as resource files report them.
namespace resourcekind {
constexpr int32_t kNone = 0, kOther = 1, kPicture = 2, kMetafile = 3, kEnhancedMetafile = 4, kWave = 5,
                  kAvi = 6, kFlic = 7, kMidi = 8, kText = 9, kDeviceVideo = 10, kInternalPicture = 12,
                  kInternalVideo = 13, kVectorDrawing = 14, kRichText = 15;
}

// The kind a file name's last three characters give, without regard to case; kOther for anything else.
int32_t resourceKindFromExtension(const char* name);

class QRVResourceBlock {
public:
    static constexpr uint32_t kLargeBlockLimit = 0x7FFF;
    static constexpr uint32_t kUnknownSize = 0xFFFFFFFF;

    QRVResourceBlock(QRVResource& resource, uint32_t handle, uint32_t offset, uint32_t size, int32_t key0,
                     uint32_t key1, int32_t lockCount);
    QRVResourceBlock(const QRVResourceBlock&) = delete;
    QRVResourceBlock& operator=(const QRVResourceBlock&) = delete;
    // Unloads a loaded block.
    ~QRVResourceBlock();

    // Whether the block covers (offset, size); an unknown size covers the rest of the item.
    bool Covers(uint32_t offset, uint32_t size, bool exactStart) const;
    void TakeSmallerKeys(int32_t key0, uint32_t key1);
    // Loads an unloaded block first; false when that fails.
    bool Lock();
    void Unlock();
    void Unload();
    bool IsLarge() const { return m_size > kLargeBlockLimit; }

    uint32_t GetHandle() const { return m_handle; }
    bool IsLoaded() const { return m_loaded; }
    int32_t GetLockCount() const { return m_lockCount; }
    DWORD GetLastUse() const { return m_lastUse; }
    void* GetMemory() const { return m_memory; }
    uint32_t GetOffset() const { return m_offset; }
    uint32_t GetSize() const { return m_size; }

private:
    bool Load();

    QRVResource& m_resource;
    uint32_t m_handle;
    uint32_t m_key1;
    int32_t m_key0;
    DWORD m_lastUse = 0;
    int32_t m_lockCount;
    bool m_loaded = false;
    void* m_memory = nullptr;
    uint32_t m_offset;
    uint32_t m_size;
};

class QRVResource {
public:
    static constexpr uint32_t kUnknownSize = 0xFFFFFFFF;

    QRVResource(QRVResourceManager& manager, uint32_t number, std::unique_ptr<QRVResourceFile> file,
                int32_t key0, uint32_t key1);
    QRVResource(const QRVResource&) = delete;
    QRVResource& operator=(const QRVResource&) = delete;
    virtual ~QRVResource();

    // Locks the whole item, loading it when needed.
    virtual bool Lock();
    virtual void Unlock();

    // The handle of the first block that covers the request, or of a new one; 0 when the resource has
    // made all the blocks its handles can number.
    uint32_t GetBlock(uint32_t size, uint32_t offset, int32_t key0, uint32_t key1, bool exactStart);
    QRVResourceBlock* FindBlock(uint32_t handle);
    // The block most recently added; null when there is none.
    QRVResourceBlock* FirstBlock() { return m_blocks.empty() ? nullptr : m_blocks.front().get(); }
    void DiscardBlocks();
    // Locked as a whole or in any block.
    bool IsLocked() const;
    // Whether the block that would serve a lock of the whole item holds the bytes.
    bool IsLoaded() const;
    // Asks the file the first time.
    uint32_t GetSize();
    void SetSize(uint32_t size) { m_size = size; }
    bool AddUser(const QRVObjectCode& pageCode);
    const std::vector<QRVObjectCode>& GetUsers() const { return m_users; }

    uint32_t GetNumber() const { return m_number; }
    QRVResourceFile& GetFile() const { return *m_file; }
    QRVResourceManager& GetManager() const { return m_manager; }
    int32_t GetKey0() const { return m_key0; }
    uint32_t GetKey1() const { return m_key1; }
    int32_t GetLockCount() const { return m_lockCount; }
    const std::vector<std::unique_ptr<QRVResourceBlock>>& GetBlocks() const { return m_blocks; }

private:
    QRVResourceManager& m_manager;
    uint32_t m_number;
    std::unique_ptr<QRVResourceFile> m_file;
    uint32_t m_size = kUnknownSize;
    int32_t m_lockCount = 0;
    uint32_t m_blockCounter = 1;
    // The most recently added first.
    std::vector<std::unique_ptr<QRVResourceBlock>> m_blocks;
    uint32_t m_wholeItemBlock = 0;
    int32_t m_key0;
    uint32_t m_key1;
    std::vector<QRVObjectCode> m_users;
};

class QRVResourceManager {
public:
    static constexpr uint32_t kMinimumBudget = 0x400000;
    static constexpr uint32_t kMaxBlocks = 10000;
    static constexpr uint32_t kMaxLargeBlocks = 200;
    static constexpr uint32_t kMaxSmallBlocks = 100;
    static constexpr int kExpectedSlots = 10;
    // The missing-file question's flags and the answer that asks to look again.
    static constexpr int32_t kMissingFileFlags = 1;
    static constexpr int kLookAgain = 2;
    // The error hook's code for a resource file that cannot be opened.
    static constexpr int32_t kOpenFailedError = 1;

    // An empty expected slot holds the all-zero code.
    struct ActivePage {
        ActivePage() { std::fill(std::begin(expected), std::end(expected), QRVObjectCode::None()); }
        QRVObjectCode page = QRVObjectCode::None();
        QRVObjectCode expected[kExpectedSlots];
    };

    QRVResourceManager();
    QRVResourceManager(const QRVResourceManager&) = delete;
    QRVResourceManager& operator=(const QRVResourceManager&) = delete;
    virtual ~QRVResourceManager();

    virtual void NoOperation(uint32_t, uint32_t, uint32_t, uint32_t) {}
    // The number of the resource for the identifier, made on first use; 0 when it cannot be had.
    virtual uint32_t OpenInternalResource(const QRVInternalResourceIdentifier& identifier, int32_t key0,
                                          uint32_t key1, uint32_t firstBlockSize);
    virtual uint32_t OpenExternalResource(const QRVExternalResourceIdentifier& identifier, int32_t key0,
                                          uint32_t key1, uint32_t firstBlockSize);
    virtual uint32_t GetBlockHandle(uint32_t number, int32_t key0, uint32_t key1, uint32_t offset,
                                    uint32_t size, bool exactStart);
    // A failure is told to the application's error hook.
    virtual bool OpenResourceFile(uint32_t number);
    virtual void CloseResourceFile(uint32_t number);
    virtual bool ReleaseResource(uint32_t number);
    virtual bool LockResource(uint32_t number);
    virtual void UnlockResource(uint32_t number);
    // Of the block most recently added to the resource; answers the size (0 without a block).
    virtual uint32_t GetFirstBlockInfo(uint32_t number, void*& memory, uint32_t& size);
    virtual bool LockBlock(uint32_t handle);
    virtual void UnlockBlock(uint32_t handle);
    // Recomputes the budget from the machine's free memory and purges down to it.
    virtual void UpdateBudget();
    virtual bool IsReady() { return true; }
    // Memory for a block of that size, purging first to stay within the budget and the block caps.
    // Throws QRVNewFailException when the system refuses a large block.
    virtual void* Allocate(uint32_t bytes);
    virtual void Free(void* memory, uint32_t bytes);
    virtual void DiscardResourceBlocks(QRVResource& resource);

    bool GetBlockInfo(uint32_t handle, void*& memory, uint32_t& size, uint32_t& offset);
    // 0 when no resource has the number.
    int32_t GetResourceKind(uint32_t number);
    uint32_t GetResourceSize(uint32_t number);
    QRVResourceFile* GetResourceFile(uint32_t number);
    QRVResource* FindResource(uint32_t number);

    void AddActivePage(const QRVObjectCode& pageCode);
    void RemoveActivePage(const QRVObjectCode& pageCode);
    // Into the active page's first empty slot; nothing when all are taken.
    void AddExpectedPage(const QRVObjectCode& activePageCode, const QRVObjectCode& expectedPageCode);
    // False for a number that no resource has.
    bool AddResourceUser(uint32_t number, const QRVObjectCode& pageCode);

    // The pictures that the active pages use or expect, in preload order.
    void BuildPreloadQueue();
    void ClearPreloadQueue();
    // Loads the first queued picture that is not loaded and fits; answers whether one was. Not re-entrant.
    bool PreloadNext();
    bool CanPreload(uint32_t size);
    // Unloads the least recently used unlocked block of an allowed size, from the least needed resources
    // first; never one used during the present message. False when none can go.
    bool PurgeOneBlock(bool small, bool large);

    uint32_t GetBudget() const { return m_budget; }
    uint64_t GetMemoryInUse() const { return m_memoryInUse; }
    uint32_t GetBlockCount() const { return m_blockCount; }
    uint32_t GetLargeBlockCount() const { return m_largeBlockCount; }
    uint32_t GetSmallBlockCount() const { return m_smallBlockCount; }
    const std::vector<uint32_t>& GetPreloadQueue() const { return m_preloadQueue; }
    const std::vector<ActivePage>& GetActivePages() const { return m_activePages; }
    size_t GetResourceCount() const { return m_resources.size(); }

private:
    uint32_t ComputeBudget();
    void PurgeToFit(uint64_t request);
    uint32_t NextResourceNumber();
    QRVResource* FindResourceOfBlock(uint32_t handle, QRVResourceBlock*& block);
    uint32_t AddResource(std::unique_ptr<QRVResourceFile> file, int32_t key0, uint32_t key1,
                         uint32_t firstBlockSize);
    // A first block size of 0 makes none; 0xFFFFFFFF stands for the whole item.
    void MakeFirstBlock(QRVResource& resource, int32_t key0, uint32_t key1, uint32_t firstBlockSize);
    bool IsUsedByActivePage(const QRVResource& resource) const;
    bool IsExpectedByActivePage(const QRVResource& resource) const;
    // Whether the new resource goes before the queued one.
    bool PreloadsBefore(QRVResource& candidate, QRVResource& queued) const;

    std::vector<std::unique_ptr<QRVResource>> m_resources;
    uint32_t m_resourceCounter = 1;
    uint32_t m_budget = kMinimumBudget;
    uint64_t m_memoryInUse = 0;
    uint32_t m_blockCount = 0;
    uint32_t m_largeBlockCount = 0;
    uint32_t m_smallBlockCount = 0;
    std::vector<ActivePage> m_activePages;
    std::vector<uint32_t> m_preloadQueue;
    // Queued resources whose preload failed: passed over until the queue is built again.
    std::unordered_set<uint32_t> m_failedPreloads;
    bool m_preloading = false;
    // The global memory behind each large block's bytes.
    std::unordered_map<void*, HGLOBAL> m_largeBlocks;
};
