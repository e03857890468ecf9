/*
 * Covers the exceptions, the handler that turns failed allocations into one of them, and the
 * owning pointers that must cope with destructors that throw. Exceptions such as the device errors
 * are thrown by pointer, so whoever catches one has to delete it; the allocation failure is caught
 * by reference instead. The handler is global state: a fixture installs it before each of its
 * tests and removes it afterwards, and the test without it relies on that.
 */
#include "foundation/QRVException.h"
#include "foundation/KXAutoPtr.h"
#include "foundation/QRVNewFailure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>

// A huge request must come back as a failure, not end the sanitizer build's test program.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
    // The AddressSanitizer runtime looks this function up by name, hence the C linkage. With the
    // option set, its allocator answers null and the failure takes the normal way through operator
    // new.
    return "allocator_may_return_null=1";
}
#endif

namespace {

// Guards against the null buffer of an empty string.
std::string TextOf(const KXString& s) {
    return s.GetBuffer() ? s.GetBuffer() : "";
}

TEST(QRVExceptionTest, ReportTexts) {
    EXPECT_EQ(TextOf(QRVNewFailException(1000000).GetReportText()), "New failed : 1000000 bytes");
    // The code is written in lower-case hexadecimal, the other numbers in decimal.
    EXPECT_EQ(TextOf(QRVSEException(0xC0000005u).GetReportText()), "Structured exception : c0000005");
    EXPECT_EQ(TextOf(QRVWaveErrorException(32).GetReportText()), "WAVE ERROR : 32");
    EXPECT_EQ(TextOf(QRVMidiErrorException(32).GetReportText()), "WAVE ERROR : 32");
}

TEST(QRVExceptionTest, DeviceErrorsAreCaughtAsQRVExceptionByPointer) {
    try {
        throw new QRVMidiErrorException(7);
    } catch (QRVException* exception) {
        // Takes ownership first, because a failing ASSERT_NE below would return without deleting
        // the exception.
        std::unique_ptr<QRVException> owned(exception);
        // Shows that the object caught through the base pointer is still the derived one, with its
        // code.
        auto* midi = dynamic_cast<QRVMidiErrorException*>(exception);
        ASSERT_NE(midi, nullptr);
        EXPECT_EQ(midi->GetCode(), 7u);
    }
}

TEST(NewFailureTest, ByteCountIsClampedToSigned32Bits) {
    constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
    // One above the largest value would turn negative if it were cut to 32 bits, and the largest
    // size_t would become -1; both must give 2147483647 instead.
    const std::pair<std::size_t, int32_t> cases[] = {
        {0, 0},
        {1000000, 1000000},
        {static_cast<std::size_t>(kLargest), kLargest},
        {static_cast<std::size_t>(kLargest) + 1, kLargest},
        {std::numeric_limits<std::size_t>::max(), kLargest},
    };
    for (auto [size, expected] : cases)
        EXPECT_EQ(NewFailureByteCount(size), expected) << size;
}

// More than any allocator gives, yet below the sizes that new-expressions refuse before allocating.
const std::size_t kImpossible = std::numeric_limits<std::size_t>::max() / 4;

// Pairs installing and removing for each test, so that the handler does not stay behind for tests
// that expect std::bad_alloc.
class NewFailureHandlerTest : public ::testing::Test {
protected:
    void SetUp() override { InstallNewFailureHandler(); }
    void TearDown() override { UninstallNewFailureHandler(); }

    // Takes the allocation as a callable, so that each form of new goes through the same catch.
    // Returns the byte count carried by the exception.
    template <class Allocation> int32_t ByteCountThrownBy(Allocation allocate) {
        try {
            // Being volatile, the pointer has to be stored, which keeps the compiler from dropping
            // an allocation whose result is not used.
            void* volatile memory = allocate();
            ADD_FAILURE() << "the allocation succeeded";
            ::operator delete(memory);
        } catch (const QRVNewFailException& failure) {
            return failure.GetByteCount();
        }
        // Reached only when the allocation succeeded. Byte counts are not negative, so it matches
        // no expected value.
        return -1;
    }
};

TEST_F(NewFailureHandlerTest, EveryThrowingFormThrowsQRVNewFailExceptionWithTheSize) {
    constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
    // On a 64-bit build this is about 2 to the power of 62, far more than 32 bits hold, so each
    // form reports the clamped count.
    std::size_t size = kImpossible;
    EXPECT_EQ(ByteCountThrownBy([&] { return ::operator new(size); }), kLargest);
    EXPECT_EQ(ByteCountThrownBy([&] { return ::operator new[](size); }), kLargest);
    EXPECT_EQ(ByteCountThrownBy([&] { return ::operator new (size, std::align_val_t{64}); }), kLargest);
    EXPECT_EQ(ByteCountThrownBy([&] { return ::operator new[](size, std::align_val_t{64}); }), kLargest);
    EXPECT_EQ(ByteCountThrownBy([&] { return static_cast<void*>(new char[size]); }), kLargest);
}

TEST_F(NewFailureHandlerTest, NothrowFormsStillAnswerNull) {
    std::size_t size = kImpossible;
    // The handler is installed here as well, yet its exception must not get out of the forms that
    // promise null.
    EXPECT_EQ(::operator new(size, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](size, std::nothrow), nullptr);
    EXPECT_EQ(::operator new (size, std::align_val_t{64}, std::nothrow), nullptr);
    EXPECT_EQ(new (std::nothrow) char[size], nullptr);
}

TEST_F(NewFailureHandlerTest, OrdinaryAndAlignedAllocationsStillWork) {
    auto* aligned = static_cast<unsigned char*>(::operator new (100, std::align_val_t{256}));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 256, 0u);
    // Writes the last of the 100 bytes to show that the block is usable up to its end. The delete
    // below names the same alignment, as aligned memory requires.
    aligned[99] = 1;
    ::operator delete (aligned, std::align_val_t{256});
    auto text = std::make_unique<std::string>(1000, 'x');
    EXPECT_EQ(text->size(), 1000u);
}

TEST(NewFailureTest, WithoutTheHandlerAFailedAllocationThrowsBadAlloc) {
    // Stated as a precondition: a handler left installed by another test would change the
    // exception type.
    ASSERT_FALSE(IsNewFailureHandlerInstalled());
    std::size_t size = kImpossible;
    EXPECT_THROW((void)::operator new(size), std::bad_alloc);
}

// A destructor that throws one of the system's exceptions by pointer, as the owners must survive.
struct ThrowsWhenDeleted {
    explicit ThrowsWhenDeleted(int& deleted) : m_deleted(deleted) {}
    // Destructors do not let exceptions out by default; without noexcept(false) the throw would
    // end the program.
    virtual ~ThrowsWhenDeleted() noexcept(false) {
        ++m_deleted;
        throw new QRVWaveErrorException(1);
    }
    // Refers to the test's own counter, which can still be read after the object is gone.
    int& m_deleted;
};

struct ThrowsAnythingWhenDeleted {
    // Throws a plain int, so an owner that caught only QRVException pointers would let it through.
    ~ThrowsAnythingWhenDeleted() noexcept(false) { throw 42; }
};

TEST(KXAutoPtrTest, DestructorSwallowsWhatTheOwnedObjectThrows) {
    int deleted = 0;
    // The inner braces end the owner's life within the checked statement; otherwise its destructor
    // would run outside the check.
    EXPECT_NO_THROW({ KXAutoPtr<ThrowsWhenDeleted> owner(new ThrowsWhenDeleted(deleted)); });
    EXPECT_EQ(deleted, 1);
    EXPECT_NO_THROW({ KXAutoPtr<ThrowsAnythingWhenDeleted> owner(new ThrowsAnythingWhenDeleted); });
    EXPECT_NO_THROW({ KXAutoArrayPtr<ThrowsAnythingWhenDeleted> owner(new ThrowsAnythingWhenDeleted[1]); });
}

TEST(KXAutoPtrTest, DeleteObjectForgetsThePointerEvenWhenTheDestructorThrows) {
    int deleted = 0;
    KXAutoPtr<ThrowsWhenDeleted> owner(new ThrowsWhenDeleted(deleted));
    try {
        // Unlike the owner's destructor, this call may pass the exception on, so the test catches
        // and deletes it.
        owner.DeleteObject();
    } catch (QRVException* exception) {
        delete exception;
    }
    // The pointer must be cleared although the deletion was left by an exception.
    EXPECT_EQ(owner.Get(), nullptr);
    EXPECT_EQ(deleted, 1) << "the owner's destructor must not delete it again";
}

TEST(KXAutoPtrTest, ReleaseHandsOverOwnership) {
    KXAutoArrayPtr<char> owner(new char[4]);
    char* released = owner.Release();
    EXPECT_NE(released, nullptr);
    EXPECT_EQ(owner.Get(), nullptr);
    // After Release the caller has to free the array, with delete[] since it came from new[]. The
    // owner holds null by then and has nothing left to delete.
    delete[] released;
}

} // namespace
