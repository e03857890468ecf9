/*
 * Keeps visited page codes in a fixed array with a current and a last index.
 */
#include "player/QRVPageHistory.h"

#include <algorithm>

QRVPageHistory::QRVPageHistory() {
    m_entries.fill(QRVObjectCode(-1, -1, -1));
}

void QRVPageHistory::Push(const QRVObjectCode& pageCode) {
    if (m_position == kSize - 1)
        std::move(m_entries.begin() + 1, m_entries.end(), m_entries.begin());
    else
        ++m_position;
    m_entries[m_position] = pageCode;
    // Cutting the last index back drops the forward entries: with position 2 and last 5, both
    // become 3.
    m_last = m_position;
}

bool QRVPageHistory::Back(QRVObjectCode& pageCode) {
    if (m_position < 1)
        return false;
    pageCode = m_entries[--m_position];
    return true;
}

bool QRVPageHistory::Forward(QRVObjectCode& pageCode) {
    if (m_position >= m_last)
        return false;
    pageCode = m_entries[++m_position];
    return true;
}
