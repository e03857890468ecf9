// The publication's palette as its record stores it: the colours that the drawing work's palette is
// made from, or the mark that the built-in default palette is wanted.
#pragma once

#include <cstdint>
#include <vector>

class QRVCompiledFile;

class QRVPaletteRecord {
public:
    static constexpr uint32_t kMaxColours = 256;

    static QRVPaletteRecord Default();
    // The data of the current folder: a 32-bit count (0 when missing), then 4-byte entries (blue, green,
    // red, reserved); a count above 256 reads 256 entries.
    static QRVPaletteRecord Read(QRVCompiledFile& file);

    bool IsDefault() const { return m_default; }
    // Each entry as 0x00bbggrr.
    const std::vector<uint32_t>& GetColours() const { return m_colours; }

private:
    bool m_default = false;
    std::vector<uint32_t> m_colours;
};
