// A position in a shared KXFile; many streams read one file without disturbing one another.
#pragma once

#include <cstdint>
#include <memory>

class KXFile;

class KXFileStream {
public:
    KXFileStream(KXFile* file, uint32_t position) : m_File(file), m_Position(position) {}
    KXFileStream(const KXFileStream&) = delete;
    KXFileStream& operator=(const KXFileStream&) = delete;

    virtual ~KXFileStream() = default;
    virtual bool Read(void* buffer, uint32_t n, uint32_t& got);
    virtual bool Write(const void* buffer, uint32_t n, uint32_t& written);
    // Origin 0 from the start, 1 from the current position; a move outside 0..2^32-1 or any other
    // origin fails and leaves the position.
    virtual bool Seek(int64_t offset, int32_t origin);
    virtual bool Clone(std::unique_ptr<KXFileStream>& out);

    // A little-endian 32-bit word; false when fewer than 4 bytes came.
    bool ReadWord(uint32_t& value);

    uint32_t GetPosition() const { return m_Position; }
    KXFile* GetFile() const { return m_File; }

protected:
    KXFile* m_File;
    uint32_t m_Position;
};
