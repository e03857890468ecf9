// The receiver registry: found by three codes, growth, equal keys, changed keys and removal by identity.
#include "player/QRVReceiverRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A receiver whose view and page can be changed from outside, so a test can alter the key of one
// that is already registered.
class KeyedReceiver : public QRVActionReceiver {
public:
    KeyedReceiver(const QRVObjectCode& code, const QRVObjectCode& view, const QRVObjectCode& page)
        : QRVActionReceiver(code.GetClassWord(), code.m_Number), m_View(view), m_Page(page) {}
    void GetViewCode(QRVObjectCode& code) override { code = m_View; }
    void GetPageCode(QRVObjectCode& code) override { code = m_Page; }

    QRVObjectCode m_View;
    QRVObjectCode m_Page;
};

const QRVObjectCode kView(0, 3, 1);
const QRVObjectCode kPage(0, 4, 7);

std::unique_ptr<KeyedReceiver> MakeObject(int32_t number, const QRVObjectCode& page = kPage) {
    return std::make_unique<KeyedReceiver>(QRVObjectCode(1, 2, number), kView, page);
}

// A prime is returned as it is, so 257 stays 257. 514 is twice the initial size, and the prime
// after it, 521, is the size the table grows to below.
TEST(QRVReceiverRegistryTest, NextPrimeAndTheInitialSize) {
    EXPECT_EQ(QRVReceiverRegistry::NextPrime(256), 257u);
    EXPECT_EQ(QRVReceiverRegistry::NextPrime(257), 257u);
    EXPECT_EQ(QRVReceiverRegistry::NextPrime(514), 521u);
    EXPECT_EQ(QRVReceiverRegistry().GetSize(), 257u);
}

TEST(QRVReceiverRegistryTest, HashTakesEachByteAsSigned) {
    // Categories, then kinds, then numbers; h = 2h + signed byte over the 24 bytes.
    EXPECT_EQ(QRVReceiverRegistry::Hash(QRVObjectCode::None(), QRVObjectCode::None(), QRVObjectCode::None()),
              0u);
    // The low byte of the number comes first and three zero bytes follow it. The 1 is therefore
    // doubled three times, which gives 8.
    EXPECT_EQ(QRVReceiverRegistry::Hash(QRVObjectCode::None(), QRVObjectCode::None(), QRVObjectCode(0, 0, 1)),
              8u);
    // 0x80 counts as -128, and three doublings make it -1024. Read as an unsigned byte it would
    // give +1024 and another slot.
    EXPECT_EQ(
        QRVReceiverRegistry::Hash(QRVObjectCode::None(), QRVObjectCode::None(), QRVObjectCode(0, 0, 0x80)),
        static_cast<uint32_t>(-128 * 8));
}

// Two receivers with the same object code live side by side because their pages differ. The two
// misses at the end change the view alone and then the object's kind alone.
TEST(QRVReceiverRegistryTest, FindsByAllThreeCodes) {
    QRVReceiverRegistry registry;
    auto object = MakeObject(5);
    auto sameCodeOtherPage = MakeObject(5, QRVObjectCode(0, 4, 8));
    registry.Insert(*object);
    registry.Insert(*sameCodeOtherPage);
    EXPECT_EQ(registry.Find(QRVObjectCode(1, 2, 5), kView, kPage), object.get());
    EXPECT_EQ(registry.Find(QRVObjectCode(1, 2, 5), kView, QRVObjectCode(0, 4, 8)), sameCodeOtherPage.get());
    EXPECT_EQ(registry.Find(QRVObjectCode(1, 2, 5), QRVObjectCode(0, 3, 2), kPage), nullptr);
    EXPECT_EQ(registry.Find(QRVObjectCode(1, 3, 5), kView, kPage), nullptr);
}

TEST(QRVReceiverRegistryTest, TheInsertionThatWouldPassHalfFullGrowsTheTableFirst) {
    QRVReceiverRegistry registry;
    std::vector<std::unique_ptr<KeyedReceiver>> objects;
    // 128 entries are still within half of 257, since 2 * 128 = 256. The next one would make 258,
    // so the table grows before it is inserted.
    for (int32_t n = 1; n <= 128; ++n) {
        objects.push_back(MakeObject(n));
        registry.Insert(*objects.back());
    }
    EXPECT_EQ(registry.GetSize(), 257u);
    objects.push_back(MakeObject(129));
    registry.Insert(*objects.back());
    EXPECT_EQ(registry.GetSize(), 521u);
    EXPECT_EQ(registry.GetCount(), 129u);
    // A slot depends on the table size, so growth has to place the old entries anew. Looking up
    // all 129 shows that none was lost.
    for (int32_t n = 1; n <= 129; ++n)
        EXPECT_EQ(registry.Find(QRVObjectCode(1, 2, n), kView, kPage), objects[n - 1].get()) << n;
}

TEST(QRVReceiverRegistryTest, EqualKeysFindTheFirstAndRemoveTakesOutOnlyTheGivenReceiver) {
    QRVReceiverRegistry registry;
    auto first = MakeObject(9);
    auto second = MakeObject(9);
    registry.Insert(*first);
    registry.Insert(*second);
    EXPECT_EQ(registry.Find(QRVObjectCode(1, 2, 9), kView, kPage), first.get());

    // Remove gives a value of 0 or more when it took the receiver out and -1 when the receiver was
    // not there. The second try gives -1 although a receiver with the same key is still
    // registered.
    EXPECT_GE(registry.Remove(*second), 0);
    EXPECT_EQ(registry.Find(QRVObjectCode(1, 2, 9), kView, kPage), first.get());
    EXPECT_EQ(registry.Remove(*second), -1);
    EXPECT_GE(registry.Remove(*first), 0);
    EXPECT_EQ(registry.Find(QRVObjectCode(1, 2, 9), kView, kPage), nullptr);
    EXPECT_EQ(registry.GetCount(), 0u);
}

TEST(QRVReceiverRegistryTest, AReceiverWhosePageChangedIsStillFoundAndRemoved) {
    QRVReceiverRegistry registry;
    auto object = MakeObject(3);
    registry.Insert(*object);
    // The receiver was inserted under page 7 and now reports page 99. Find has to compare with the
    // codes it reports now, and both Find and Remove have to reach it although its key has changed
    // since it was inserted.
    object->m_Page = QRVObjectCode(0, 4, 99);
    EXPECT_EQ(registry.Find(QRVObjectCode(1, 2, 3), kView, kPage), nullptr);
    EXPECT_EQ(registry.Find(QRVObjectCode(1, 2, 3), kView, QRVObjectCode(0, 4, 99)), object.get());
    EXPECT_GE(registry.Remove(*object), 0);
    EXPECT_EQ(registry.GetCount(), 0u);
}

TEST(QRVReceiverRegistryTest, ReceiversRegisterThroughTheDirectoryHookAndLeaveOnDestruction) {
    QRVReceiverRegistry registry;
    QRVActionReceiver::SetDirectory(&registry.AsDirectory());
    {
        auto object = MakeObject(4);
        object->Register();
        // Registering twice must leave one entry. With two, the destructor could leave a pointer
        // to a dead object behind.
        object->Register();
        EXPECT_EQ(registry.GetCount(), 1u);
        EXPECT_EQ(registry.Find(QRVObjectCode(1, 2, 4), kView, kPage), object.get());
    }
    EXPECT_EQ(registry.GetCount(), 0u);
    // The directory is a static pointer to this local registry. It has to be cleared before the
    // registry goes out of scope, or receivers in later tests would use a dangling pointer.
    QRVActionReceiver::SetDirectory(nullptr);
}

} // namespace
