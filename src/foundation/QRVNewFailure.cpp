// The replacement of the global allocation functions lives here, beside the handler, so that every
// program that installs the handler also links the replacement: only the replacement knows the size.
// The replacement allocates with malloc, which AddressSanitizer intercepts, so sanitizer builds keep
// their checks of overflows, use after free and leaks.
#include "foundation/QRVNewFailure.h"

#include "foundation/QRVException.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// Allocate reads this again on each failed attempt, so a change made by another thread also
// reaches a request that is still retrying.
std::atomic<bool> g_throwOnFailure{false};

// Makes one attempt and never throws: null tells Allocate that the memory was refused or that
// rounding the size overflowed.
void* TryAllocate(std::size_t size, std::size_t alignment) {
    // malloc(0) may answer null, which Allocate would take for exhausted memory, while operator
    // new owes its caller a real pointer even for zero bytes.
    if (size == 0)
        size = 1;
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    // aligned_alloc wants a size that is a multiple of the alignment.
    std::size_t rounded = (size + alignment - 1) & ~(alignment - 1);
    // Near the top of size_t the addition wraps and leaves a small number, which would give a
    // block far too short. In the normal case 100 bytes at alignment 64 become 163 with the low
    // six bits cleared, that is 128.
    if (rounded < size)
        return nullptr;
    return std::aligned_alloc(alignment, rounded);
}

// Ends only with memory or an exception. The installed flag goes before a std::new_handler, which
// is consulted only while the flag is clear.
void* Allocate(std::size_t size, std::size_t alignment) {
    for (;;) {
        if (void* memory = TryAllocate(size, alignment))
            return memory;
        if (g_throwOnFailure.load(std::memory_order_relaxed))
            onNewFailure(size);
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        // The standard handler has to free memory, throw or end the program; if it merely returns,
        // the loop tries again, without limit.
        handler();
    }
}

// Both std::bad_alloc and QRVNewFailException must stop here, because an exception leaving a
// noexcept function terminates the program.
void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept {
    try {
        return Allocate(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

void InstallNewFailureHandler() {
    g_throwOnFailure.store(true);
}

void UninstallNewFailureHandler() {
    g_throwOnFailure.store(false);
}

bool IsNewFailureHandlerInstalled() {
    return g_throwOnFailure.load();
}

int32_t NewFailureByteCount(std::size_t size) {
    constexpr auto kLargest = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
    // Limited before the cast, so a request of 3000000000 bytes is reported as 2147483647 and not
    // as a negative number.
    return static_cast<int32_t>(size > kLargest ? kLargest : size);
}

void onNewFailure(std::size_t size) {
    throw QRVNewFailException(NewFailureByteCount(size));
}

// TryAllocate serves this alignment with plain malloc.
constexpr std::size_t kDefaultAlignment = alignof(std::max_align_t);

void* operator new(std::size_t size) {
    return Allocate(size, kDefaultAlignment);
}
void* operator new[](std::size_t size) {
    return Allocate(size, kDefaultAlignment);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, kDefaultAlignment);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, kDefaultAlignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, static_cast<std::size_t>(alignment));
}

// This and the other delete forms end in free, which accepts blocks from malloc and aligned_alloc
// alike, so size and alignment can be ignored.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
