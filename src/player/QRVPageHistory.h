// The page codes of a view's back and forward history: the last twenty pages shown.
#pragma once

#include "qrvfile/QRVObjectCode.h"

#include <array>
#include <cstdint>

class QRVPageHistory {
public:
    static constexpr int32_t kSize = 20;

    QRVPageHistory();

    // Forgets the forward entries; the oldest entry goes when all twenty are taken.
    void Push(const QRVObjectCode& pageCode);
    // False at the oldest entry.
    bool Back(QRVObjectCode& pageCode);
    // False at the newest entry.
    bool Forward(QRVObjectCode& pageCode);

    int32_t GetPosition() const { return m_position; }
    int32_t GetLast() const { return m_last; }
    const QRVObjectCode& GetEntry(int32_t index) const { return m_entries[index]; }

private:
    std::array<QRVObjectCode, kSize> m_entries;
    int32_t m_position = -1;
    int32_t m_last = -1;
};
