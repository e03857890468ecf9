// The events of a page or page object, in stored order; an event's index is its position.
#pragma once

#include "events/QRVEvent.h"

#include <cstdint>
#include <memory>
#include <vector>

class QRVCompiledFile;

class QRVEventList {
public:
    QRVEventList() = default;
    QRVEventList(const QRVEventList&) = delete;
    QRVEventList& operator=(const QRVEventList&) = delete;

    // Replaces the list by the events of the next anonymous sub-folder. Answers false when the folder
    // could not be read to its end; the events read before that stay.
    bool Read(QRVCompiledFile& file);
    // Empties the list, then appends a clone of each of the other's events.
    void CopyFrom(const QRVEventList& other);
    // Every action of every event takes the page instance's view and page codes.
    void Bind(const QRVObjectCode& viewCode, const QRVObjectCode& pageCode);

    // The list owns the event from here on.
    void Append(QRVEvent* event);
    int32_t GetCount() const { return static_cast<int32_t>(m_events.size()); }
    // Null when no event has that index.
    QRVEvent* GetAt(int32_t index) const;

private:
    std::vector<std::unique_ptr<QRVEvent>> m_events;
};
