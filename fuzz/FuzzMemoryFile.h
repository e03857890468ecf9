// The fuzzer's bytes as an unopened KXFile, so that no run touches the disk.
#pragma once

#include "qrvfile/KXFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Serves reads and seeks from a borrowed byte range, which must outlive the object because nothing
// is copied. Read and Seek share one position that opening and closing leave alone, so a reopened
// file continues where it stopped. Writing is refused.
class FuzzMemoryFile : public KXFile {
public:
    FuzzMemoryFile(const uint8_t* data, size_t size) : KXFile("memory"), m_Data(data), m_Size(size) {}

    bool Open(uint32_t mode) override {
        ++m_OpenCount;
        m_Mode = mode;
        return true;
    }
    void Close() override {
        if (m_OpenCount > 0) {
            --m_OpenCount;
        }
    }
    bool Read(void* buffer, uint32_t n, uint32_t& got) override {
        // A seek may have gone past the end: with 10 bytes and position 12, this gives 0 where the
        // bare subtraction would wrap.
        const size_t left = m_Position < m_Size ? m_Size - m_Position : 0;
        got = static_cast<uint32_t>(std::min<size_t>(n, left));
        if (got > 0) {
            std::memcpy(buffer, m_Data + m_Position, got);
        }
        m_Position += got;
        // Reaching the end is still a success; callers notice it only by the smaller count.
        return true;
    }
    bool Write(const void*, uint32_t, uint32_t& written) override {
        written = 0;
        return false;
    }
    bool Seek(int32_t offset, int32_t origin) override {
        int64_t base = origin == kFromStart     ? 0
                       : origin == kFromCurrent ? static_cast<int64_t>(m_Position)
                                                : static_cast<int64_t>(m_Size);
        // The 64-bit sum cannot overflow, and a refused seek leaves the position unchanged.
        if (origin < kFromStart || origin > kFromEnd || base + offset < 0) {
            return false;
        }
        m_Position = static_cast<size_t>(base + offset);
        return true;
    }
    bool GetSizeAndTime(uint32_t& size, uint32_t& time) override {
        size = static_cast<uint32_t>(m_Size);
        time = 0;
        return true;
    }
    bool Exists() override { return true; }
    uint32_t Tell() override { return static_cast<uint32_t>(m_Position); }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};
