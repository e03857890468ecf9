// The publication's palette of up to 256 colours, its GDI forms and its 32K inverse colour table.
#pragma once

#include "platform/WinGdi.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QRVDitherConverter;
class QRVFile;

class QRVPalette {
public:
    // A colour with this bit set names a palette index in its low byte.
    static constexpr COLORREF kPaletteIndexBit = 0x01000000u;

    static constexpr int kMaxColours = 256;
    static constexpr int kInverseTableSize = 32768;

    // Empty and not valid.
    QRVPalette();
    // count 4-byte entries (blue, green, red, reserved); more than 256 give an empty palette that is
    // not valid.
    QRVPalette(const RGBQUAD* entries, int count);
    ~QRVPalette();
    QRVPalette(const QRVPalette&) = delete;
    QRVPalette& operator=(const QRVPalette&) = delete;

    // The built-in 256 colours.
    void LoadDefault();
    // The palette record in the current folder's data: a 32-bit count (0 when the record is too short
    // for it), then the entries; at most 256 are read.
    void Read(QRVFile& file);

    bool IsValid() const { return m_Valid; }
    int GetCount() const { return m_Count; }

    // Each null while the palette is not valid. The entries are always a table of 256, zero past the
    // count, so index lookups never leave it.
    const RGBQUAD* GetEntries() const;
    const LOGPALETTE* GetLogPalette();
    HPALETTE GetHandle();
    const uint8_t* GetInverseTable();
    QRVDitherConverter* GetDitherConverter();

    // A colour with bit 24 set names its index in the low byte; otherwise the nearest entry, the last of
    // equally near ones; -1 without entries.
    int NearestIndex(COLORREF colour) const;
    // Through the inverse table, by the top five bits of each channel; the palette-index bit is ignored.
    uint8_t LookupIndex(COLORREF colour);
    // The inverse-table cell of a pixel's channels.
    static uint32_t InverseCell(uint8_t red, uint8_t green, uint8_t blue) {
        return (uint32_t(blue >> 3) << 10) | (uint32_t(green >> 3) << 5) | uint32_t(red >> 3);
    }

private:
    void Assign(const RGBQUAD* entries, int count);
    void ReleaseDerived();
    void BuildLogPalette();
    void BuildInverseTable();
    int NearestRgbIndex(int red, int green, int blue) const;

    std::array<RGBQUAD, kMaxColours> m_Entries{};
    std::vector<uint8_t> m_LogPalette;
    HPALETTE m_Handle;
    std::unique_ptr<uint8_t[]> m_InverseTable;
    bool m_Valid = false;
    int m_Count = 0;
    std::unique_ptr<QRVDitherConverter> m_Converter;
};
