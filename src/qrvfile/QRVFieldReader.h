// The field readers of the tolerant-reading convention: little-endian fields read in file order, with
// optional trailing fields that take their default when the record ends early.
#pragma once

#include "qrvfile/QRVFileException.h"
#include "qrvfile/QRVObjectCode.h"

#include <cstddef>
#include <cstdint>

class QRVFile;

// The value of sizeof(T) little-endian bytes: every multi-byte field of the file is stored so.
template <class T> T LittleEndianValue(const uint8_t* bytes) {
    uint64_t value = 0;
    for (size_t i = sizeof(T); i-- > 0;)
        value = (value << 8) | bytes[i];
    return static_cast<T>(value);
}

// Mandatory fields: a record that ends early throws QRVFileIncompleteReadException.
uint8_t ReadUInt8(QRVFile& file);
uint16_t ReadUInt16(QRVFile& file);
uint32_t ReadUInt32(QRVFile& file);
int32_t ReadInt32(QRVFile& file);
bool ReadBool(QRVFile& file);
// An IEEE double of 8 bytes.
double ReadDouble(QRVFile& file);
// 8 bytes: category, kind, number.
QRVObjectCode ReadObjectCode(QRVFile& file);

// A field that a later format version appended: on QRVFileNonFatalException the field takes its
// default. Answers whether the field was in the record.
template <class T, class Reader> bool ReadOptional(T& field, const T& defaultValue, Reader read) {
    try {
        field = read();
        return true;
    } catch (const QRVFileNonFatalException&) {
        field = defaultValue;
        return false;
    }
}

// Two 32-bit values, each on its own: a missing one reads as 0.
void readIntPair(QRVFile& file, int32_t& first, int32_t& second);
