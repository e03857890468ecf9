// Steps every timed object whose due time has come, highest priority first, and keeps the earliest due time.
#pragma once

#include "platform/WinTime.h"

#include <memory>
#include <vector>

class QRVUpdateTarget;

class QRVUpdateController {
public:
    static constexpr DWORD kNeverDue = 0xFFFFFFFFu;
    static constexpr short kLowestRunPriority = 1;
    static constexpr short kHighestPriority = 10;

    struct Entry {
        QRVUpdateTarget* m_Target;
        DWORD m_Due;
        short m_Priority;
        // Set by a removal during a run; the entry is deleted when the run ends.
        bool m_Removed = false;
    };

    QRVUpdateController() = default;
    QRVUpdateController(const QRVUpdateController&) = delete;
    QRVUpdateController& operator=(const QRVUpdateController&) = delete;

    // Sets the target's due time and priority, appending an entry when it has none.
    void Schedule(QRVUpdateTarget* target, DWORD due, short priority);
    // Deletes the target's entry; while removals are deferred the entry is only marked.
    void Remove(QRVUpdateTarget* target);
    // Ticks every due target. A run started from inside a tick does nothing: the outer run goes on.
    void Run();

    // Due times wrap with the clock; 0 is due at once and kNeverDue never.
    static bool IsDue(DWORD now, DWORD due) { return due != kNeverDue && (due == 0 || TimeIsDue(now, due)); }
    static bool IsEarlier(DWORD a, DWORD b);

    // The main loop reads this without calling into the controller.
    DWORD GetEarliestDue() const { return m_EarliestDue; }
    // Whether a target falls due within lookAheadMs of now.
    bool IsAnyDueWithin(DWORD now, DWORD lookAheadMs) const {
        return IsDue(now + lookAheadMs, m_EarliestDue);
    }
    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    Entry* FindLiveEntry(const QRVUpdateTarget* target);
    void RunPriority(short priority);
    void TickWhenDue(Entry& entry);
    void NoteDue(DWORD due);
    void DeleteRemovedEntries();

    DWORD m_EarliestDue = kNeverDue;
    // Entries stay where they are while a tick runs, so a tick may schedule new targets.
    std::vector<std::unique_ptr<Entry>> m_Entries;
    // Removals wait from construction until the end of the first run, and during every run.
    bool m_DeferRemovals = true;
    bool m_Running = false;
    bool m_PriorityUsed[kHighestPriority + 1] = {};
};
