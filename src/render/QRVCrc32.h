// The CRC-32 of PNG chunks (the polynomial 0xEDB88320, reflected), eight bytes a step.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues crc (0 for a new sum) over the bytes.
uint32_t QRVCrc32(uint32_t crc, const uint8_t* bytes, size_t length);
