// Deals the numbers 0 to n-1 in a random order, forwards or backwards, and deals a fresh order at
// each wrap without repeating across the wrap the number just dealt.
#pragma once

#include <cstdint>
#include <memory>

class QRVShuffledSequence {
public:
    QRVShuffledSequence() = default;
    QRVShuffledSequence(const QRVShuffledSequence&) = delete;
    QRVShuffledSequence& operator=(const QRVShuffledSequence&) = delete;

    // A position that the new count no longer holds goes back to the first element.
    void Build(int32_t count);
    // Seeds the runtime's generator from the multimedia clock, then deals.
    void Reshuffle();
    // Next and Previous wrap around; on an empty sequence they, and GetCurrent, answer 0.
    int32_t Next();
    int32_t Previous();
    int32_t GetCurrent() const;

    int32_t GetCount() const { return m_count; }
    int32_t GetPosition() const { return m_position; }
    void SetReshuffleAtWrap(bool reshuffle) { m_reshuffleAtWrap = reshuffle; }

private:
    void Deal();

    std::unique_ptr<int32_t[]> m_order;
    int32_t m_count = 0;
    int32_t m_position = 0;
    bool m_reshuffleAtWrap = true;
};
