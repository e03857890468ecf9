// A scoped opening of one record's folder: a read that fails part way still closes what it opened.
#pragma once

#include "qrvfile/QRVObjectCode.h"

#include <cstdint>

class QRVFile;

class QRVFileFolderGuard {
public:
    explicit QRVFileFolderGuard(QRVFile& file) : m_File(file) {}
    QRVFileFolderGuard(const QRVFileFolderGuard&) = delete;
    QRVFileFolderGuard& operator=(const QRVFileFolderGuard&) = delete;
    ~QRVFileFolderGuard();

    // Keyed by the first keyLength bytes of the code's file form: 8 for objects, 4 for class-coded records.
    void Open(const QRVObjectCode& code, uint32_t keyLength, bool create, bool readAhead, bool openData);
    // The normal end of a read; the guard then has nothing left to close.
    void Close();

private:
    QRVFile& m_File;
    bool m_Opened = false;
};
