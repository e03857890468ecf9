/*
 * Loads an event from its folder and posts its actions when it runs. Read drops the old contents,
 * lets ReadEntry turn class entries into actions or the condition, then has ReadDelays fill in the
 * delays. The action list is made on demand, so Run and Bind take a null list to mean there is
 * nothing to do.
 */
#include "events/QRVEvent.h"

#include "events/QRVEventRecordReading.h"
#include "events/QRVObjectAction.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFileFolderGuard.h"

namespace {

const QRVClassRegistration registration(QRVEvent::kCategory, QRVEvent::kKind, QRVCreateObject<QRVEvent>);

} // namespace

QRVEvent::QRVEvent() : QRVFileDataObject(QRVClassWord(kCategory, kKind), 0) {}

QRVEvent::QRVEvent(uint32_t classWord, int32_t number) : QRVFileDataObject(classWord, number) {}

QRVEvent::QRVEvent(const QRVEvent& other)
    : QRVFileDataObject(other), m_actions(other.m_actions ? other.m_actions->Clone() : nullptr),
      m_condition(other.m_condition ? other.m_condition->Clone() : nullptr) {}

QRVEvent* QRVEvent::Clone() const {
    return new QRVEvent(*this);
}

void QRVEvent::Read(QRVCompiledFile& file) {
    m_actions.reset();
    m_condition.reset();
    QRVFileFolderGuard folder(file);
    folder.Open(GetCode(), QRVObjectCode::kClassKeyLength, false, false, true);
    ForEachClassEntry(file, [&](const QRVObjectCode& code) { ReadEntry(file, code); });
    // Must follow the entries: delays are matched by position to the actions just appended, and
    // without a list ReadDelays returns at once.
    ReadDelays(file);
    folder.Close();
}

void QRVEvent::ReadEntry(QRVCompiledFile& file, const QRVObjectCode& code) {
    std::unique_ptr<QRVFileDataObject> record = CreateOfFamily<QRVFileDataObject>(code);
    auto* action = dynamic_cast<QRVObjectAction*>(record.get());
    auto* condition = dynamic_cast<QRVEventCondition*>(record.get());
    // Other records are of no use to the event; leaving them unread also keeps an event stored inside
    // an event from nesting the reader as deep as a hostile file likes.
    if ((!action && !condition) || !ReadAndValidate(file, *record)) {
        return;
    }
    if (action) {
        record.release();
        // The initial 0 matters because SetDelay keeps a stored odd bit: over 0, a delay read
        // later is stored exactly, 1500 as 1500 and 1501 as 1501.
        AppendAction(0, action);
    } else if (!m_condition) {
        // A second condition skips this branch, stays owned by record and is deleted on return.
        record.release();
        m_condition.reset(condition);
    }
}

void QRVEvent::ReadDelays(QRVCompiledFile& file) {
    if (!m_actions) {
        return;
    }
    for (int32_t index = 0; index < m_actions->GetCount(); ++index) {
        try {
            m_actions->SetDelay(index, ReadUInt32(file));
        } catch (const QRVFileNonFatalException&) {
            // The actions without a stored delay keep 0.
            return;
        }
    }
}

void QRVEvent::AppendAction(uint32_t delay, QRVObjectAction* action) {
    if (!m_actions) {
        m_actions.reset(CreateActionList());
    }
    m_actions->Append(delay, action);
}

void QRVEvent::Run() const {
    if (m_actions) {
        m_actions->Run(m_condition.get());
    }
}

void QRVEvent::Bind(const QRVObjectCode& viewCode, const QRVObjectCode& pageCode) {
    if (m_actions) {
        m_actions->Bind(viewCode, pageCode);
    }
}
