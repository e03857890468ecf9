/*
 * Holds a permutation of 0 to n-1 and a position that steps through it in either direction,
 * replacing the permutation at a wrap when told to.
 */
#include "model/QRVShuffledSequence.h"

#include "platform/WinCrt.h"
#include "platform/WinTime.h"

#include <utility>

void QRVShuffledSequence::Build(int32_t count) {
    m_count = count > 0 ? count : 0;
    m_order.reset(m_count ? new int32_t[static_cast<size_t>(m_count)] : nullptr);
    // Deal reads both ends of the old order before it refills the array, so a new array needs
    // values first.
    for (int32_t i = 0; i < m_count; ++i)
        m_order[i] = i;
    if (m_position >= m_count)
        m_position = 0;
    Reshuffle();
}

void QRVShuffledSequence::Reshuffle() {
    if (m_count == 0)
        return;
    // The order depends only on the seed and the old ends, so equal clock readings repeat the same
    // draws.
    crt_srand(timeGetTime());
    Deal();
}

void QRVShuffledSequence::Deal() {
    const int32_t n = m_count;
    const int32_t oldFirst = m_order[0];
    const int32_t oldLast = m_order[n - 1];
    for (int32_t i = 0; i < n; ++i)
        m_order[i] = i;
    // Each place swaps with itself or a later one, chosen by the remainder.
    for (int32_t i = 0; i + 1 < n; ++i) {
        const int32_t j = i + crt_rand() % (n - i);
        std::swap(m_order[i], m_order[j]);
    }
    // The number dealt just before a wrap is not dealt again right after it, in either direction.
    if (m_order[n - 1] == oldFirst || m_order[0] == oldLast)
        std::swap(m_order[0], m_order[n - 1]);
}

int32_t QRVShuffledSequence::Next() {
    if (m_count == 0)
        return 0;
    if (++m_position >= m_count) {
        m_position = 0;
        if (m_reshuffleAtWrap)
            Reshuffle();
    }
    return m_order[m_position];
}

int32_t QRVShuffledSequence::Previous() {
    if (m_count == 0)
        return 0;
    if (--m_position < 0) {
        m_position = m_count - 1;
        if (m_reshuffleAtWrap)
            Reshuffle();
    }
    return m_order[m_position];
}

int32_t QRVShuffledSequence::GetCurrent() const {
    return m_count == 0 ? 0 : m_order[m_position];
}
