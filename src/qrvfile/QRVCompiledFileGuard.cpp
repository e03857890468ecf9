/*
 * Holds at most one use of the opener, so repeated calls of Open or Close do not upset its count.
 */
#include "qrvfile/QRVCompiledFileGuard.h"

#include "qrvfile/QRVCompiledFileOpener.h"

bool QRVCompiledFileGuard::Open() {
    if (m_File == nullptr) {
        m_File = m_Opener.Open();
    }
    return m_File != nullptr;
}

void QRVCompiledFileGuard::Close() {
    if (m_File != nullptr) {
        m_File = nullptr;
        m_Opener.Close();
    }
}
