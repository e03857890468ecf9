/*
 * Connects a media item named by a stored record with the resource manager. OpenResource turns the
 * record into the manager's number for the item, and Open and RegisterForPage then enter a page as
 * a user of that number. The registration object ties the class to its category and kind.
 */
#include "objects/QRVInternalResourceObject.h"

#include "resources/QRVClassRegistry.h"
#include "resources/QRVResourceManager.h"

namespace {

const QRVClassRegistration registration(QRVResourceObject::kCategory, QRVResourceObject::kInternalKind,
                                        QRVCreateObject<QRVPlayerInternalResourceObject>);

} // namespace

void QRVInternalResourceObject::QRVInternalResourceObjectProperties::Read(QRVCompiledFile& file) {
    m_Identifier.Read(file);
    m_Word = 0;
    // Marks the record as coming from the file, which makes OpenResource pass kReadRecordKey.
    m_Read = 1;
}

QRVObjectProperties* QRVInternalResourceObject::QRVInternalResourceObjectProperties::Clone() const {
    auto* copy = new QRVInternalResourceObjectProperties();
    copy->CopyFrom(*this);
    return copy;
}

void QRVInternalResourceObject::QRVInternalResourceObjectProperties::CopyFrom(
    const QRVObjectProperties& other) {
    const auto* record = dynamic_cast<const QRVInternalResourceObjectProperties*>(&other);
    if (!record || record == this)
        return;
    m_Identifier.Assign(record->m_Identifier);
    m_Read = record->m_Read;
    m_Word = record->m_Word;
}

uint32_t QRVInternalResourceObject::OpenResource(uint32_t blockSize) {
    const QRVInternalResourceObjectProperties& record = KindProperties();
    QRVResourceManager* manager = Manager();
    if (!manager)
        return 0;
    return manager->OpenInternalResource(
        record.m_Identifier, record.m_Read ? kReadRecordKey : kUnreadRecordKey, record.m_Word, blockSize);
}

bool QRVInternalResourceObject::Open(uint32_t blockSize) {
    // Runs while m_resource still holds the earlier number, before the next line replaces it.
    UnlockAll();
    m_resource = OpenResource(blockSize);
    // Manager needs no null test, because without one OpenResource gave 0 and the second half is
    // skipped.
    return m_resource != 0 && Manager()->AddResourceUser(m_resource, OwnPageCode());
}

bool QRVInternalResourceObject::RegisterForPage(const QRVObjectCode& pageCode) {
    // The number stays local, so registering a page leaves the object's own m_resource as it was.
    const uint32_t resource = OpenResource(0);
    return resource != 0 && Manager()->AddResourceUser(resource, pageCode);
}

int32_t QRVInternalResourceObject::GetResourceKind() const {
    return KindProperties().m_Identifier.GetKind();
}

bool QRVInternalResourceObject::IsOwnClass() const {
    const QRVObjectCode code = GetCode();
    return code.m_Category == kCategory && code.m_Kind == kInternalKind;
}
