#include "events/QRVEventMap.h"

#include "events/QRVEventList.h"
#include "events/QRVEventRecordReading.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFileFolderGuard.h"

namespace {

// Key length 0 opens the next anonymous sub-folder.
constexpr uint32_t kNextAnonymousFolder = 0;

} // namespace

void QRVEventMap::Read(QRVCompiledFile& file) {
    m_entries.clear();
    QRVFileFolderGuard folder(file);
    folder.Open(QRVObjectCode::None(), kNextAnonymousFolder, false, false, true);
    ForEachClassEntry(file, [&](const QRVObjectCode& code) {
        std::unique_ptr<QRVTrigger> trigger = CreateOfFamily<QRVTrigger>(code);
        if (trigger && ReadAndValidate(file, *trigger)) {
            Append(trigger.release(), kNoEvent);
        }
    });
    ReadIndexes(file);
    folder.Close();
}

void QRVEventMap::ReadIndexes(QRVCompiledFile& file) {
    for (Entry& entry : m_entries) {
        // An index the record no longer holds leaves the entry without an event.
        ReadOptional(entry.m_eventIndex, kNoEvent, [&] { return ReadUInt16(file); });
    }
}

uint16_t QRVEventMap::FindEvent(const QRVTrigger& trigger, int32_t n) const {
    for (const Entry& entry : m_entries) {
        if (entry.m_trigger->Matches(trigger) && n-- == 0) {
            return entry.m_eventIndex;
        }
    }
    return kNoEvent;
}

int32_t QRVEventMap::Fire(const QRVTrigger& trigger, const QRVEventList& events) const {
    int32_t ran = 0;
    for (const Entry& entry : m_entries) {
        if (!entry.m_trigger->Matches(trigger)) {
            continue;
        }
        // Indexes are 16-bit signed in the file's sense: kNoEvent and the other negative ones name no
        // event, and neither do those past the end of the list.
        const QRVEvent* event = events.GetAt(static_cast<int16_t>(entry.m_eventIndex));
        if (event) {
            event->Run();
            ++ran;
        }
    }
    return ran;
}

void QRVEventMap::CopyFrom(const QRVEventMap& other) {
    if (&other == this) {
        return;
    }
    m_entries.clear();
    for (const Entry& entry : other.m_entries) {
        Append(entry.m_trigger->Clone(), entry.m_eventIndex);
    }
}

void QRVEventMap::Append(QRVTrigger* trigger, uint16_t eventIndex) {
    if (trigger) {
        m_entries.push_back(Entry{std::unique_ptr<QRVTrigger>(trigger), eventIndex});
    }
}

const QRVEventMap::Entry* QRVEventMap::GetAt(int32_t index) const {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return &m_entries[static_cast<size_t>(index)];
}
