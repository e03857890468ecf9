/*
 * Owns the events of a page or page object and loads, copies and binds them as a group. Read
 * creates an event for each class entry that belongs to the QRVEvent family and passes over the
 * others.
 */
#include "events/QRVEventList.h"

#include "events/QRVEventRecordReading.h"
#include "qrvfile/QRVFileFolderGuard.h"

namespace {

// Key length 0 opens the next anonymous sub-folder.
constexpr uint32_t kNextAnonymousFolder = 0;

} // namespace

bool QRVEventList::Read(QRVCompiledFile& file) {
    m_events.clear();
    try {
        QRVFileFolderGuard folder(file);
        folder.Open(QRVObjectCode::None(), kNextAnonymousFolder, false, false, true);
        ForEachClassEntry(file, [&](const QRVObjectCode& code) {
            std::unique_ptr<QRVEvent> event = CreateOfFamily<QRVEvent>(code);
            if (event) {
                // A non-fatal exception from here ends the whole list, not just this event: the
                // half-read event is deleted and Read answers false.
                event->Read(file);
                m_events.push_back(std::move(event));
            }
        });
        folder.Close();
    } catch (const QRVFileNonFatalException&) {
        return false;
    }
    return true;
}

void QRVEventList::CopyFrom(const QRVEventList& other) {
    // Without this test, copying a list onto itself would clear the events it is about to clone.
    if (&other == this) {
        return;
    }
    m_events.clear();
    for (const std::unique_ptr<QRVEvent>& event : other.m_events) {
        m_events.emplace_back(event->Clone());
    }
}

void QRVEventList::Bind(const QRVObjectCode& viewCode, const QRVObjectCode& pageCode) {
    for (const std::unique_ptr<QRVEvent>& event : m_events) {
        event->Bind(viewCode, pageCode);
    }
}

void QRVEventList::Append(QRVEvent* event) {
    if (event) {
        m_events.emplace_back(event);
    }
}

QRVEvent* QRVEventList::GetAt(int32_t index) const {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return m_events[static_cast<size_t>(index)].get();
}
