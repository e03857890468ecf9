// Which trigger runs which event of the owner's event list, in stored order.
#pragma once

#include "events/QRVTrigger.h"

#include <cstdint>
#include <memory>
#include <vector>

class QRVCompiledFile;
class QRVEventList;

class QRVEventMap {
public:
    // The index of an entry whose event was never stored.
    static constexpr uint16_t kNoEvent = 0xFFFF;

    struct Entry {
        std::unique_ptr<QRVTrigger> m_trigger;
        uint16_t m_eventIndex = kNoEvent;
    };

    QRVEventMap() = default;
    QRVEventMap(const QRVEventMap&) = delete;
    QRVEventMap& operator=(const QRVEventMap&) = delete;

    // Replaces the map by the triggers of the next anonymous sub-folder and the event indexes of its
    // data record. A trigger that cannot be read or validated is dropped and counted on the file.
    void Read(QRVCompiledFile& file);
    // The event index of the n-th entry (from 0) whose trigger matches, or kNoEvent when fewer match.
    // A stored kNoEvent cannot be told from the end here: firing goes through Fire.
    uint16_t FindEvent(const QRVTrigger& trigger, int32_t n) const;
    // Runs, in map order, the event of every entry whose trigger matches. An entry whose index names
    // no event of the list is passed over and the later entries still fire. Answers how many ran.
    int32_t Fire(const QRVTrigger& trigger, const QRVEventList& events) const;
    // Empties the map, then appends a clone of each of the other's entries.
    void CopyFrom(const QRVEventMap& other);

    // The map owns the trigger from here on.
    void Append(QRVTrigger* trigger, uint16_t eventIndex);
    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    const Entry* GetAt(int32_t index) const;

private:
    void ReadIndexes(QRVCompiledFile& file);

    std::vector<Entry> m_entries;
};
