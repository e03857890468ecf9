/*
 * Collects the bytes of one record and, beside them, the offset at which each field ends. Each
 * public writing function appends its bytes and then closes the field once, while Append takes
 * over the boundaries of the other record. Truncated uses both lists to make a shorter copy,
 * leaving the original as it was.
 */
#include "support/builder/FieldWriter.h"

#include <algorithm>
#include <bit>

namespace qrvbuild {

namespace {

// Takes the lowest byte first, so the result does not depend on the machine's byte order: 0x1234
// with width 2 gives 34 12.
void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

} // namespace

// Leaves the field open, so a caller can join several pieces, such as a length and its text,
// before calling EndField.
void FieldWriter::Raw(const void* bytes, size_t count) {
    const auto* first = static_cast<const uint8_t*>(bytes);
    m_Bytes.insert(m_Bytes.end(), first, first + count);
}

FieldWriter& FieldWriter::U8(uint8_t value) {
    PutLittleEndian(m_Bytes, value, 1);
    EndField();
    return *this;
}

FieldWriter& FieldWriter::U16(uint16_t value) {
    PutLittleEndian(m_Bytes, value, 2);
    EndField();
    return *this;
}

FieldWriter& FieldWriter::U32(uint32_t value) {
    PutLittleEndian(m_Bytes, value, 4);
    EndField();
    return *this;
}

FieldWriter& FieldWriter::F64(double value) {
    const auto bits = std::bit_cast<uint64_t>(value);
    // The low half goes first, which makes the two 4-byte writes equal to one little-endian 8-byte
    // value.
    PutLittleEndian(m_Bytes, static_cast<uint32_t>(bits), 4);
    PutLittleEndian(m_Bytes, static_cast<uint32_t>(bits >> 32), 4);
    EndField();
    return *this;
}

FieldWriter& FieldWriter::Bytes(const void* bytes, size_t count) {
    Raw(bytes, count);
    EndField();
    return *this;
}

FieldWriter& FieldWriter::String(std::string_view text) {
    return StringWithLength(static_cast<uint32_t>(text.size()), text);
}

// The declared length is written as given and never compared with the bytes. Length and text form
// one field, so no boundary falls between them.
FieldWriter& FieldWriter::StringWithLength(uint32_t declaredLength, std::string_view bytes) {
    PutLittleEndian(m_Bytes, declaredLength, 4);
    Raw(bytes.data(), bytes.size());
    EndField();
    return *this;
}

FieldWriter& FieldWriter::Code(int16_t category, int16_t kind, int32_t number) {
    PutLittleEndian(m_Bytes, static_cast<uint16_t>(category), 2);
    PutLittleEndian(m_Bytes, static_cast<uint16_t>(kind), 2);
    PutLittleEndian(m_Bytes, static_cast<uint32_t>(number), 4);
    EndField();
    return *this;
}

// The four sides count as a single field of 16 bytes with one boundary.
FieldWriter& FieldWriter::Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    for (int32_t side : {left, top, right, bottom}) {
        PutLittleEndian(m_Bytes, static_cast<uint32_t>(side), 4);
    }
    EndField();
    return *this;
}

FieldWriter& FieldWriter::Append(const FieldWriter& other) {
    const size_t start = m_Bytes.size();
    Raw(other.m_Bytes.data(), other.m_Bytes.size());
    for (size_t boundary : other.m_Boundaries) {
        // The other record's offsets count from its own start, so they are shifted: after 3 bytes
        // already written, its boundary 2 becomes 5.
        m_Boundaries.push_back(start + boundary);
    }
    return *this;
}

FieldWriter FieldWriter::Truncated(size_t count) const {
    FieldWriter cut;
    // A count beyond the end is limited to the size and copies everything.
    cut.m_Bytes.assign(m_Bytes.begin(),
                       m_Bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, Size())));
    for (size_t boundary : m_Boundaries) {
        // Keeps a field only if it fits whole. After a U32 and a U8, a cut at 4 keeps boundary 4,
        // while a cut at 3 keeps three bytes and no boundary.
        if (boundary <= cut.Size()) {
            cut.m_Boundaries.push_back(boundary);
        }
    }
    return cut;
}

} // namespace qrvbuild
