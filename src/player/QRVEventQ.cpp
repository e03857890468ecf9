/*
 * Keeps delayed actions in a list sorted by due time. DueTime computes the time to hand to Post,
 * PopDue takes entries from the front, and the two cancel methods remove entries by what their
 * actions carry.
 */
#include "player/QRVEventQ.h"

#include "events/QRVEventCondition.h"
#include "events/QRVObjectAction.h"
#include "platform/WinTime.h"
#include "qrvfile/QRVObjectCode.h"

#include <algorithm>

namespace {

const QRVObjectCode kScoreManagerCode(0, 0, 4);

bool SurvivesPageChange(const QRVObjectAction& action) {
    return action.GetTarget() == kScoreManagerCode;
}

} // namespace

// Defined here, where the action and condition types are complete, as unique_ptr needs to delete
// them.
QRVEventQ::Entry::Entry() = default;
QRVEventQ::Entry::Entry(Entry&&) noexcept = default;
QRVEventQ::Entry& QRVEventQ::Entry::operator=(Entry&&) noexcept = default;
QRVEventQ::Entry::~Entry() = default;

QRVEventQ::QRVEventQ() = default;
QRVEventQ::~QRVEventQ() = default;

DWORD QRVEventQ::DueTime(DWORD now, DWORD delayMs) {
    delayMs = std::min(delayMs, kLongestDelayMs);
    // At now 1000, delay 100 gives 1100 and delay 101 gives 1101. Delay 0 gives 990, which is
    // already due.
    const DWORD gridPoint = (now + delayMs) / kGridMs * kGridMs;
    return gridPoint + (delayMs & 1u);
}

// The action must not be null, since both cancel methods dereference it.
void QRVEventQ::Post(DWORD due, QRVObjectAction* action, QRVEventCondition* condition) {
    Entry entry;
    entry.m_Action.reset(action);
    entry.m_Due = due;
    entry.m_Condition.reset(condition);
    entry.m_Sequence = m_NextSequence++;
    Insert(std::move(entry));
}

void QRVEventQ::Insert(Entry entry) {
    // Before the first later entry: equal due times keep the order of posting.
    auto later = std::find_if(m_Entries.begin(), m_Entries.end(), [&entry](const Entry& queued) {
        return TimeBefore(entry.m_Due, queued.m_Due);
    });
    m_Entries.insert(later, std::move(entry));
}

bool QRVEventQ::PopDue(DWORD now, uint64_t postedBefore, Entry& popped) {
    // Sorting lets the scan stop at the first entry not yet due. One posted too late is skipped
    // instead, because an older one may follow it.
    for (auto it = m_Entries.begin(); it != m_Entries.end() && TimeIsDue(now, it->m_Due); ++it) {
        if (it->m_Sequence >= postedBefore)
            continue;
        // Moved out before the erase, which destroys the list node.
        popped = std::move(*it);
        m_Entries.erase(it);
        return true;
    }
    return false;
}

void QRVEventQ::CancelAction(const QRVObjectCode& target, const QRVObjectCode& viewCode,
                             const QRVObjectCode& pageCode, uint32_t actionCode) {
    std::erase_if(m_Entries, [&](const Entry& entry) {
        const QRVObjectAction& action = *entry.m_Action;
        // All four codes must match, so the same action for another page stays queued.
        return action.GetActionCode() == actionCode && action.GetTarget() == target &&
               action.GetViewCode() == viewCode && action.GetPageCode() == pageCode;
    });
}

int QRVEventQ::Cancel(const QRVObjectCode& viewCode, const QRVObjectCode& pageCode) {
    std::erase_if(m_Entries, [&](const Entry& entry) {
        const QRVObjectAction& action = *entry.m_Action;
        return !SurvivesPageChange(action) && action.GetViewCode() == viewCode &&
               action.GetPageCode() == pageCode;
    });
    return 1;
}
