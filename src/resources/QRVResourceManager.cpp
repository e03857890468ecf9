/*
 * Serves media bytes from outside files and stored records through numbered resources, whose
 * blocks carry the resource's number in the upper half of their handles. An open call finds or
 * makes the resource, a lock has a block read its file into memory from Allocate, and an info call
 * then gives the pointer, to be used only while the lock is held. Allocate unloads unlocked blocks
 * to make room, so one load can push out others. The list of active pages steers both that purge
 * and the preload queue. Free adjusts the same counts as Allocate and must be given the same size.
 */
#include "resources/QRVResourceManager.h"

#include "foundation/QRVException.h"
#include "interfaces/QRVApp.h"
#include "platform/WinCrt.h"
#include "platform/WinMemory.h"
#include "qrvfile/KXFile.h"
#include "resources/QRVResourceFile.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// A handle holds the resource counter in its high 16 bits and the block counter in its low 16.
// Resource 3 has the number 0x00030000 and its second block the handle 0x00030002; masking the
// handle gives the number back.
constexpr uint32_t kNumberMask = 0xFFFF0000;
constexpr uint32_t kMaxCounter = 0xFFFF;

// The clock for the use stamps of blocks. Without an application it stands at 0, so blocks stamped
// that way all have age 0 and PurgeOneBlock picks none of them.
DWORD Now() {
    return g_pQRVApp ? g_pQRVApp->GetLastTickTime() : 0;
}

struct ExtensionKind {
    const char* extension;
    int32_t kind;
};

// Entries must be exactly three characters long, because the lookup compares three characters and
// stops at the first match.
constexpr ExtensionKind kExtensionKinds[] = {
    {"bmp", resourcekind::kPicture},
    {"gif", resourcekind::kPicture},
    {"tif", resourcekind::kPicture},
    {"tga", resourcekind::kPicture},
    {"png", resourcekind::kPicture},
    {"jpg", resourcekind::kPicture},
    {"pcx", resourcekind::kPicture},
    {"pcd", resourcekind::kPicture},
    {"cgm", resourcekind::kPicture},
    {"wmf", resourcekind::kMetafile},
    {"emf", resourcekind::kEnhancedMetafile},
    {"wav", resourcekind::kWave},
    {"avi", resourcekind::kAvi},
    {"flc", resourcekind::kFlic},
    {"fli", resourcekind::kFlic},
    {"mid", resourcekind::kMidi},
    {"rmi", resourcekind::kMidi},
    {"txt", resourcekind::kText},
    {"mpg", resourcekind::kDeviceVideo},
    {"mov", resourcekind::kDeviceVideo},
    {"cdr", resourcekind::kVectorDrawing},
    {"rtf", resourcekind::kRichText},
};

// Metafiles are not preloaded, though stored videos are; BuildPreloadQueue passes over any kind
// not named here.
bool IsPreloadedKind(int32_t kind) {
    return kind == resourcekind::kPicture || kind == resourcekind::kInternalPicture ||
           kind == resourcekind::kInternalVideo;
}

} // namespace

int32_t resourceKindFromExtension(const char* name) {
    const size_t length = name ? std::strlen(name) : 0;
    // Null counts as length 0. At least one character must stand before the extension, so "bmp"
    // alone gives kOther while "a.bmp" gives kPicture. The character before the last three is not
    // checked, and "a.jpeg" ends in "peg" and gives kOther.
    if (length < 4)
        return resourcekind::kOther;
    const char* last = name + length - 3;
    for (const ExtensionKind& entry : kExtensionKinds)
        if (_strnicmp(last, entry.extension, 3) == 0)
            return entry.kind;
    return resourcekind::kOther;
}

// ---- Blocks ----

QRVResourceBlock::QRVResourceBlock(QRVResource& resource, uint32_t handle, uint32_t offset, uint32_t size,
                                   int32_t key0, uint32_t key1, int32_t lockCount)
    : m_resource(resource), m_handle(handle), m_key1(key1), m_key0(key0), m_lockCount(lockCount),
      m_offset(offset), m_size(size) {}

QRVResourceBlock::~QRVResourceBlock() {
    Unload();
}

// With exactStart the block must begin at the offset itself; otherwise it may begin earlier. A
// block at 100 of unknown size asked for 200 bytes at 500 compares 4294967395 with 700 and covers
// them; a 32-bit sum would wrap to 99 and refuse.
bool QRVResourceBlock::Covers(uint32_t offset, uint32_t size, bool exactStart) const {
    const bool starts = exactStart ? m_offset == offset : m_offset <= offset;
    // In 64 bits, so that an unknown size covers everything after the block's start.
    return starts && uint64_t{m_offset} + m_size >= uint64_t{offset} + size;
}

// A block shared by several requests keeps the smallest value of each key, taken separately, so
// the pair may come from two different requests.
void QRVResourceBlock::TakeSmallerKeys(int32_t key0, uint32_t key1) {
    m_key0 = std::min(m_key0, key0);
    m_key1 = std::min(m_key1, key1);
}

// The stamp is set before loading, and the count rises only once the bytes are there, so a failed
// lock needs no matching Unlock. While the count is above 0, PurgeOneBlock leaves the block alone.
bool QRVResourceBlock::Lock() {
    m_lastUse = Now();
    if (!m_loaded && !Load())
        return false;
    ++m_lockCount;
    return true;
}

// A surplus call cannot take the count below 0. The new stamp makes the block's age run from its
// release, not from its lock; the bytes stay loaded until a purge or a discard.
void QRVResourceBlock::Unlock() {
    if (m_lockCount > 0)
        --m_lockCount;
    m_lastUse = Now();
}

// Opens the file through the manager, so that a failure reaches the application's error hook, then
// reads the whole block in one go. Nothing is kept in memory on failure, and a later Lock tries
// again from the start.
bool QRVResourceBlock::Load() {
    QRVResourceManager& manager = m_resource.GetManager();
    if (!manager.OpenResourceFile(m_resource.GetNumber()))
        return false;
    QRVResourceFile& file = m_resource.GetFile();
    // The file is closed on every way out, or the publication's folder chain would stay open.
    struct CloseOnExit {
        QRVResourceFile& file;
        ~CloseOnExit() { file.Close(); }
    } closer{file};
    // The size must be settled before Allocate, since it decides between large and small memory
    // and Free is later given the same figure. The resource learns it too, so later requests for
    // the whole item use the real size.
    if (m_size == kUnknownSize) {
        file.GetSize(m_size);
        m_resource.SetSize(m_size);
    }
    // This can unload other blocks, but not this one: m_loaded is still false and the purge skips
    // unloaded blocks. If it throws, the closer still closes the file.
    void* memory = manager.Allocate(m_size);
    uint32_t got = 0;
    // A short read counts as a failure, so a loaded block always holds all of its m_size bytes. An
    // empty item skips the read and loads with a size of 0.
    if (!file.Seek(static_cast<int32_t>(m_offset), KXFile::kFromStart) ||
        (m_size > 0 && (!file.Read(memory, m_size, got) || got != m_size))) {
        manager.Free(memory, m_size);
        return false;
    }
    m_memory = memory;
    m_loaded = true;
    return true;
}

// Does not look at the lock count; PurgeOneBlock checks that before calling. m_size must be
// unchanged since Load, because Free uses it to choose the kind of memory and to correct the
// counts.
void QRVResourceBlock::Unload() {
    if (!m_loaded)
        return;
    m_resource.GetManager().Free(m_memory, m_size);
    m_memory = nullptr;
    m_loaded = false;
}

// ---- Resources ----

QRVResource::QRVResource(QRVResourceManager& manager, uint32_t number, std::unique_ptr<QRVResourceFile> file,
                         int32_t key0, uint32_t key1)
    : m_manager(manager), m_number(number), m_file(std::move(file)), m_key0(key0), m_key1(key1) {}

QRVResource::~QRVResource() {
    DiscardBlocks();
}

// Blocks are searched newest first and the first that covers the request is reused, loaded or not.
// No bytes are read here; that waits for a lock.
uint32_t QRVResource::GetBlock(uint32_t size, uint32_t offset, int32_t key0, uint32_t key1, bool exactStart) {
    for (const auto& block : m_blocks) {
        if (block->Covers(offset, size, exactStart)) {
            block->TakeSmallerKeys(key0, key1);
            return block->GetHandle();
        }
    }
    // The low 16 bits of a handle number the block: once they are used up no block is made.
    if (m_blockCounter > kMaxCounter)
        return 0;
    // The block counter starts at 1, so the low half of a handle is not 0 and a handle cannot
    // equal its resource's number.
    const uint32_t handle = (m_number & kNumberMask) | (m_blockCounter & kMaxCounter);
    ++m_blockCounter;
    m_blocks.insert(m_blocks.begin(),
                    std::make_unique<QRVResourceBlock>(*this, handle, offset, size, key0, key1, m_lockCount));
    return handle;
}

QRVResourceBlock* QRVResource::FindBlock(uint32_t handle) {
    for (const auto& block : m_blocks)
        if (block->GetHandle() == handle)
            return block.get();
    return nullptr;
}

// Deleting the blocks frees their bytes even if they are locked, which is why OpenExternalResource
// first asks IsLocked. The size is forgotten as well, because a changed file may have another
// length. The block counter runs on, so handles of the discarded blocks do not match blocks made
// later.
void QRVResource::DiscardBlocks() {
    m_blocks.clear();
    m_wholeItemBlock = 0;
    m_size = kUnknownSize;
}

bool QRVResource::Lock() {
    // The block is locked just once for any number of resource locks: three calls put 3 in
    // m_lockCount and add 1 to the block, and the third Unlock gives that 1 back.
    if (m_lockCount > 0) {
        ++m_lockCount;
        return true;
    }
    // While the size is unknown this asks for a block of unknown size, which learns its length in
    // Load. A handle of 0 finds no block, so running out of block numbers makes the lock fail.
    m_wholeItemBlock = GetBlock(m_size, 0, m_key0, m_key1, false);
    QRVResourceBlock* block = FindBlock(m_wholeItemBlock);
    if (!block || !block->Lock())
        return false;
    m_lockCount = 1;
    return true;
}

void QRVResource::Unlock() {
    if (m_lockCount <= 0)
        return;
    // The block is looked up again by handle rather than kept as a pointer, so a block that was
    // discarded meanwhile is simply not found.
    if (--m_lockCount == 0)
        if (QRVResourceBlock* block = FindBlock(m_wholeItemBlock))
            block->Unlock();
}

bool QRVResource::IsLocked() const {
    if (m_lockCount > 0)
        return true;
    return std::any_of(m_blocks.begin(), m_blocks.end(),
                       [](const auto& block) { return block->GetLockCount() > 0; });
}

// Only the first covering block is asked, since that is the one GetBlock would hand to Lock; an
// older loaded block behind it does not count.
bool QRVResource::IsLoaded() const {
    for (const auto& block : m_blocks)
        if (block->Covers(0, m_size, false))
            return block->IsLoaded();
    return false;
}

// An outside file of length 0 has its size remembered as 0 and is not asked again.
uint32_t QRVResource::GetSize() {
    if (m_size != kUnknownSize)
        return m_size;
    uint32_t size = 0;
    m_file->GetSize(size);
    // A stored record is never empty (the manager refuses those): 0 means it could not be asked just now,
    // while another read held the file's folders open, and the size stays to be learnt.
    if (size != 0 || !dynamic_cast<QRVInternalResourceFile*>(m_file.get()))
        m_size = size;
    return size;
}

// Pages are listed once each. The purge and the preload queue compare this list with the active
// pages to judge how much the resource is needed.
bool QRVResource::AddUser(const QRVObjectCode& pageCode) {
    if (std::find(m_users.begin(), m_users.end(), pageCode) == m_users.end())
        m_users.push_back(pageCode);
    return true;
}

// ---- The manager: resources ----

QRVResourceManager::QRVResourceManager() = default;

// m_largeBlocks is declared after m_resources and would be destroyed before it, yet Free needs it
// to find the global memory of large blocks.
QRVResourceManager::~QRVResourceManager() {
    // Blocks give their memory back through Free while the counts still exist.
    m_resources.clear();
    m_activePages.clear();
    m_preloadQueue.clear();
}

uint32_t QRVResourceManager::NextResourceNumber() {
    // After 65,535 resources the counter starts again at 1, passing the numbers still in use.
    for (uint32_t tries = 0; tries < kMaxCounter; ++tries) {
        if (m_resourceCounter > kMaxCounter)
            m_resourceCounter = 1;
        // The shift leaves the low half free for block numbers: counter 1 gives 0x00010000. Number
        // 0 is not given out and stands for failure throughout.
        const uint32_t number = m_resourceCounter++ << 16;
        if (!FindResource(number))
            return number;
    }
    return 0;
}

uint32_t QRVResourceManager::AddResource(std::unique_ptr<QRVResourceFile> file, int32_t key0, uint32_t key1,
                                         uint32_t firstBlockSize) {
    const uint32_t number = NextResourceNumber();
    if (number == 0)
        return 0;
    m_resources.push_back(std::make_unique<QRVResource>(*this, number, std::move(file), key0, key1));
    MakeFirstBlock(*m_resources.back(), key0, key1, firstBlockSize);
    return number;
}

// An existing block that covers the request is reused and only takes the smaller keys, so opening
// the same item repeatedly does not pile up blocks.
void QRVResourceManager::MakeFirstBlock(QRVResource& resource, int32_t key0, uint32_t key1,
                                        uint32_t firstBlockSize) {
    if (firstBlockSize == 0)
        return;
    const uint32_t size = firstBlockSize == QRVResource::kUnknownSize ? resource.GetSize() : firstBlockSize;
    resource.GetBlock(size, 0, key0, key1, false);
}

// An identifier already known gives back its existing number. The keys then reach only the first
// block; the resource keeps those of its first opening, which are the ones that order the preload
// queue.
uint32_t QRVResourceManager::OpenExternalResource(const QRVExternalResourceIdentifier& identifier,
                                                  int32_t key0, uint32_t key1, uint32_t firstBlockSize) {
    for (const auto& resource : m_resources) {
        auto* file = dynamic_cast<QRVExternalResourceFile*>(&resource->GetFile());
        if (!file || !file->GetIdentifier().IsSameResource(identifier))
            continue;
        // A locked resource keeps its old bytes even if the file has changed, because callers may
        // hold pointers into them. The change is looked for again at the next opening after the
        // locks are gone.
        if (!resource->IsLocked() && file->HasChanged())
            DiscardResourceBlocks(*resource);
        MakeFirstBlock(*resource, key0, key1, firstBlockSize);
        return resource->GetNumber();
    }
    auto file = std::make_unique<QRVExternalResourceFile>(identifier);
    // The user is asked for as long as the file is missing and the answer is kLookAgain. Without
    // an application the answer is 0, which gives up at once.
    while (!file->Exists()) {
        KXString name;
        file->GetName(name);
        const int answer = g_pQRVApp ? g_pQRVApp->ReportErrorText(name.GetBuffer() ? name.GetBuffer() : "",
                                                                  kMissingFileFlags)
                                     : 0;
        if (answer != kLookAgain)
            return 0;
    }
    return AddResource(std::move(file), key0, key1, firstBlockSize);
}

uint32_t QRVResourceManager::OpenInternalResource(const QRVInternalResourceIdentifier& identifier,
                                                  int32_t key0, uint32_t key1, uint32_t firstBlockSize) {
    for (const auto& resource : m_resources) {
        auto* file = dynamic_cast<QRVInternalResourceFile*>(&resource->GetFile());
        if (!file || !(file->GetIdentifier() == identifier))
            continue;
        MakeFirstBlock(*resource, key0, key1, firstBlockSize);
        return resource->GetNumber();
    }
    auto file = std::make_unique<QRVInternalResourceFile>(identifier);
    uint32_t size = 0;
    // Asking for the size doubles as the test that the record can be had: an empty record, a
    // missing folder or an unavailable publication file all give 0, and no resource is made.
    file->GetSize(size);
    if (size == 0)
        return 0;
    return AddResource(std::move(file), key0, key1, firstBlockSize);
}

QRVResource* QRVResourceManager::FindResource(uint32_t number) {
    if (number == 0)
        return nullptr;
    for (const auto& resource : m_resources)
        if (resource->GetNumber() == number)
            return resource.get();
    return nullptr;
}

// Answers the resource only when the block exists too, so callers may use the block whenever the
// result is not null.
QRVResource* QRVResourceManager::FindResourceOfBlock(uint32_t handle, QRVResourceBlock*& block) {
    block = nullptr;
    QRVResource* resource = FindResource(handle & kNumberMask);
    if (resource)
        block = resource->FindBlock(handle);
    return block ? resource : nullptr;
}

uint32_t QRVResourceManager::GetBlockHandle(uint32_t number, int32_t key0, uint32_t key1, uint32_t offset,
                                            uint32_t size, bool exactStart) {
    QRVResource* resource = FindResource(number);
    return resource ? resource->GetBlock(size, offset, key0, key1, exactStart) : 0;
}

bool QRVResourceManager::OpenResourceFile(uint32_t number) {
    QRVResource* resource = FindResource(number);
    if (resource && resource->GetFile().Open())
        return true;
    if (g_pQRVApp)
        g_pQRVApp->ReportResourceError(kOpenFailedError);
    return false;
}

void QRVResourceManager::CloseResourceFile(uint32_t number) {
    if (QRVResource* resource = FindResource(number))
        resource->GetFile().Close();
}

// Locks are not consulted: the blocks go with the resource, and pointers into their bytes end
// here.
bool QRVResourceManager::ReleaseResource(uint32_t number) {
    const auto it = std::find_if(m_resources.begin(), m_resources.end(),
                                 [number](const auto& resource) { return resource->GetNumber() == number; });
    if (number == 0 || it == m_resources.end())
        return false;
    // Out of the list first: its blocks' memory goes back while it is deleted.
    std::unique_ptr<QRVResource> released = std::move(*it);
    m_resources.erase(it);
    return true;
}

bool QRVResourceManager::LockResource(uint32_t number) {
    QRVResource* resource = FindResource(number);
    return resource && resource->Lock();
}

void QRVResourceManager::UnlockResource(uint32_t number) {
    if (QRVResource* resource = FindResource(number))
        resource->Unlock();
}

// The memory is null while the block is not loaded, and the size can be 0xFFFFFFFF for a block
// whose length is learnt only on loading. Lock first to get both for certain.
uint32_t QRVResourceManager::GetFirstBlockInfo(uint32_t number, void*& memory, uint32_t& size) {
    memory = nullptr;
    size = 0;
    QRVResource* resource = FindResource(number);
    const QRVResourceBlock* block = resource ? resource->FirstBlock() : nullptr;
    if (block) {
        memory = block->GetMemory();
        size = block->GetSize();
    }
    return size;
}

// Does not load anything. The pointer holds only while the block is locked, since any later
// Allocate may purge an unlocked block.
bool QRVResourceManager::GetBlockInfo(uint32_t handle, void*& memory, uint32_t& size, uint32_t& offset) {
    QRVResourceBlock* block = nullptr;
    memory = nullptr;
    size = offset = 0;
    if (!FindResourceOfBlock(handle, block))
        return false;
    memory = block->GetMemory();
    size = block->GetSize();
    offset = block->GetOffset();
    return true;
}

bool QRVResourceManager::LockBlock(uint32_t handle) {
    QRVResourceBlock* block = nullptr;
    return FindResourceOfBlock(handle, block) && block->Lock();
}

void QRVResourceManager::UnlockBlock(uint32_t handle) {
    QRVResourceBlock* block = nullptr;
    if (FindResourceOfBlock(handle, block))
        block->Unlock();
}

void QRVResourceManager::DiscardResourceBlocks(QRVResource& resource) {
    resource.DiscardBlocks();
}

int32_t QRVResourceManager::GetResourceKind(uint32_t number) {
    QRVResource* resource = FindResource(number);
    return resource ? resource->GetFile().GetKind() : resourcekind::kNone;
}

uint32_t QRVResourceManager::GetResourceSize(uint32_t number) {
    QRVResource* resource = FindResource(number);
    return resource ? resource->GetSize() : 0;
}

QRVResourceFile* QRVResourceManager::GetResourceFile(uint32_t number) {
    QRVResource* resource = FindResource(number);
    return resource ? &resource->GetFile() : nullptr;
}

// ---- The manager: memory ----

uint32_t QRVResourceManager::ComputeBudget() {
    MEMORYSTATUS status;
    GlobalMemoryStatus(&status);
    // The platform is never NT here: the available figure is the free physical memory, with no page file
    // to correct for.
    const int64_t available = static_cast<int64_t>(status.dwAvailPhys);
    // Two thirds of the free memory, rounded down: 101 bytes give 33 * 2 + 2 * 2 / 3 = 67. The
    // floor of 4 MiB keeps the cache working on a full machine, and the ceiling lets the result
    // fit 32 bits.
    const int64_t budget =
        std::clamp<int64_t>(available / 3 * 2 + (available % 3) * 2 / 3, kMinimumBudget, int64_t{0xFFFFFFFF});
    m_budget = static_cast<uint32_t>(budget);
    return m_budget;
}

// A best effort: when no block can be unloaded it returns with the budget still exceeded, and
// Allocate goes on regardless. The sum is in 64 bits, so a large request cannot wrap and seem to
// fit.
void QRVResourceManager::PurgeToFit(uint64_t request) {
    while (m_memoryInUse + request > m_budget)
        if (!PurgeOneBlock(true, true))
            return;
}

void QRVResourceManager::UpdateBudget() {
    ComputeBudget();
    if (m_memoryInUse > m_budget)
        PurgeToFit(m_memoryInUse - m_budget);
}

// The budget is worked out anew for each block, as free memory changes between loads. The counts
// are raised only after the memory is obtained, so an exception leaves them as they were.
void* QRVResourceManager::Allocate(uint32_t bytes) {
    ComputeBudget();
    PurgeToFit(bytes);
    while (m_blockCount >= kMaxBlocks)
        if (!PurgeOneBlock(true, true))
            break;
    void* memory = nullptr;
    // 32767 bytes are still small and 32768 are large. Each kind has its own cap, and each loop
    // purges only its own kind, because unloading the other would not lower the count it waits on.
    if (bytes > QRVResourceBlock::kLargeBlockLimit) {
        while (m_largeBlockCount >= kMaxLargeBlocks)
            if (!PurgeOneBlock(false, true))
                break;
        HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE, bytes);
        memory = global ? GlobalLock(global) : nullptr;
        if (!memory) {
            GlobalFree(global);
            // The exception takes a signed size, so anything above 0x7FFFFFFF is cut to that value
            // instead of turning negative.
            throw QRVNewFailException(bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(bytes));
        }
        m_largeBlocks[memory] = global;
        ++m_largeBlockCount;
    } else {
        while (m_smallBlockCount >= kMaxSmallBlocks)
            if (!PurgeOneBlock(true, false))
                break;
        memory = new uint8_t[bytes];
        ++m_smallBlockCount;
    }
    ++m_blockCount;
    m_memoryInUse += bytes;
    return memory;
}

// The byte count alone tells how the memory was obtained. A size from the other side of the limit
// would send it to the wrong release call and lower the wrong counter.
void QRVResourceManager::Free(void* memory, uint32_t bytes) {
    m_memoryInUse = m_memoryInUse > bytes ? m_memoryInUse - bytes : 0;
    if (bytes > QRVResourceBlock::kLargeBlockLimit) {
        const auto it = m_largeBlocks.find(memory);
        if (it != m_largeBlocks.end()) {
            // Allocate leaves the memory locked for as long as the block lives, so the lock count
            // is brought to 0 before the memory is freed.
            while (GlobalFlags(it->second) & GMEM_LOCKCOUNT)
                GlobalUnlock(it->second);
            GlobalFree(it->second);
            m_largeBlocks.erase(it);
        }
        --m_largeBlockCount;
    } else {
        delete[] static_cast<uint8_t*>(memory);
        --m_smallBlockCount;
    }
    --m_blockCount;
}

bool QRVResourceManager::PurgeOneBlock(bool small, bool large) {
    const DWORD now = Now();
    // Ages, not stamps, are compared, so that the clock's wrap does not make old blocks look new.
    DWORD bestAge = 0;
    QRVResourceBlock* best = nullptr;
    // Each pass widens the choice: first resources that active pages neither use nor expect, then
    // expected ones too, then all. A later pass runs only if the earlier found nothing, so a fresh
    // block of an unneeded resource goes before an old one of a page on screen.
    for (int pass = 0; pass < 3 && !best; ++pass) {
        for (const auto& resource : m_resources) {
            if (pass < 2 && IsUsedByActivePage(*resource))
                continue;
            if (pass == 0 && IsExpectedByActivePage(*resource))
                continue;
            for (const auto& block : resource->GetBlocks()) {
                if (block->GetLockCount() > 0 || !block->IsLoaded() || !(block->IsLarge() ? large : small))
                    continue;
                // Unsigned subtraction survives the wrap: now 5 and a stamp of 0xFFFFFFFB give an
                // age of 10. As bestAge starts at 0, a block stamped with the current tick is not
                // chosen.
                const DWORD age = now - block->GetLastUse();
                if (age > bestAge) {
                    bestAge = age;
                    best = block.get();
                }
            }
        }
    }
    if (!best)
        return false;
    best->Unload();
    return true;
}

// ---- The manager: pages and preloading ----

void QRVResourceManager::AddActivePage(const QRVObjectCode& pageCode) {
    for (const ActivePage& active : m_activePages)
        if (active.page == pageCode)
            return;
    ActivePage active;
    active.page = pageCode;
    m_activePages.push_back(active);
}

void QRVResourceManager::RemoveActivePage(const QRVObjectCode& pageCode) {
    const auto it = std::find_if(m_activePages.begin(), m_activePages.end(),
                                 [&](const ActivePage& active) { return active.page == pageCode; });
    if (it != m_activePages.end())
        m_activePages.erase(it);
}

void QRVResourceManager::AddExpectedPage(const QRVObjectCode& activePageCode,
                                         const QRVObjectCode& expectedPageCode) {
    for (ActivePage& active : m_activePages) {
        if (!(active.page == activePageCode))
            continue;
        for (QRVObjectCode& slot : active.expected) {
            if (slot.IsNone()) {
                slot = expectedPageCode;
                return;
            }
        }
        return;
    }
}

bool QRVResourceManager::AddResourceUser(uint32_t number, const QRVObjectCode& pageCode) {
    QRVResource* resource = FindResource(number);
    return resource && resource->AddUser(pageCode);
}

bool QRVResourceManager::IsUsedByActivePage(const QRVResource& resource) const {
    for (const QRVObjectCode& user : resource.GetUsers())
        for (const ActivePage& active : m_activePages)
            if (active.page == user)
                return true;
    return false;
}

bool QRVResourceManager::IsExpectedByActivePage(const QRVResource& resource) const {
    for (const QRVObjectCode& user : resource.GetUsers()) {
        for (const ActivePage& active : m_activePages) {
            for (const QRVObjectCode& slot : active.expected) {
                // Slots are filled from the front and not emptied one by one, so the first empty
                // one ends the list.
                if (slot.IsNone())
                    break;
                if (slot == user)
                    return true;
            }
        }
    }
    return false;
}

bool QRVResourceManager::PreloadsBefore(QRVResource& candidate, QRVResource& queued) const {
    const bool candidateUsed = IsUsedByActivePage(candidate);
    if (candidateUsed && !IsUsedByActivePage(queued))
        return true;
    // Smaller keys go first, key0 before key1. On equal keys two stored records go by folder
    // number; a full tie answers false, which puts the candidate behind the queued one.
    if (candidate.GetKey0() != queued.GetKey0())
        return candidate.GetKey0() < queued.GetKey0();
    if (candidate.GetKey1() != queued.GetKey1())
        return candidate.GetKey1() < queued.GetKey1();
    auto* first = dynamic_cast<QRVInternalResourceFile*>(&candidate.GetFile());
    auto* second = dynamic_cast<QRVInternalResourceFile*>(&queued.GetFile());
    return first && second &&
           first->GetIdentifier().GetFolderNumber() < second->GetIdentifier().GetFolderNumber();
}

// An insertion sort: each resource goes in front of the first queued one it precedes, or at the
// end. Numbers are queued rather than pointers, so a resource released later is just not found by
// PreloadNext. Clearing the failures gives them another try.
void QRVResourceManager::BuildPreloadQueue() {
    m_preloadQueue.clear();
    m_failedPreloads.clear();
    for (const auto& resource : m_resources) {
        if (!IsPreloadedKind(resource->GetFile().GetKind()))
            continue;
        if (!IsUsedByActivePage(*resource) && !IsExpectedByActivePage(*resource))
            continue;
        auto position = std::find_if(m_preloadQueue.begin(), m_preloadQueue.end(), [&](uint32_t queued) {
            QRVResource* other = FindResource(queued);
            return other && PreloadsBefore(*resource, *other);
        });
        m_preloadQueue.insert(position, resource->GetNumber());
    }
}

void QRVResourceManager::ClearPreloadQueue() {
    m_preloadQueue.clear();
    m_failedPreloads.clear();
}

bool QRVResourceManager::PreloadNext() {
    // A load can run a modal loop whose idle work would come back here.
    if (m_preloading)
        return false;
    m_preloading = true;
    struct EndGuard {
        bool& flag;
        ~EndGuard() { flag = false; }
    } guard{m_preloading};
    // By copy: a load may rebuild or clear the queue.
    const std::vector<uint32_t> queue = m_preloadQueue;
    for (uint32_t number : queue) {
        // A resource that does not fit is passed over without being marked as failed, so a later
        // turn can take it once there is room.
        QRVResource* resource = FindResource(number);
        if (!resource || m_failedPreloads.count(number) || resource->IsLoaded() ||
            !CanPreload(resource->GetSize()))
            continue;
        try {
            // Locking and unlocking at once leaves the bytes loaded but purgeable, with a fresh
            // stamp. One load ends the turn; a plain failure moves on to the next in the queue,
            // while an exception such as refused memory ends the turn.
            if (resource->Lock()) {
                resource->Unlock();
                return true;
            }
        } catch (...) {
            m_failedPreloads.insert(number);
            return false;
        }
        m_failedPreloads.insert(number);
    }
    return false;
}

// Counts as room what is free under the budget plus loaded resources that are unlocked and not
// wanted by active pages. With 1 MiB free, a 1.5 MiB item passes only if such resources add more
// than 0.5 MiB. Nothing is unloaded here; Allocate does that during the load.
bool QRVResourceManager::CanPreload(uint32_t size) {
    uint64_t room = m_memoryInUse > m_budget ? 0 : m_budget - m_memoryInUse;
    if (size < room)
        return true;
    for (const auto& resource : m_resources) {
        if (resource->IsLocked() || IsUsedByActivePage(*resource) || IsExpectedByActivePage(*resource))
            continue;
        if (!resource->IsLoaded())
            continue;
        room += resource->GetSize();
        if (room > size)
            return true;
    }
    return false;
}
