/*
 * Walks the entries of a folder by key and turns each key into an object code, leaving the code
 * untouched when no entry is found.
 */
#include "qrvfile/QRVFile.h"

bool QRVFile::ReadFirstClassCode(QRVObjectCode& code, uint32_t n) {
    return ReadClassCode(code, n, true);
}

bool QRVFile::ReadNextClassCode(QRVObjectCode& code, uint32_t n) {
    return ReadClassCode(code, n, false);
}

bool QRVFile::ReadClassCode(QRVObjectCode& code, uint32_t n, bool first) {
    // A longer key would overrun the local buffer.
    if (n > QRVObjectCode::kKeyLength) {
        return false;
    }
    uint8_t key[QRVObjectCode::kKeyLength];
    const bool found = first ? GetFirstEntryKey(key, n) : GetNextEntryKey(key, n);
    if (found) {
        code.FromKey(key, n);
    }
    return found;
}
