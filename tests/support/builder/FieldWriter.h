// Writes the fields of one data record in the compiled file's little-endian form, remembering where each
// field ends so tests can cut a record at every field boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qrvbuild {

class FieldWriter {
public:
    FieldWriter& U8(uint8_t value);
    FieldWriter& U16(uint16_t value);
    FieldWriter& U32(uint32_t value);
    FieldWriter& I32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    // An IEEE double of 8 bytes.
    FieldWriter& F64(double value);
    FieldWriter& Bool(bool value) { return U8(value ? 1 : 0); }
    FieldWriter& Bytes(const void* bytes, size_t count);
    FieldWriter& Bytes(std::string_view bytes) { return Bytes(bytes.data(), bytes.size()); }
    // A string as the file stores it: a 32-bit length, then the bytes without a terminator.
    FieldWriter& String(std::string_view text);
    // A string whose length word says something else than the bytes that follow.
    FieldWriter& StringWithLength(uint32_t declaredLength, std::string_view bytes);
    // An object code: 16-bit category, 16-bit kind, 32-bit number.
    FieldWriter& Code(int16_t category, int16_t kind, int32_t number);
    FieldWriter& Rect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Appends another record's fields, boundaries included.
    FieldWriter& Append(const FieldWriter& other);

    const std::vector<uint8_t>& Data() const { return m_Bytes; }
    size_t Size() const { return m_Bytes.size(); }
    // The offsets at which fields end, in order; the last is Size().
    const std::vector<size_t>& Boundaries() const { return m_Boundaries; }
    // The first count bytes: a record that a file of an older version, or a broken one, cut short.
    FieldWriter Truncated(size_t count) const;

private:
    void Raw(const void* bytes, size_t count);
    void EndField() { m_Boundaries.push_back(m_Bytes.size()); }

    std::vector<uint8_t> m_Bytes;
    std::vector<size_t> m_Boundaries;
};

} // namespace qrvbuild
