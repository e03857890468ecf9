// A logical font realised at one device size: its FreeType face, Windows metrics and per-character caches.
#pragma once

#include "platform/WinGdi.h"
#include "platform/fonts/FontMatch.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// One character's picture, rendered without anti-aliasing (and rotated with the font's escapement).
struct KGlyph {
    bool rendered = false;
    int32_t left = 0; // from the pen position to the picture's first column
    int32_t top = 0;  // from the baseline up to the picture's first row
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    std::vector<uint8_t> bits; // 1-bit rows, most significant bit first
    bool At(int32_t x, int32_t y) const {
        return bits[static_cast<size_t>(y) * pitch + (x >> 3)] & (0x80 >> (x & 7));
    }
};

// Where underline and strike-out lines go: first row (below the baseline for the underline, above it for
// the strike-out) and thickness, in pixels.
struct KFontLines {
    int32_t underlineOffset = 1;
    int32_t underlineThickness = 1;
    int32_t strikeOffset = 3;
    int32_t strikeThickness = 1;
};

class KFontInstance {
public:
    // The realised font for a logical font whose height and width are already in device pixels; shared
    // while the fonts of the run stay the same. Null only when no face at all can be opened.
    static std::shared_ptr<KFontInstance> Realize(const LOGFONTA& deviceFont);
    ~KFontInstance();
    KFontInstance(const KFontInstance&) = delete;
    KFontInstance& operator=(const KFontInstance&) = delete;

    const TEXTMETRICA& Metrics() const { return metrics_; }
    const KFontLines& Lines() const { return lines_; }
    const std::string& Family() const { return choice_.face.family; }
    const KFontChoice& Choice() const { return choice_; }
    double EscapementRadians() const { return escapement_; }
    bool Underlined() const { return metrics_.tmUnderlined != 0; }
    bool StruckOut() const { return metrics_.tmStruckOut != 0; }
    // Advance of an ANSI byte along the baseline, in whole pixels.
    int32_t Advance(unsigned char c);
    const KGlyph& Glyph(unsigned char c);

private:
    KFontInstance() = default;
    bool Open(const KFontChoice& choice, const LOGFONTA& deviceFont);
    bool SetSize(const LOGFONTA& deviceFont);
    void ChooseCharacterSet(BYTE requested);
    void MapCharacters();
    void ComputeMetrics(const LOGFONTA& deviceFont);
    void LoadAdvance(unsigned char c);
    bool LoadOutline(unsigned char c);

    struct KFaceData;
    std::unique_ptr<KFaceData> face_;
    KFontChoice choice_;
    TEXTMETRICA metrics_;
    KFontLines lines_;
    double escapement_ = 0;
    int32_t ppemX_ = 0, ppemY_ = 0;
    double averageUnits_ = 0;               // the average character width in font units
    const KRasterStrike* strike_ = nullptr; // the Windows raster face's size the outlines are drawn in
    bool symbolMap_ = false;
    std::array<uint32_t, 256> glyphIndex_{};
    std::array<int32_t, 256> advance_{};
    std::array<bool, 256> advanceKnown_{};
    std::array<KGlyph, 256> glyphs_;
};

// The code page that ANSI bytes of a character set are read in.
unsigned CodePageOfCharset(BYTE charSet);
// The character set a face has for each code page its OS/2 table lists (ANSI for a face without one),
// SYMBOL_CHARSET for a face with a symbol character map.
std::vector<BYTE> CharsetsOfFace(const KFaceFile& face);
