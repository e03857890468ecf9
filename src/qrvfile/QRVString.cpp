/*
 * Reads a length-prefixed string, checking the length against the bytes left before a buffer is
 * sized from it.
 */
#include "qrvfile/QRVString.h"

#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFileException.h"

void QRVString::Read(QRVCompiledFile& file) {
    Empty();
    uint32_t length = 0;
    ReadOptional(length, 0u, [&] { return ReadUInt32(file); });
    if (length == 0) {
        return;
    }
    if (length > file.GetDataLeft()) {
        throw QRVFileIncompleteReadException();
    }
    char* buffer = PrepareBuffer(static_cast<int32_t>(length));
    try {
        file.ReadExact(buffer, length);
    } catch (...) {
        // Drops the partly filled buffer before the error goes on.
        Empty();
        throw;
    }
}
