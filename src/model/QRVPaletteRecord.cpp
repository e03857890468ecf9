/*
 * Turns a stored palette record into colour values, or yields the mark for the built-in palette,
 * which carries no colours itself.
 */
#include "model/QRVPaletteRecord.h"

#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"

QRVPaletteRecord QRVPaletteRecord::Default() {
    QRVPaletteRecord palette;
    palette.m_default = true;
    return palette;
}

QRVPaletteRecord QRVPaletteRecord::Read(QRVCompiledFile& file) {
    QRVPaletteRecord palette;
    uint32_t count = 0;
    ReadOptional(count, 0u, [&] { return ReadUInt32(file); });
    if (count > kMaxColours)
        count = kMaxColours;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t entry[4];
        file.ReadExact(entry, sizeof entry);
        // Bytes 0x10, 0x20, 0x30, 0 become 0x00102030: red ends up lowest and the reserved byte is
        // dropped.
        palette.m_colours.push_back(uint32_t{entry[2]} | uint32_t{entry[1]} << 8 | uint32_t{entry[0]} << 16);
    }
    return palette;
}
