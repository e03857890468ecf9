/*
 * Converts a code between its three fields, a 32-bit class word with a number, and the 8-byte key.
 * Both key directions work by shifting whole words, so the bytes do not depend on the host's byte
 * order.
 */
#include "qrvfile/QRVObjectCode.h"

QRVObjectCode QRVObjectCode::FromClassWord(uint32_t classWord, int32_t number) {
    return QRVObjectCode(static_cast<int16_t>(classWord & 0xFFFF), static_cast<int16_t>(classWord >> 16),
                         number);
}

void QRVObjectCode::Set(int16_t category, int16_t kind, int32_t number) {
    m_Category = category;
    m_Kind = kind;
    m_Number = number;
}

uint32_t QRVObjectCode::GetClassWord() const {
    // The inner casts stop sign extension: category -1 with kind 2 gives 0x0002FFFF, where a
    // widened -1 would overwrite the kind.
    return static_cast<uint16_t>(m_Category) | (static_cast<uint32_t>(static_cast<uint16_t>(m_Kind)) << 16);
}

void QRVObjectCode::ToKey(uint8_t (&key)[kKeyLength]) const {
    const uint32_t word = GetClassWord();
    const auto number = static_cast<uint32_t>(m_Number);
    // Class word 0x00020001 with number 5 becomes 01 00 02 00 05 00 00 00.
    for (int i = 0; i < 4; ++i) {
        key[i] = static_cast<uint8_t>(word >> (8 * i));
        key[4 + i] = static_cast<uint8_t>(number >> (8 * i));
    }
}

// Bytes beyond length keep the fields they would fill, so a class key leaves the number alone.
void QRVObjectCode::FromKey(const uint8_t* key, uint32_t length) {
    uint8_t bytes[kKeyLength];
    ToKey(bytes);
    for (uint32_t i = 0; i < length && i < kKeyLength; ++i) {
        bytes[i] = key[i];
    }
    auto word = [&](int at) {
        return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
               static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    };
    *this = FromClassWord(word(0), static_cast<int32_t>(word(4)));
}
