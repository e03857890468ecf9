/*
 * Keeps pointers to receivers in an open-addressed hash table and finds them by three codes: the
 * receiver's own, its view's and its page's. Insert, Remove and Find all start at the slot the
 * codes hash to and walk on with wrap-around through the same helper, differing only in the test
 * they apply. The codes are asked from the receiver each time and are not stored, so a receiver
 * may change them while it is held. The table does not own the receivers: each must be removed
 * before it is destroyed, or a later walk would call into a dead object.
 */
#include "player/QRVReceiverRegistry.h"

namespace {

struct ReceiverKey {
    QRVObjectCode target;
    QRVObjectCode viewCode = QRVObjectCode::None();
    QRVObjectCode pageCode = QRVObjectCode::None();
};

// The view and page codes start as None, so a receiver that leaves one of them unwritten is keyed
// with None there.
ReceiverKey KeyOf(QRVActionReceiver& receiver) {
    ReceiverKey key;
    key.target = receiver.GetCode();
    receiver.GetViewCode(key.viewCode);
    receiver.GetPageCode(key.pageCode);
    return key;
}

bool IsPrime(uint32_t candidate) {
    if (candidate < 2)
        return false;
    for (uint32_t divisor = 2; divisor * divisor <= candidate; ++divisor) {
        if (candidate % divisor == 0)
            return false;
    }
    return true;
}

// Each byte counts as signed, so bytes of 0x80 and above pull the hash down.
uint32_t MixBytes(uint32_t h, uint32_t value, int byteCount) {
    for (int i = 0; i < byteCount; ++i) {
        // The lowest byte comes first. From h = 0 the two bytes of 0x0180 give -128, then 2 * -128
        // + 1 = -255, kept as 0xFFFFFF01 because the sum wraps in unsigned arithmetic.
        const auto byte = static_cast<int8_t>(static_cast<uint8_t>(value >> (8 * i)));
        h = 2 * h + static_cast<uint32_t>(static_cast<int32_t>(byte));
    }
    return h;
}

} // namespace

bool ReceiverMatchesKey(QRVActionReceiver& receiver, const QRVObjectCode& target,
                        const QRVObjectCode& viewCode, const QRVObjectCode& pageCode) {
    const ReceiverKey key = KeyOf(receiver);
    return key.target == target && key.viewCode == viewCode && key.pageCode == pageCode;
}

// The hint of 256 becomes 257 slots, the next prime, all empty.
QRVReceiverRegistry::QRVReceiverRegistry() : m_Slots(NextPrime(kInitialSizeHint), nullptr) {}

uint32_t QRVReceiverRegistry::NextPrime(uint32_t n) {
    while (!IsPrime(n))
        ++n;
    return n;
}

uint32_t QRVReceiverRegistry::Hash(const QRVObjectCode& target, const QRVObjectCode& viewCode,
                                   const QRVObjectCode& pageCode) {
    // The three codes are mixed field by field, not code by code: first the three categories, then
    // the kinds, then the numbers. The order matters, since every later byte doubles the weight of
    // the earlier ones, so equal codes in different roles generally hash differently.
    const QRVObjectCode* codes[] = {&target, &viewCode, &pageCode};
    uint32_t h = 0;
    for (const QRVObjectCode* code : codes)
        h = MixBytes(h, static_cast<uint16_t>(code->m_Category), 2);
    for (const QRVObjectCode* code : codes)
        h = MixBytes(h, static_cast<uint16_t>(code->m_Kind), 2);
    for (const QRVObjectCode* code : codes)
        h = MixBytes(h, static_cast<uint32_t>(code->m_Number), 4);
    return h;
}

uint32_t QRVReceiverRegistry::HashSlotOf(QRVActionReceiver& receiver) const {
    const ReceiverKey key = KeyOf(receiver);
    return Hash(key.target, key.viewCode, key.pageCode) % GetSize();
}

template <class Test> int32_t QRVReceiverRegistry::FirstSlotFrom(uint32_t start, Test test) const {
    const uint32_t size = GetSize();
    // The step count bounds the walk to one round, so a test that accepts nothing ends with -1
    // even in a full table.
    for (uint32_t step = 0; step < size; ++step) {
        const uint32_t index = (start + step) % size;
        if (test(m_Slots[index]))
            return static_cast<int32_t>(index);
    }
    return -1;
}

int32_t QRVReceiverRegistry::Insert(QRVActionReceiver& receiver) {
    // Growing at half full keeps free slots near the hash slot. With 257 slots the limit is 128,
    // so the 129th receiver makes the table grow first.
    if (m_Count >= GetSize() / 2)
        Grow();
    const int32_t index =
        FirstSlotFrom(HashSlotOf(receiver), [](const QRVActionReceiver* slot) { return slot == nullptr; });
    if (index < 0)
        return -1;
    m_Slots[index] = &receiver;
    ++m_Count;
    return index;
}

void QRVReceiverRegistry::Grow() {
    // From 257 slots the table goes to 521, the first prime from 514 on. The old slots are swapped
    // out and the count is reset because Insert counts each receiver again; at the new size those
    // inserts stay below the limit and cannot grow the table once more. Each receiver lands by the
    // codes it has now.
    std::vector<QRVActionReceiver*> old(NextPrime(2 * GetSize()), nullptr);
    old.swap(m_Slots);
    m_Count = 0;
    for (QRVActionReceiver* receiver : old) {
        if (receiver != nullptr)
            Insert(*receiver);
    }
}

int32_t QRVReceiverRegistry::Remove(QRVActionReceiver& receiver) {
    // Matching the pointer, not the key, leaves another receiver with an equal key where it is.
    const int32_t index = FirstSlotFrom(
        HashSlotOf(receiver), [&receiver](const QRVActionReceiver* slot) { return slot == &receiver; });
    if (index < 0)
        return -1;
    // The slot is simply emptied, with no marker for a deleted entry. That works because Find
    // walks past empty slots; a search that stopped at the first one would lose receivers placed
    // behind it.
    m_Slots[index] = nullptr;
    --m_Count;
    return index;
}

QRVActionReceiver* QRVReceiverRegistry::Find(const QRVObjectCode& target, const QRVObjectCode& viewCode,
                                             const QRVObjectCode& pageCode) const {
    // Empty slots do not end the walk: a receiver whose codes changed since it was inserted sits anywhere.
    const int32_t index =
        FirstSlotFrom(Hash(target, viewCode, pageCode) % GetSize(), [&](QRVActionReceiver* slot) {
            return slot != nullptr && ReceiverMatchesKey(*slot, target, viewCode, pageCode);
        });
    // A key that nobody has costs a visit to every slot before null is answered.
    return index < 0 ? nullptr : m_Slots[index];
}
