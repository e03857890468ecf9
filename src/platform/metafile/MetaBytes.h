// Bounded little-endian reading of metafile record parameters: a read past the end fails the reader.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class KByteReader {
public:
    KByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Ok() const { return ok_; }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return ok_ ? size_ - pos_ : 0; }
    const uint8_t* Here() const { return data_ + pos_; }

    void Skip(size_t bytes) { Take(bytes); }
    uint16_t U16() { return Load<uint16_t>(); }
    int16_t S16() { return static_cast<int16_t>(Load<uint16_t>()); }
    uint32_t U32() { return Load<uint32_t>(); }
    int32_t S32() { return static_cast<int32_t>(Load<uint32_t>()); }
    float F32() {
        const uint32_t raw = U32();
        float value;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    // The bytes for count items of itemSize each, or null (and the reader failed) when they are not there.
    const uint8_t* Span(size_t count, size_t itemSize) {
        if (itemSize != 0 && count > (size_ - pos_) / itemSize) {
            ok_ = false;
            return nullptr;
        }
        return Take(count * itemSize);
    }

private:
    template <class T> T Load() {
        const uint8_t* p = Take(sizeof(T));
        T value = 0;
        if (p)
            std::memcpy(&value, p, sizeof(T));
        return value;
    }
    const uint8_t* Take(size_t bytes) {
        if (!ok_ || bytes > size_ - pos_) {
            ok_ = false;
            return nullptr;
        }
        const uint8_t* p = data_ + pos_;
        pos_ += bytes;
        return p;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};
