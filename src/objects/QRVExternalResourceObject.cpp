/*
 * Turns a stored identifier and word into a resource number from the resource manager and enters a
 * page as its user. Open keeps that number in m_resource for the object's own page, while
 * RegisterForPage does the same for another page without touching it. Both go through
 * OpenResource, where 0 stands for failure.
 */
#include "objects/QRVExternalResourceObject.h"

#include "interfaces/QRVApp.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFileException.h"
#include "resources/QRVClassRegistry.h"
#include "resources/QRVFileManager.h"
#include "resources/QRVResourceManager.h"

namespace {

// Constructing this constant at program start enters the player class in the registry under its
// category and kind.
const QRVClassRegistration registration(QRVResourceObject::kCategory, QRVResourceObject::kExternalKind,
                                        QRVCreateObject<QRVPlayerExternalResourceObject>);

} // namespace

void QRVExternalResourceObject::QRVExternalResourceObjectProperties::Read(QRVCompiledFile& file) {
    m_Identifier.Read(file);
    ReadOptional(m_Word, 0u, [&] { return ReadUInt32(file); });
    // Set last, after both reads have returned, because OpenResource picks the record key by it.
    m_Read = 1;
}

QRVObjectProperties* QRVExternalResourceObject::QRVExternalResourceObjectProperties::Clone() const {
    auto* copy = new QRVExternalResourceObjectProperties();
    copy->CopyFrom(*this);
    return copy;
}

void QRVExternalResourceObject::QRVExternalResourceObjectProperties::CopyFrom(
    const QRVObjectProperties& other) {
    const auto* record = dynamic_cast<const QRVExternalResourceObjectProperties*>(&other);
    if (!record || record == this)
        return;
    // m_Read is not carried over, so a fresh clone keeps 0 and OpenResource passes
    // kUnreadRecordKey for it.
    m_Identifier.Assign(record->m_Identifier);
    m_Word = record->m_Word;
}

uint32_t QRVExternalResourceObject::OpenResource(uint32_t blockSize) {
    const QRVExternalResourceObjectProperties& record = KindProperties();
    QRVResourceManager* manager = Manager();
    if (record.m_Identifier.GetPath().GetLength() == 0 || !manager)
        return 0;
    return manager->OpenExternalResource(
        record.m_Identifier, record.m_Read ? kReadRecordKey : kUnreadRecordKey, record.m_Word, blockSize);
}

bool QRVExternalResourceObject::Open(uint32_t blockSize) {
    // Locks are dropped before m_resource is overwritten, while it still holds the number of the
    // resource opened earlier.
    UnlockAll();
    m_resource = OpenResource(blockSize);
    // Manager() needs no null test here: OpenResource answers 0 without a manager, and the 0 stops
    // the expression first.
    return m_resource != 0 && Manager()->AddResourceUser(m_resource, OwnPageCode());
}

bool QRVExternalResourceObject::RegisterForPage(const QRVObjectCode& pageCode) {
    const uint32_t resource = OpenResource(0);
    return resource != 0 && Manager()->AddResourceUser(resource, pageCode);
}

int32_t QRVExternalResourceObject::GetResourceKind() const {
    return KindProperties().m_Identifier.GetKind();
}

bool QRVExternalResourceObject::IsOwnClass() const {
    const QRVObjectCode code = GetCode();
    return code.m_Category == kCategory && code.m_Kind == kExternalKind;
}

bool QRVExternalResourceObject::ResolvePath(KXString& path) {
    // Without an application or a file manager the answer is false and the path stays as the
    // caller passed it.
    QRVPlayerFileManager* manager = g_pQRVApp ? g_pQRVApp->GetFileManager() : nullptr;
    return manager && manager->ResolvePath(KindProperties().m_Identifier, path);
}
