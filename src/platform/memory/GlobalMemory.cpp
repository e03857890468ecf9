// Global memory blocks: a table from never-reused 32-bit handles to heap blocks with their lock counts.
#include "platform/WinBase.h"
#include "platform/WinMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// GlobalLock counts locks for movable blocks only, so a fixed block stays at 0. A discarded entry
// has a null memory pointer and a size of 0, yet its handle remains valid until GlobalFree.
struct GlobalBlock {
    void* memory = nullptr;
    SIZE_T size = 0;
    bool movable = false;
    bool discarded = false;
    uint32_t locks = 0;
};

struct GlobalTable {
    // The public functions take this mutex before they touch the table. nextId and find do not
    // lock, so their caller must hold it; it is not recursive, and one public function calling
    // another under the lock would deadlock.
    std::mutex mutex;
    std::unordered_map<uint32_t, GlobalBlock> blocks;
    uint32_t lastId = 0;
    // Sum of the sizes asked for, not of heap use: a fixed block of 0 bytes adds 0 although one
    // byte is allocated.
    uint64_t bytesHandedOut = 0;
    // 0 means no limit.
    uint64_t cap = 0;

    // The next identifier never handed out before; 0 is the null handle. Four billion allocations would be
    // needed before the counter wraps, and then identifiers still in use are passed over.
    uint32_t nextId() {
        do {
            ++lastId;
        } while (lastId == 0 || blocks.count(lastId));
        return lastId;
    }

    GlobalBlock* find(HGLOBAL handle) {
        const auto it = blocks.find(handle.id);
        if (it == blocks.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        return &it->second;
    }
};

GlobalTable& Table() {
    static GlobalTable table;
    return table;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    GlobalTable& table = Table();
    std::lock_guard lock(table.mutex);
    GlobalBlock block;
    block.size = bytes;
    block.movable = (flags & GMEM_MOVEABLE) != 0;
    // A movable request for 0 bytes gets a handle with no memory behind it and skips the cap test.
    if (block.movable && bytes == 0) {
        block.discarded = true;
    } else {
        // Subtracting from the cap avoids an overflowing sum, and the first test keeps cap - bytes
        // from wrapping. With a cap of 100 and 70 handed out, 30 bytes pass (70 > 70 is false) and
        // 31 fail (70 > 69).
        if (table.cap != 0 && (bytes > table.cap || table.bytesHandedOut > table.cap - bytes)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return HGLOBAL();
        }
        // One byte at least, so that a fixed block of 0 bytes still has an address of its own.
        block.memory =
            (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
        if (block.memory == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return HGLOBAL();
        }
        table.bytesHandedOut += bytes;
    }
    const uint32_t id = table.nextId();
    table.blocks.emplace(id, block);
    return HGLOBAL(id);
}

LPVOID GlobalLock(HGLOBAL memory) {
    GlobalTable& table = Table();
    std::lock_guard lock(table.mutex);
    GlobalBlock* block = table.find(memory);
    if (block == nullptr || block->discarded) {
        return nullptr;
    }
    if (block->movable) {
        ++block->locks;
    }
    return block->memory;
}

BOOL GlobalUnlock(HGLOBAL memory) {
    GlobalTable& table = Table();
    std::lock_guard lock(table.mutex);
    GlobalBlock* block = table.find(memory);
    if (block == nullptr) {
        return FALSE;
    }
    if (block->locks == 0) {
        SetLastError(block->movable ? ERROR_NOT_LOCKED : NO_ERROR);
        return FALSE;
    }
    // FALSE covers both the last unlock and a failure, so the last error tells them apart:
    // NO_ERROR here, ERROR_NOT_LOCKED for a movable block that held no lock.
    if (--block->locks == 0) {
        SetLastError(NO_ERROR);
        return FALSE;
    }
    return TRUE;
}

UINT GlobalFlags(HGLOBAL memory) {
    GlobalTable& table = Table();
    std::lock_guard lock(table.mutex);
    const GlobalBlock* block = table.find(memory);
    if (block == nullptr) {
        return GMEM_INVALID_HANDLE;
    }
    // The count shares the result with flag bits, so it stops at its mask: 300 locks read as 255.
    const UINT count = block->locks > GMEM_LOCKCOUNT ? GMEM_LOCKCOUNT : block->locks;
    return count | (block->discarded ? GMEM_DISCARDED : 0u);
}

SIZE_T GlobalSize(HGLOBAL memory) {
    GlobalTable& table = Table();
    std::lock_guard lock(table.mutex);
    const GlobalBlock* block = table.find(memory);
    return block == nullptr || block->discarded ? 0 : block->size;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    if (!memory) {
        return HGLOBAL();
    }
    GlobalTable& table = Table();
    std::lock_guard lock(table.mutex);
    const auto it = table.blocks.find(memory.id);
    if (it == table.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        // Success is the null handle; a failure hands the caller's handle back.
        return memory;
    }
    if (it->second.memory != nullptr) {
        std::free(it->second.memory);
        table.bytesHandedOut -= it->second.size;
    }
    table.blocks.erase(it);
    return HGLOBAL();
}

void SetGlobalMemoryCapForTesting(uint64_t bytes) {
    GlobalTable& table = Table();
    std::lock_guard lock(table.mutex);
    table.cap = bytes;
}
