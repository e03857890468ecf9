/*
 * Turns the next bytes of the open record into typed values, each reader moving the file on by the
 * size of its field.
 */
#include "qrvfile/QRVFieldReader.h"

#include "qrvfile/QRVFile.h"

#include <bit>

namespace {

template <class T> T ReadLittleEndian(QRVFile& file) {
    uint8_t bytes[sizeof(T)];
    file.ReadExact(bytes, sizeof bytes);
    // The last byte ends up highest: 34 12 in the file becomes 0x1234.
    return LittleEndianValue<T>(bytes);
}

} // namespace

uint8_t ReadUInt8(QRVFile& file) {
    return ReadLittleEndian<uint8_t>(file);
}

uint16_t ReadUInt16(QRVFile& file) {
    return ReadLittleEndian<uint16_t>(file);
}

uint32_t ReadUInt32(QRVFile& file) {
    return ReadLittleEndian<uint32_t>(file);
}

int32_t ReadInt32(QRVFile& file) {
    // The bytes FF FF FF FF come out as -1.
    return ReadLittleEndian<int32_t>(file);
}

bool ReadBool(QRVFile& file) {
    return ReadUInt8(file) != 0;
}

double ReadDouble(QRVFile& file) {
    // The bits are reinterpreted, not converted: 0x3FF0000000000000 becomes 1.0.
    return std::bit_cast<double>(ReadLittleEndian<uint64_t>(file));
}

QRVObjectCode ReadObjectCode(QRVFile& file) {
    uint8_t key[QRVObjectCode::kKeyLength];
    file.ReadExact(key, sizeof key);
    QRVObjectCode code;
    code.FromKey(key, sizeof key);
    return code;
}

void readIntPair(QRVFile& file, int32_t& first, int32_t& second) {
    ReadOptional(first, 0, [&] { return ReadInt32(file); });
    ReadOptional(second, 0, [&] { return ReadInt32(file); });
}
