/*
 * Checks the cache that loads resources in blocks and drops them again to stay within a memory
 * budget. A test opens files or stored records to get numbers, locks them to load their blocks,
 * and unlocks them so that they may be purged. The clock is a plain field of the test application,
 * so the age of each block is exact. Pages on screen and pages expected next decide what is kept
 * longest and what is loaded ahead.
 */
#include "resources/ResourceTestApp.h"

#include "foundation/QRVException.h"
#include "platform/WinMemory.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVCompiledFileGuard.h"
#include "resources/QRVExternalResourceIdentifier.h"
#include "resources/QRVInternalResourceIdentifier.h"
#include "resources/QRVResourceFile.h"
#include "support/builder/PublicationBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kMiB = 1024 * 1024;
constexpr uint32_t kWhole = 0xFFFFFFFF;
// Three pages that differ only in their number: the one on screen, the one expected after it, and
// one that is neither.
const QRVObjectCode kShownPage(0, 4, 1);
const QRVObjectCode kNextPage(0, 4, 2);
const QRVObjectCode kOtherPage(0, 4, 9);

// A resource manager with the machine's memory fixed so that the budget is its 4 MB floor.
class ResourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() / "qrv_resource_manager";
        std::filesystem::create_directories(m_dir);
        m_app.fileManager.SetBaseDirectory((m_dir.string() + "/").c_str());
        // Set before the manager is made, so that it does not work from the real machine's memory,
        // which would make the purges below differ from one machine to the next.
        MEMORYSTATUS status;
        status.dwTotalPhys = 64 * kMiB;
        status.dwAvailPhys = 1 * kMiB;
        SetMemoryStatusForTesting(&status);
        m_app.resourceManager = std::make_unique<QRVResourceManager>();
        // The files here are bytes, not pictures: read as they are stored.
        m_imageFileMaker = QRVFileManager::SetImageFileMaker(nullptr);
    }
    void TearDown() override {
        // The image maker, the memory figures and the memory cap are shared by the whole program,
        // so each must go back for the tests that follow. The manager is destroyed while the fixed
        // figures still hold.
        QRVFileManager::SetImageFileMaker(m_imageFileMaker);
        m_app.resourceManager.reset();
        SetMemoryStatusForTesting(nullptr);
        SetGlobalMemoryCapForTesting(0);
        std::filesystem::remove_all(m_dir);
    }

    QRVResourceManager& Manager() { return *m_app.resourceManager; }

    // A file of `size` bytes, each the low byte of its offset.
    QRVExternalResourceIdentifier File(const std::string& name, uint32_t size, int32_t kind = 2) {
        std::string bytes(size, '\0');
        // The pattern repeats every 256 bytes, so the first byte of a block shows at which offset
        // it was read. Calling this again with the same name replaces the file and returns an
        // equal identifier.
        for (uint32_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i);
        std::ofstream((m_dir / name).string(), std::ios::binary | std::ios::trunc) << bytes;
        return QRVExternalResourceIdentifier(1, name.c_str(), kind);
    }
    // The two keys order the preload queue, and tests that do not look at the queue leave them at
    // their defaults.
    uint32_t Open(const QRVExternalResourceIdentifier& identifier, int32_t key0 = 4, uint32_t key1 = 0) {
        return Manager().OpenExternalResource(identifier, key0, key1, 0);
    }
    // Locks and unlocks the whole item at the given time: loaded, unlocked, last used then.
    void LoadAt(uint32_t number, DWORD time) {
        // The clock is set before the lock, because the block's age is taken from it.
        m_app.now = time;
        ASSERT_TRUE(Manager().LockResource(number));
        Manager().UnlockResource(number);
    }
    // The number must belong to an open resource, as the result of the search is used directly.
    bool IsLoaded(uint32_t number) { return Manager().FindResource(number)->IsLoaded(); }

    std::filesystem::path m_dir;
    ResourceTestApp m_app;
    QRVFileManager::ImageFileMaker m_imageFileMaker = nullptr;
};

TEST_F(ResourceManagerTest, OneNumberPerIdentifier) {
    const auto picture = File("a.bmp", 10);
    const uint32_t first = Open(picture);
    EXPECT_NE(first, 0u);
    // The low half of a resource number is zero. That half tells the blocks of a resource apart in
    // block handles.
    EXPECT_EQ(first & 0xFFFF, 0u);
    EXPECT_EQ(Open(picture), first);
    // The same file under another kind is another resource with a number of its own.
    const uint32_t asText = Open(QRVExternalResourceIdentifier(1, "a.bmp", 9));
    EXPECT_NE(asText, first);
    EXPECT_EQ(Manager().GetResourceKind(asText), 9);
    // An unknown number has kind 0 and is not an error.
    EXPECT_EQ(Manager().GetResourceKind(0x7FFF0000), 0);
    EXPECT_EQ(Manager().GetResourceSize(first), 10u);
}

// The user is asked about the full path once. After that the open gives 0, nothing is kept, and 0
// is not accepted as a resource to add a user to.
TEST_F(ResourceManagerTest, MissingFileAsksOnceAndGivesNoResource) {
    EXPECT_EQ(Open(QRVExternalResourceIdentifier(1, "absent.bmp", 2)), 0u);
    ASSERT_EQ(m_app.questions.size(), 1u);
    EXPECT_EQ(m_app.questions[0], (m_dir / "absent.bmp").string());
    EXPECT_EQ(m_app.questionFlags[0], 1);
    EXPECT_EQ(Manager().GetResourceCount(), 0u);
    EXPECT_FALSE(Manager().AddResourceUser(0, kShownPage));
}

TEST_F(ResourceManagerTest, BlocksCoverRequestsOrStartExactly) {
    const uint32_t number = Open(File("v.avi", 1000, 6));
    // Loads the whole file as one block, which the request for bytes 0 to 999 below then finds.
    ASSERT_TRUE(Manager().LockResource(number));
    void* memory = nullptr;
    uint32_t size = 0, offset = 0;
    const uint32_t whole = Manager().GetBlockHandle(number, 4, 0, 0, 1000, false);
    ASSERT_TRUE(Manager().GetBlockInfo(whole, memory, size, offset));
    EXPECT_EQ(size, 1000u);
    // The file repeats every 256 bytes, so offset 999 holds 999 - 3 * 256 = 231.
    EXPECT_EQ(static_cast<uint8_t*>(memory)[999], static_cast<uint8_t>(999));

    // Bytes 100 to 149 lie inside the loaded block, so a request that need not start exactly gets
    // that block.
    EXPECT_EQ(Manager().GetBlockHandle(number, 4, 0, 100, 50, false), whole);
    // An exact request needs a block that begins at 100, so the whole block will not do and a
    // second one is made. Its handle has the resource number in the high half.
    const uint32_t exact = Manager().GetBlockHandle(number, 4, 0, 100, 50, true);
    EXPECT_NE(exact, whole);
    EXPECT_EQ(exact & 0xFFFF0000, number);
    // The new block is loaded by its own lock. The lock on the resource does not cover it.
    ASSERT_TRUE(Manager().LockBlock(exact));
    ASSERT_TRUE(Manager().GetBlockInfo(exact, memory, size, offset));
    EXPECT_EQ(offset, 100u);
    EXPECT_EQ(size, 50u);
    EXPECT_EQ(static_cast<uint8_t*>(memory)[0], 100);
    // Asking again finds the block that starts at 100 and does not add another.
    EXPECT_EQ(Manager().GetBlockHandle(number, 4, 0, 100, 50, true), exact);
    EXPECT_EQ(Manager().GetBlockHandle(0x7FFF0000, 4, 0, 0, 10, false), 0u);
    Manager().UnlockBlock(exact);
    Manager().UnlockResource(number);
}

TEST_F(ResourceManagerTest, AllocationOverBudgetPurgesOldestOfUnneededResourcesFirst) {
    // The budget is 4194304 bytes and three parts take 4089444, which leaves 104860 free.
    const uint32_t part = 1363148; // three of them are 3.9 MB
    const uint32_t shown = Open(File("shown.bmp", part));
    const uint32_t older = Open(File("older.bmp", part));
    const uint32_t newer = Open(File("newer.bmp", part));
    Manager().AddActivePage(kShownPage);
    // Having a user on an active page is what protects this resource. Without it, its time of 10
    // would make it the first to go.
    Manager().AddResourceUser(shown, kShownPage);
    LoadAt(shown, 10); // the oldest, but used by the page on screen
    LoadAt(older, 20);
    LoadAt(newer, 30);
    EXPECT_EQ(Manager().GetBudget(), QRVResourceManager::kMinimumBudget);

    // 204800 bytes do not fit into the 104860 left, and dropping a single part makes enough room.
    // The oldest of the two unneeded parts goes, and the other must survive.
    LoadAt(Open(File("more.bmp", 200 * 1024)), 40);
    EXPECT_TRUE(IsLoaded(shown));
    EXPECT_FALSE(IsLoaded(older));
    EXPECT_TRUE(IsLoaded(newer));
    EXPECT_LE(Manager().GetMemoryInUse(), Manager().GetBudget());
}

TEST_F(ResourceManagerTest, BlockUsedDuringThisMessageIsNotPurged) {
    const uint32_t part = 2 * kMiB;
    const uint32_t first = Open(File("first.bmp", part));
    // 4096 bytes short of 2 MB, so both blocks together stay just inside the budget and the first
    // two loads purge nothing.
    const uint32_t second = Open(File("second.bmp", part - 4096));
    LoadAt(first, 50);
    LoadAt(second, 50);
    // Still the same message: the allocation finds nothing it may purge and goes ahead.
    LoadAt(Open(File("third.bmp", 64 * 1024)), 50);
    EXPECT_TRUE(IsLoaded(first));
    EXPECT_TRUE(IsLoaded(second));
    EXPECT_GT(Manager().GetMemoryInUse(), Manager().GetBudget());

    // Once the clock has moved on, the blocks are no longer in use by the current message, and
    // updating the budget brings the total back under it.
    m_app.now = 60;
    Manager().UpdateBudget();
    EXPECT_LE(Manager().GetMemoryInUse(), Manager().GetBudget());
}

// The clock is a 32-bit count that starts again at 0. At 0x20 the first block is 0x20 - 0xFFFFFF00
// = 0x120 ticks old and the second 0x10, but comparing the times themselves would take the second
// for the older one.
TEST_F(ResourceManagerTest, PurgeComparesAgesAcrossTheClockWrap) {
    const uint32_t beforeWrap = Open(File("before.bmp", 100));
    const uint32_t afterWrap = Open(File("after.bmp", 100));
    LoadAt(beforeWrap, 0xFFFFFF00u);
    LoadAt(afterWrap, 0x10);
    m_app.now = 0x20;
    ASSERT_TRUE(Manager().PurgeOneBlock(true, true));
    EXPECT_FALSE(IsLoaded(beforeWrap));
    EXPECT_TRUE(IsLoaded(afterWrap));
}

TEST_F(ResourceManagerTest, SmallBlocksAreCappedUnlessAllAreLocked) {
    // One more file than the cap of 100 small blocks. At 16 bytes each they are far below the
    // budget, so only the count can force a purge.
    std::vector<uint32_t> numbers;
    for (int i = 0; i < 101; ++i)
        numbers.push_back(Open(File("s" + std::to_string(i) + ".txt", 16, 9)));
    for (int i = 0; i < 100; ++i)
        LoadAt(numbers[i], 100 + i);
    EXPECT_EQ(Manager().GetSmallBlockCount(), 100u);
    // The 101st block pushes out the one with the oldest time, which is number 0 at time 100.
    LoadAt(numbers[100], 300);
    EXPECT_EQ(Manager().GetSmallBlockCount(), 100u);
    EXPECT_FALSE(IsLoaded(numbers[0])); // the least recently used went

    for (int i = 1; i < 101; ++i)
        ASSERT_TRUE(Manager().LockResource(numbers[i]));
    m_app.now = 400;
    // The other hundred are locked now and none can be dropped, so the cap gives way and the lock
    // succeeds.
    ASSERT_TRUE(Manager().LockResource(numbers[0]));
    EXPECT_EQ(Manager().GetSmallBlockCount(), 101u);
    // Each was locked exactly once above, so one unlock each balances them.
    for (uint32_t number : numbers)
        Manager().UnlockResource(number);
}

TEST_F(ResourceManagerTest, RefusedLargeBlockThrowsWithItsSize) {
    const uint32_t number = Open(File("big.bmp", 100000));
    // Below the file's 100000 bytes, so that the allocation for the block is refused.
    SetGlobalMemoryCapForTesting(50000);
    try {
        Manager().LockResource(number);
        FAIL() << "no exception";
    } catch (const QRVNewFailException& failure) {
        EXPECT_EQ(failure.GetByteCount(), 100000);
    }
    // The block must be taken out of the books when its memory is refused, or the budget would
    // count bytes that were never allocated.
    EXPECT_EQ(Manager().GetBlockCount(), 0u);
    EXPECT_EQ(Manager().GetMemoryInUse(), 0u);
}

TEST_F(ResourceManagerTest, ChangedOutsideFileIsLoadedAgain) {
    const auto identifier = File("c.txt", 8, 9);
    const uint32_t number = Open(identifier);
    LoadAt(number, 10);
    // Replaces the 8 bytes on disk by 20 while the old block is still loaded.
    File("c.txt", 20, 9);
    // Opening again is what notices the change. The number stays the same, so those who hold it
    // need not ask again, and only the outdated block is dropped.
    EXPECT_EQ(Open(identifier), number);
    EXPECT_FALSE(IsLoaded(number));
    LoadAt(number, 20);
    EXPECT_EQ(Manager().GetResourceSize(number), 20u);
    // 20 and not 28: the old 8 bytes are no longer counted.
    EXPECT_EQ(Manager().GetMemoryInUse(), 20u);
}

TEST_F(ResourceManagerTest, ExpectedSlotsHoldTen) {
    Manager().AddActivePage(kShownPage);
    // Adding an active page twice keeps one entry.
    Manager().AddActivePage(kShownPage);
    ASSERT_EQ(Manager().GetActivePages().size(), 1u);
    for (int32_t i = 0; i < 11; ++i)
        Manager().AddExpectedPage(kShownPage, QRVObjectCode(0, 4, 100 + i));
    const auto& slots = Manager().GetActivePages()[0].expected;
    // The loop offers pages 100 to 110. The first ten fill slots 0 to 9, and the eleventh is
    // dropped and replaces nothing.
    EXPECT_TRUE(slots[9] == QRVObjectCode(0, 4, 109));
    for (const QRVObjectCode& slot : slots)
        EXPECT_FALSE(slot == QRVObjectCode(0, 4, 110));
    Manager().RemoveActivePage(kShownPage);
    EXPECT_TRUE(Manager().GetActivePages().empty());
}

TEST_F(ResourceManagerTest, PreloadQueueOrdersAndPassesOverFailures) {
    // The late one is opened first, so that the order of opening cannot pass for the order by
    // keys.
    const uint32_t expectedLate = Open(File("late.bmp", 10), 4, 9);
    const uint32_t expectedEarly = Open(File("early.bmp", 10), 4, 1);
    const uint32_t used = Open(File("used.bmp", 10), 5, 50);
    const uint32_t sound = Open(File("s.wav", 10, 5));
    const uint32_t unrelated = Open(File("other.bmp", 10));
    Manager().AddActivePage(kShownPage);
    Manager().AddExpectedPage(kShownPage, kNextPage);
    Manager().AddResourceUser(used, kShownPage);
    Manager().AddResourceUser(expectedLate, kNextPage);
    Manager().AddResourceUser(expectedEarly, kNextPage);
    Manager().AddResourceUser(sound, kShownPage);
    Manager().AddResourceUser(unrelated, kOtherPage);
    Manager().BuildPreloadQueue();
    // Resources of the page on screen come before those of expected pages, even though the keys 5
    // and 50 are the highest. Among the expected ones the second key decides, 1 before 9. The
    // sound is left out although the shown page uses it, and so is the picture of a page that is
    // neither shown nor expected.
    EXPECT_EQ(Manager().GetPreloadQueue(), (std::vector<uint32_t>{used, expectedEarly, expectedLate}));

    // The first in the queue has lost its file: it is passed over and the next one loads.
    std::filesystem::remove(m_dir / "used.bmp");
    EXPECT_TRUE(Manager().PreloadNext());
    EXPECT_EQ(m_app.resourceErrors, std::vector<int32_t>{1});
    EXPECT_TRUE(IsLoaded(expectedEarly));
    EXPECT_TRUE(Manager().PreloadNext());
    EXPECT_TRUE(IsLoaded(expectedLate));
    // Nothing is left to load. The failed entry is not tried again, so the error count stays at
    // one.
    EXPECT_FALSE(Manager().PreloadNext());
    EXPECT_EQ(m_app.resourceErrors.size(), 1u);
    // Loading ahead must not leave a lock behind, or the block could never be purged.
    EXPECT_FALSE(Manager().FindResource(expectedLate)->IsLocked());

    Manager().ClearPreloadQueue();
    EXPECT_TRUE(Manager().GetPreloadQueue().empty());
}

TEST_F(ResourceManagerTest, PreloadWaitsForRoom) {
    const uint32_t big = Open(File("big.bmp", 3 * kMiB));
    const uint32_t queued = Open(File("queued.bmp", 2 * kMiB));
    Manager().AddActivePage(kShownPage);
    Manager().AddResourceUser(big, kShownPage);
    Manager().AddResourceUser(queued, kShownPage);
    LoadAt(big, 10);
    // A locked block cannot make room, so 3 MB stay taken and another 2 MB would pass the budget
    // of 4 MB.
    ASSERT_TRUE(Manager().LockResource(big));
    Manager().BuildPreloadQueue();
    EXPECT_FALSE(Manager().CanPreload(2 * kMiB));
    // Loading ahead waits and does not go over the budget, unlike a lock, which goes ahead when
    // nothing can be purged.
    EXPECT_FALSE(Manager().PreloadNext());
    EXPECT_FALSE(IsLoaded(queued));
    Manager().UnlockResource(big);
    Manager().RemoveActivePage(kShownPage); // the big picture is needed no longer: its room counts
    EXPECT_TRUE(Manager().CanPreload(2 * kMiB));
}

// Records stored in the compiled file: folder 3 holds 12 bytes.
class InternalResourceManagerTest : public ResourceManagerTest {
protected:
    void SetUp() override {
        // Comes first because it makes the directory that the publication is written to.
        ResourceManagerTest::SetUp();
        qrvbuild::PublicationBuilder builder;
        builder.Root().ClassRecord(0, 0, qrvbuild::FieldWriter().U32(1));
        const std::string text = "stored bytes";
        builder.TopLevel(3).Data(std::vector<uint8_t>(text.begin(), text.end()));
        // Folder 4 exists but holds no bytes, which is a different case from a folder that is
        // absent.
        builder.TopLevel(4).Data(std::vector<uint8_t>());
        const std::string path = (m_dir / "pub.qrv").string();
        ASSERT_TRUE(builder.WriteFile(path));
        m_app.opener = std::make_unique<QRVCompiledFileOpener>(KXString(path.c_str()));
    }
};

// A record with nothing in it and a missing folder both give 0. As with outside files, the kind is
// part of the identity: 12 twice gives one number, 13 another.
TEST_F(InternalResourceManagerTest, EmptyOrMissingRecordsAreRefused) {
    EXPECT_EQ(Manager().OpenInternalResource(QRVInternalResourceIdentifier(4, 12), 4, 0, 0), 0u);
    EXPECT_EQ(Manager().OpenInternalResource(QRVInternalResourceIdentifier(8, 12), 4, 0, 0), 0u);
    const uint32_t number = Manager().OpenInternalResource(QRVInternalResourceIdentifier(3, 12), 4, 0, 0);
    EXPECT_NE(number, 0u);
    EXPECT_EQ(Manager().OpenInternalResource(QRVInternalResourceIdentifier(3, 12), 4, 0, 0), number);
    EXPECT_NE(Manager().OpenInternalResource(QRVInternalResourceIdentifier(3, 13), 4, 0, 0), number);
}

TEST_F(InternalResourceManagerTest, FailedLoadLeavesThePublicationReadable) {
    const uint32_t number = Manager().OpenInternalResource(QRVInternalResourceIdentifier(3, 12), 4, 0, 0);
    ASSERT_NE(number, 0u);
    // A block that reaches past the record: the read comes short and the load fails.
    const uint32_t tooLong = Manager().GetBlockHandle(number, 4, 0, 4, 100, true);
    EXPECT_FALSE(Manager().LockBlock(tooLong));
    // The failure must close the folder as well as the file. A folder left open would make later
    // reads of stored records fail.
    EXPECT_EQ(m_app.opener->GetUseCount(), 0u);

    QRVCompiledFileGuard use(*m_app.opener);
    ASSERT_TRUE(use.Open());
    EXPECT_FALSE(use.GetFile()->IsFolderOpen());
    use.Close();
    ASSERT_TRUE(Manager().LockResource(number));
    void* memory = nullptr;
    uint32_t size = 0;
    const uint32_t whole = Manager().GetBlockHandle(number, 4, 0, 0, 12, false);
    uint32_t offset = 0;
    ASSERT_TRUE(Manager().GetBlockInfo(whole, memory, size, offset));
    EXPECT_EQ(std::string(static_cast<char*>(memory), size), "stored bytes");
    Manager().UnlockResource(number);
    // Unlocking does not unload, so the block and its size can still be asked for.
    EXPECT_EQ(Manager().GetFirstBlockInfo(number, memory, size), 12u);
}

TEST_F(InternalResourceManagerTest, ReleasedResourceGivesItsMemoryBack) {
    const uint32_t number = Manager().OpenInternalResource(QRVInternalResourceIdentifier(3, 12), 4, 0, 0);
    LoadAt(number, 10);
    EXPECT_EQ(Manager().GetMemoryInUse(), 12u);
    EXPECT_TRUE(Manager().ReleaseResource(number));
    // The number is gone after the first release, so a second one reports failure and changes
    // nothing.
    EXPECT_FALSE(Manager().ReleaseResource(number));
    EXPECT_EQ(Manager().GetMemoryInUse(), 0u);
    EXPECT_EQ(Manager().GetBlockCount(), 0u);
}

} // namespace
