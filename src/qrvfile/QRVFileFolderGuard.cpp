/*
 * Pairs a successful OpenFolder on the file with one CloseFolder, made by Close or, failing that,
 * by the destructor.
 */
#include "qrvfile/QRVFileFolderGuard.h"

#include "qrvfile/QRVFile.h"

QRVFileFolderGuard::~QRVFileFolderGuard() {
    Close();
}

void QRVFileFolderGuard::Open(const QRVObjectCode& code, uint32_t keyLength, bool create, bool readAhead,
                              bool openData) {
    uint8_t key[QRVObjectCode::kKeyLength];
    code.ToKey(key);
    // The key is never longer than the code it comes from.
    const uint32_t length = keyLength < QRVObjectCode::kKeyLength ? keyLength : QRVObjectCode::kKeyLength;
    m_File.OpenFolder(key, length, create, readAhead, openData);
    // Set only once OpenFolder has returned, so a throw there leaves nothing to close.
    m_Opened = true;
}

void QRVFileFolderGuard::Close() {
    if (m_Opened) {
        m_Opened = false;
        m_File.CloseFolder();
    }
}
