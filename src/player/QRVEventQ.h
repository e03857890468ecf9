// The queue of delayed actions, sorted by due time on the 55 ms grid, each with the condition it waits on.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <list>
#include <memory>

class QRVEventCondition;
class QRVObjectAction;
struct QRVObjectCode;

class QRVEventQ {
public:
    static constexpr DWORD kGridMs = 55;
    // Due times compare on the wrapping clock, so no delay may reach half its period.
    static constexpr DWORD kLongestDelayMs = 0x7FFFFFFFu;

    struct Entry {
        Entry();
        Entry(Entry&&) noexcept;
        Entry& operator=(Entry&&) noexcept;
        ~Entry();

        std::unique_ptr<QRVObjectAction> m_Action;
        DWORD m_Due = 0;
        // Null when the action is delivered unconditionally.
        std::unique_ptr<QRVEventCondition> m_Condition;
        // Order of posting; a drain takes only what was posted before it began.
        uint64_t m_Sequence = 0;
    };

    QRVEventQ();
    ~QRVEventQ();
    QRVEventQ(const QRVEventQ&) = delete;
    QRVEventQ& operator=(const QRVEventQ&) = delete;

    // (now + delay) rounded down to the grid, plus 1 for an odd delay: odd delays follow the even ones.
    static DWORD DueTime(DWORD now, DWORD delayMs);

    // Takes ownership of the action and of the condition (which may be null).
    void Post(DWORD due, QRVObjectAction* action, QRVEventCondition* condition);
    // Unlinks the earliest entry that is due at now and was posted before postedBefore.
    bool PopDue(DWORD now, uint64_t postedBefore, Entry& popped);
    bool PopDue(DWORD now, Entry& popped) { return PopDue(now, UINT64_MAX, popped); }
    // Drops the entries that came from this view and page, except those for the score manager; answers 1.
    int Cancel(const QRVObjectCode& viewCode, const QRVObjectCode& pageCode);
    // Drops the entries of one action code addressed to one receiver: its code in that view and page.
    void CancelAction(const QRVObjectCode& target, const QRVObjectCode& viewCode,
                      const QRVObjectCode& pageCode, uint32_t actionCode);

    // The sequence the next posted entry gets; what a drain beginning now may take stays below it.
    uint64_t GetNextSequence() const { return m_NextSequence; }
    size_t GetCount() const { return m_Entries.size(); }
    bool IsEmpty() const { return m_Entries.empty(); }

private:
    void Insert(Entry entry);

    std::list<Entry> m_Entries;
    uint64_t m_NextSequence = 0;
};
