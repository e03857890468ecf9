/*
 * Lists receivers in one directory shared by the whole process, and the destructor takes a
 * receiver out again.
 */
#include "qrvfile/QRVActionReceiver.h"

namespace {

QRVActionReceiver::Directory* g_Directory = nullptr;

} // namespace

void QRVActionReceiver::SetDirectory(Directory* directory) {
    g_Directory = directory;
}

QRVActionReceiver::~QRVActionReceiver() {
    Unregister();
}

bool QRVActionReceiver::HandleAction(QRVObjectAction&, QRVActionContext&) {
    return false;
}

void QRVActionReceiver::Register() {
    // Without a directory the flag stays false, so Register can be called again once one is
    // installed.
    if (m_Registered || g_Directory == nullptr) {
        return;
    }
    g_Directory->Add(*this);
    m_Registered = true;
}

bool QRVActionReceiver::Unregister() {
    if (!m_Registered || g_Directory == nullptr) {
        return false;
    }
    m_Registered = false;
    return g_Directory->Remove(*this);
}
