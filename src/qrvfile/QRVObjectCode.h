// The 8-byte identifier of a stored object or of a class: category, kind and number.
#pragma once

#include <cstdint>

struct QRVObjectCode {
    static constexpr uint32_t kKeyLength = 8;
    static constexpr uint32_t kClassKeyLength = 4;

    // The default is "unset", so that a 4-byte class-code read leaves the number at -1.
    int16_t m_Category = -1;
    int16_t m_Kind = -1;
    int32_t m_Number = -1;

    QRVObjectCode() = default;
    QRVObjectCode(int16_t category, int16_t kind, int32_t number)
        : m_Category(category), m_Kind(kind), m_Number(number) {}

    static QRVObjectCode None() { return QRVObjectCode(0, 0, 0); }
    // The class-code word keeps the category in its low 16 bits and the kind in its high 16 bits.
    static QRVObjectCode FromClassWord(uint32_t classWord, int32_t number);

    void Set(int16_t category, int16_t kind, int32_t number);
    uint32_t GetClassWord() const;
    bool IsNone() const { return m_Category == 0 && m_Kind == 0 && m_Number == 0; }
    bool IsUnset() const { return m_Category == -1 && m_Kind == -1 && m_Number == -1; }
    bool SameClass(const QRVObjectCode& other) const {
        return m_Category == other.m_Category && m_Kind == other.m_Kind;
    }

    // The file form, little-endian whatever the host: 8 bytes, or the first 4 for a class key.
    void ToKey(uint8_t (&key)[kKeyLength]) const;
    void FromKey(const uint8_t* key, uint32_t length);

    bool operator==(const QRVObjectCode& other) const {
        return SameClass(other) && m_Number == other.m_Number;
    }
    bool operator!=(const QRVObjectCode& other) const { return !(*this == other); }
};
