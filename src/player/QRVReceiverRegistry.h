// The table in which actions find the receivers that have no fixed code, keyed by target, view and page.
#pragma once

#include "qrvfile/QRVActionReceiver.h"
#include "qrvfile/QRVObjectCode.h"

#include <cstdint>
#include <vector>

class QRVReceiverRegistry {
public:
    static constexpr uint32_t kInitialSizeHint = 256;

    QRVReceiverRegistry();
    QRVReceiverRegistry(const QRVReceiverRegistry&) = delete;
    QRVReceiverRegistry& operator=(const QRVReceiverRegistry&) = delete;

    // Answers the slot taken; a receiver inserted twice takes two slots.
    int32_t Insert(QRVActionReceiver& receiver);
    // Empties a slot that holds this very receiver; answers its index, or -1 when it is not held.
    int32_t Remove(QRVActionReceiver& receiver);
    // The first receiver met from the key's hash slot on; null when none has the key.
    QRVActionReceiver* Find(const QRVObjectCode& target, const QRVObjectCode& viewCode,
                            const QRVObjectCode& pageCode) const;

    // What receivers register through; the application installs it while it exists.
    QRVActionReceiver::Directory& AsDirectory() { return m_Directory; }

    uint32_t GetSize() const { return static_cast<uint32_t>(m_Slots.size()); }
    uint32_t GetCount() const { return m_Count; }

    // The smallest prime not below n.
    static uint32_t NextPrime(uint32_t n);
    static uint32_t Hash(const QRVObjectCode& target, const QRVObjectCode& viewCode,
                         const QRVObjectCode& pageCode);

private:
    class RegistryDirectory : public QRVActionReceiver::Directory {
    public:
        explicit RegistryDirectory(QRVReceiverRegistry& registry) : m_Registry(registry) {}
        void Add(QRVActionReceiver& receiver) override { m_Registry.Insert(receiver); }
        bool Remove(QRVActionReceiver& receiver) override { return m_Registry.Remove(receiver) >= 0; }

    private:
        QRVReceiverRegistry& m_Registry;
    };

    void Grow();
    uint32_t HashSlotOf(QRVActionReceiver& receiver) const;
    // Visits every slot once from start, wrapping; answers the first index the test accepts, or -1.
    template <class Test> int32_t FirstSlotFrom(uint32_t start, Test test) const;

    std::vector<QRVActionReceiver*> m_Slots;
    uint32_t m_Count = 0;
    RegistryDirectory m_Directory{*this};
};

// Whether the receiver's own code and its current view and page codes are these three.
bool ReceiverMatchesKey(QRVActionReceiver& receiver, const QRVObjectCode& target,
                        const QRVObjectCode& viewCode, const QRVObjectCode& pageCode);
