/*
 * Ties a resource of the resource manager to the time its page is entered, and counts the locks
 * taken on it so that they can all be given back. Entering opens the resource through the
 * subclass's Open; leaving or destruction returns the outstanding locks.
 */
#include "model/QRVResourceObject.h"

#include "interfaces/QRVApp.h"
#include "resources/QRVResourceManager.h"

QRVResourceObject::~QRVResourceObject() {
    UnlockAll();
}

QRVResourceManager* QRVResourceObject::Manager() {
    return g_pQRVApp ? g_pQRVApp->GetResourceManager() : nullptr;
}

void QRVResourceObject::EnterPageInstance(QRVPageInstance& instance, bool active) {
    QRVObject::EnterPageInstance(instance, active);
    Open(0);
}

void QRVResourceObject::LeavePageInstance(bool active) {
    // The locks go first: UnlockResource names the resource by m_resource, which the next line
    // clears.
    UnlockAll();
    m_resource = 0;
    QRVObject::LeavePageInstance(active);
}

bool QRVResourceObject::LockResource() {
    QRVResourceManager* manager = Manager();
    if (!manager || !manager->LockResource(m_resource))
        return false;
    // Counted only after the manager granted the lock, so UnlockAll returns exactly what was
    // obtained.
    ++m_lockCount;
    return true;
}

void QRVResourceObject::UnlockResource() {
    if (m_lockCount <= 0)
        return;
    // The count falls even without a manager; otherwise the loop in UnlockAll would not end.
    if (QRVResourceManager* manager = Manager())
        manager->UnlockResource(m_resource);
    --m_lockCount;
}

void QRVResourceObject::UnlockAll() {
    while (m_lockCount > 0)
        UnlockResource();
}

QRVObjectCode QRVResourceObject::OwnPageCode() {
    QRVObjectCode code = QRVObjectCode::None();
    GetPageCode(code);
    return code;
}

QRVResourceObject* firstResourceChild(QRVObject& owner) {
    for (int32_t index = 0; index < owner.GetChildCount(); ++index)
        if (auto* child = dynamic_cast<QRVResourceObject*>(owner.GetChildAt(index)))
            return child;
    return nullptr;
}
