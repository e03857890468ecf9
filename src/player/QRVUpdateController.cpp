/*
 * Keeps one live entry per target and ticks those that are due. Schedule and Remove edit the
 * entries; Run walks them once per used priority, from 10 down to 1, and rebuilds m_EarliestDue on
 * the way. Removals made during a run only mark entries, so the walk's indexes and references stay
 * valid until its end.
 */
#include "player/QRVUpdateController.h"

#include "player/QRVUpdateTarget.h"
#include <algorithm>

// Two values stand outside the clock's order: 0 sorts before every other time and kNeverDue after.
// So IsEarlier(0, 500) is true and IsEarlier(500, 0) false.
bool QRVUpdateController::IsEarlier(DWORD a, DWORD b) {
    if (a == kNeverDue || b == 0)
        return false;
    return b == kNeverDue || a == 0 || TimeBefore(a, b);
}

void QRVUpdateController::NoteDue(DWORD due) {
    if (IsEarlier(due, m_EarliestDue))
        m_EarliestDue = due;
}

QRVUpdateController::Entry* QRVUpdateController::FindLiveEntry(const QRVUpdateTarget* target) {
    for (auto& entry : m_Entries) {
        if (entry->m_Target == target && !entry->m_Removed)
            return entry.get();
    }
    return nullptr;
}

void QRVUpdateController::Schedule(QRVUpdateTarget* target, DWORD due, short priority) {
    priority = std::clamp<short>(priority, 0, kHighestPriority);
    Entry* entry = FindLiveEntry(target);
    if (entry == nullptr) {
        m_Entries.push_back(std::make_unique<Entry>(Entry{target, due, priority}));
    } else {
        entry->m_Due = due;
        entry->m_Priority = priority;
    }
    m_PriorityUsed[priority] = true;
    NoteDue(due);
}

void QRVUpdateController::Remove(QRVUpdateTarget* target) {
    Entry* entry = FindLiveEntry(target);
    if (entry == nullptr)
        return;
    // Marking the entry rather than listing the pointer keeps a new target at the same address alive.
    entry->m_Removed = true;
    if (!m_DeferRemovals)
        DeleteRemovedEntries();
}

void QRVUpdateController::Run() {
    if (m_Running)
        return;
    m_Running = true;
    m_DeferRemovals = true;
    // Starts over, because NoteDue can only move the value earlier; visited entries and new
    // Schedule calls note their times again.
    m_EarliestDue = kNeverDue;
    for (short priority = kHighestPriority; priority >= kLowestRunPriority; --priority) {
        if (m_PriorityUsed[priority])
            RunPriority(priority);
    }
    m_Running = false;
    m_DeferRemovals = false;
    DeleteRemovedEntries();
}

void QRVUpdateController::RunPriority(short priority) {
    // By index: a tick may append entries, which then take their turn in this same walk.
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        Entry& entry = *m_Entries[i];
        if (entry.m_Priority != priority)
            continue;
        if (!entry.m_Removed)
            TickWhenDue(entry);
        NoteDue(entry.m_Due);
    }
}

void QRVUpdateController::TickWhenDue(Entry& entry) {
    if (!IsDue(timeGetTime(), entry.m_Due))
        return;
    // Cleared before the tick, so a target that writes nothing is not ticked again until
    // scheduled.
    entry.m_Due = kNeverDue;
    try {
        entry.m_Target->Tick(entry.m_Due);
    } catch (...) {
        // A target that throws loses its entry when the run ends; the others still get their turn.
        entry.m_Removed = true;
    }
}

void QRVUpdateController::DeleteRemovedEntries() {
    std::erase_if(m_Entries, [](const std::unique_ptr<Entry>& entry) { return entry->m_Removed; });
}
