/*
 * Slicing by eight: t[k] holds the effect of a byte followed by k zero bytes, so eight lookups
 * XORed together advance the sum by eight bytes, and the tail goes through t[0] alone.
 */
#include "render/QRVCrc32.h"

#include <cstring>

namespace {

struct Tables {
    uint32_t t[8][256];
    Tables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
};

const Tables& Table() {
    static const Tables tables;
    return tables;
}

} // namespace

uint32_t QRVCrc32(uint32_t crc, const uint8_t* bytes, size_t length) {
    const auto& t = Table().t;
    uint32_t c = ~crc;
    while (length >= 8) {
        uint32_t low, high;
        std::memcpy(&low, bytes, 4);
        std::memcpy(&high, bytes + 4, 4);
        // The running sum overlaps only the first four bytes; the low-byte-first lookups below
        // rely on little-endian loads.
        low ^= c;
        c = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
            t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
        bytes += 8;
        length -= 8;
    }
    while (length-- > 0)
        c = t[0][(c ^ *bytes++) & 0xFF] ^ (c >> 8);
    // Undoes the inversion made on entry, so a returned sum can be passed back in.
    return ~c;
}
