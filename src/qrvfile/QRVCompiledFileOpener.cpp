/*
 * Shares one open file among its users: the first use creates it, and the last Close deletes it,
 * which ends the life of every pointer handed out.
 */
#include "qrvfile/QRVCompiledFileOpener.h"

#include "qrvfile/KXWin32File.h"
#include "qrvfile/QRVCompiledFile.h"

QRVCompiledFileOpener::QRVCompiledFileOpener(const KXString& path)
    : m_Source([path] { return static_cast<KXFile*>(new KXWin32File(path)); }) {}

QRVCompiledFileOpener::~QRVCompiledFileOpener() {
    delete m_File;
}

QRVCompiledFile* QRVCompiledFileOpener::Open() {
    if (m_UseCount > 0) {
        ++m_UseCount;
        return m_File;
    }
    KXFile* source = m_Source ? m_Source() : nullptr;
    if (!source)
        return nullptr;
    // The compiled file owns the source from here on, so deleting it after a failed opening frees
    // both.
    auto* file = new QRVCompiledFile(source);
    if (!file->Open(false, false)) {
        delete file;
        return nullptr;
    }
    m_File = file;
    m_UseCount = 1;
    return m_File;
}

void QRVCompiledFileOpener::Close() {
    if (m_UseCount == 0) {
        return;
    }
    if (--m_UseCount == 0) {
        m_File->Close();
        delete m_File;
        m_File = nullptr;
    }
}
