#include "qrvfile/QRVFieldReader.h"

#include "qrvfile/QRVFile.h"

namespace {

template <int Width> uint32_t ReadLittleEndian(QRVFile& file) {
    uint8_t bytes[Width];
    file.ReadExact(bytes, Width);
    uint32_t value = 0;
    for (int i = Width - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

} // namespace

uint8_t ReadUInt8(QRVFile& file) {
    return static_cast<uint8_t>(ReadLittleEndian<1>(file));
}

uint16_t ReadUInt16(QRVFile& file) {
    return static_cast<uint16_t>(ReadLittleEndian<2>(file));
}

uint32_t ReadUInt32(QRVFile& file) {
    return ReadLittleEndian<4>(file);
}

int32_t ReadInt32(QRVFile& file) {
    return static_cast<int32_t>(ReadLittleEndian<4>(file));
}

bool ReadBool(QRVFile& file) {
    return ReadUInt8(file) != 0;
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
