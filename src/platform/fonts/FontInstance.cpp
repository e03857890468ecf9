/*
 * Realises a LOGFONTA as a FreeType face at one pixel size and gives out its metrics, advances and
 * one-bit glyph bitmaps for the 256 byte values. Realize looks in a cache and builds a missing
 * instance through Open, first on the matched font, then on the fallback. Open sets the size,
 * picks the character map, fills the glyph table and computes the metrics in that order, since the
 * later steps read what the earlier ones stored. Glyphs are loaded on first use through
 * LoadOutline, into the one slot that the face has.
 */
#include "platform/fonts/FontInstance.h"

#include "platform/WinCrt.h"
#include "platform/fonts/FreeType.h"

#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

// Owns the FreeType face. It exists before the face is opened, so that each early return in Open
// releases whatever was opened.
struct KFontInstance::KFaceData {
    FT_Face face = nullptr;
    ~KFaceData() {
        if (face)
            FT_Done_Face(face);
    }
};

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kMaxEm = 2048;
constexpr LONG kDefaultCellHeight = 16; // a height of 0 asks for the default size: the system font's cell

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2.
int32_t RoundScaled(double value) {
    return static_cast<int32_t>(std::floor(value + 0.5));
}

// FreeType's 16.16 fixed point: 0.2 becomes 13107.
FT_Fixed Fixed(double value) {
    return static_cast<FT_Fixed>(std::lround(value * 65536.0));
}

const TT_OS2* Os2Of(FT_Face face) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF, so callers need to test for null
    // only.
    return os2 && os2->version != 0xFFFF ? os2 : nullptr;
}

const TT_HoriHeader* HheaOf(FT_Face face) {
    return static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
}

// The face's Windows ascent and descent in font units: usWinAscent and usWinDescent, else hhea's.
void WindowsExtents(FT_Face face, int32_t& ascent, int32_t& descent) {
    const TT_OS2* os2 = Os2Of(face);
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
        return;
    }
    ascent = face->ascender;
    descent = -face->descender;
    // The last resort keeps the sum above zero, as SetSize divides by it: an em of 1000 gives 800
    // and 200.
    if (ascent + descent <= 0) {
        ascent = face->units_per_EM * 4 / 5;
        descent = face->units_per_EM - ascent;
    }
}

// The average width of the lower-case letters and the space weighted by their frequency in English text,
// in font units: the rule the early OS/2 table versions give for xAvgCharWidth, and so the figure that
// the Windows faces carry. 0 when the face lacks one of the characters.
double WeightedAverageWidth(FT_Face face) {
    static constexpr int kWeights[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3,  6, 35, 20,
                                         56, 56, 17, 4,  49,  56, 71, 31, 10, 18, 3, 18, 2};
    // The letters' weights add up to 834, and with the space to 1000, hence the division at the
    // end: if each character is 500 units wide, the result is 500.
    constexpr int kSpaceWeight = 166;
    auto advance = [face](FT_ULong c) -> double {
        const FT_UInt index = FT_Get_Char_Index(face, c);
        FT_Fixed units = 0;
        // FT_LOAD_NO_SCALE gives font units and needs no pixel size, which SetSize has not yet set
        // when it calls this.
        if (index == 0 || FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &units) != 0)
            return -1;
        return double(units);
    };
    double sum = kSpaceWeight * advance(' ');
    for (int i = 0; i < 26; ++i) {
        const double width = advance(FT_ULong('a' + i));
        if (width < 0)
            return 0;
        sum += kWeights[i] * width;
    }
    return sum > 0 ? sum / 1000 : 0;
}

// The bitmap size of a Windows raster face that a request takes: the largest whose cell (for a positive
// height) or character height (for a negative one) fits it, else the smallest. Null when the face has
// none or the request is beyond its largest size (it is then scaled as an outline).
const KRasterStrike* ChooseStrike(std::span<const KRasterStrike> strikes, LONG height) {
    if (strikes.empty())
        return nullptr;
    const bool cell = height > 0;
    // Widened first, because the lowest LONG has no positive counterpart.
    const int64_t wanted = height < 0 ? -int64_t{height} : height;
    auto size = [cell](const KRasterStrike& s) { return cell ? s.height : s.height - s.internalLeading; };
    // The strikes must be in ascending order: the last is taken as the largest, and the loop below
    // keeps the last that fits. With cells of 13, 16 and 20, a height of 18 takes 16, a height of
    // 10 takes 13 and a height of 21 takes none.
    if (wanted > size(strikes.back()))
        return nullptr;
    const KRasterStrike* chosen = &strikes.front();
    for (const KRasterStrike& strike : strikes)
        if (size(strike) <= wanted)
            chosen = &strike;
    return chosen;
}

bool HasSymbolMap(FT_Face face) {
    for (int i = 0; i < face->num_charmaps; ++i)
        if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL)
            return true;
    return false;
}

bool HasUnicodeMap(FT_Face face) {
    for (int i = 0; i < face->num_charmaps; ++i)
        if (face->charmaps[i]->encoding == FT_ENCODING_UNICODE)
            return true;
    return false;
}

BYTE FamilyBits(FT_Face face, bool fixedPitch) {
    // A fixed pitch settles the family before PANOSE is looked at. PANOSE comes next, and the OS/2
    // family class decides only where PANOSE does not.
    if (fixedPitch)
        return FF_MODERN;
    const TT_OS2* os2 = Os2Of(face);
    if (!os2)
        return FF_DONTCARE;
    switch (os2->panose[0]) {
    case 2: // Latin text: sans serif styles are 11 to 13
        return os2->panose[1] >= 11 && os2->panose[1] <= 13 ? FF_SWISS : FF_ROMAN;
    case 3:
        return FF_SCRIPT;
    case 4:
    case 5:
        return FF_DECORATIVE;
    default:
        break;
    }
    // The class is the high byte: 0x0805 gives 8, FF_SWISS.
    switch (os2->sFamilyClass >> 8) {
    case 8:
        return FF_SWISS;
    case 10:
        return FF_SCRIPT;
    case 12:
        return FF_DECORATIVE;
    case 0:
        return FF_DONTCARE;
    default:
        return FF_ROMAN;
    }
}

// Stores the bitmap top row first, one bit per pixel with the leftmost in the high bit, and each
// row padded to whole bytes: a width of 10 takes 2 bytes. A pixel mode other than mono or gray
// leaves the bits clear.
void CopyBitmap(const FT_Bitmap& bitmap, KGlyph& glyph) {
    glyph.width = static_cast<int32_t>(bitmap.width);
    glyph.height = static_cast<int32_t>(bitmap.rows);
    glyph.pitch = (glyph.width + 7) / 8;
    glyph.bits.assign(static_cast<size_t>(glyph.pitch) * glyph.height, 0);
    const int pitch = bitmap.pitch;
    for (int32_t y = 0; y < glyph.height; ++y) {
        // A negative pitch is read as rows stored bottom first: of 10 rows, row 0 then comes from
        // the last one in memory.
        const unsigned char* src =
            bitmap.buffer + static_cast<ptrdiff_t>(pitch >= 0 ? y : glyph.height - 1 - y) * std::abs(pitch);
        uint8_t* dst = glyph.bits.data() + static_cast<size_t>(y) * glyph.pitch;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            std::memcpy(dst, src, static_cast<size_t>(glyph.pitch));
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            // Gray turns to black from 128 up. Pixel 10 lands in byte 1 under the mask 0x20.
            for (int32_t x = 0; x < glyph.width; ++x)
                if (src[x] >= 128)
                    dst[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
    }
}

// The key is the structure's raw bytes, so what follows the name's end is cleared and ASCII
// capitals are lowered; otherwise equal requests would get separate instances. "Arial" and "ARIAL"
// share one, while a difference in another field makes a new one.
std::string CacheKey(const LOGFONTA& font) {
    LOGFONTA key = font;
    const size_t length = strnlen(key.lfFaceName, LF_FACESIZE);
    std::memset(key.lfFaceName + length, 0, LF_FACESIZE - length);
    for (size_t i = 0; i < length; ++i)
        if (key.lfFaceName[i] >= 'A' && key.lfFaceName[i] <= 'Z')
            key.lfFaceName[i] = static_cast<char>(key.lfFaceName[i] + ('a' - 'A'));
    return std::string(reinterpret_cast<const char*>(&key), sizeof key);
}

} // namespace

unsigned CodePageOfCharset(BYTE charSet) {
    switch (charSet) {
    case EASTEUROPE_CHARSET:
        return 1250;
    case RUSSIAN_CHARSET:
        return 1251;
    case GREEK_CHARSET:
        return 1253;
    default:
        return 1252;
    }
}

// Opens the face for this query alone. The list is empty only when the face cannot be opened; a
// face that declares nothing counts as ANSI.
std::vector<BYTE> CharsetsOfFace(const KFaceFile& file) {
    std::vector<BYTE> sets;
    FT_Library library = FreeTypeLibrary();
    FT_Face face = nullptr;
    if (!library || FT_New_Face(library, file.path.c_str(), file.index, &face) != 0)
        return sets;
    static constexpr struct {
        int bit;
        BYTE charSet;
    } kPages[] = {
        {0, ANSI_CHARSET},       {1, EASTEUROPE_CHARSET},   {2, RUSSIAN_CHARSET},   {3, GREEK_CHARSET},
        {4, TURKISH_CHARSET},    {5, HEBREW_CHARSET},       {6, ARABIC_CHARSET},    {7, BALTIC_CHARSET},
        {8, VIETNAMESE_CHARSET}, {16, THAI_CHARSET},        {17, SHIFTJIS_CHARSET}, {18, GB2312_CHARSET},
        {19, HANGUL_CHARSET},    {20, CHINESEBIG5_CHARSET}, {21, JOHAB_CHARSET},    {29, MAC_CHARSET}};
    const TT_OS2* os2 = Os2Of(face);
    // The code page bits exist from OS/2 version 1 on. A range of 5 has bits 0 and 2 set and gives
    // ANSI_CHARSET and RUSSIAN_CHARSET.
    if (os2 && os2->version >= 1)
        for (const auto& page : kPages)
            if (os2->ulCodePageRange1 & (1u << page.bit))
                sets.push_back(page.charSet);
    if (HasSymbolMap(face))
        sets.push_back(SYMBOL_CHARSET);
    if (sets.empty())
        sets.push_back(ANSI_CHARSET);
    FT_Done_Face(face);
    return sets;
}

std::shared_ptr<KFontInstance> KFontInstance::Realize(const LOGFONTA& deviceFont) {
    static std::unordered_map<std::string, std::shared_ptr<KFontInstance>> cache;
    static uint32_t generation = 0;
    // A changed font set may match requests differently, so the whole cache goes. Instances still
    // held elsewhere live on through their shared pointers.
    if (generation != FontSetGeneration()) {
        cache.clear();
        generation = FontSetGeneration();
    }
    const std::string key = CacheKey(deviceFont);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    std::shared_ptr<KFontInstance> font(new KFontInstance);
    // When both fonts fail, nothing is cached and the next request tries again.
    if (!font->Open(MatchFont(deviceFont), deviceFont) && !font->Open(FallbackFont(deviceFont), deviceFont))
        return nullptr;
    cache.emplace(key, font);
    return font;
}

// Defined here because destroying face_ needs the complete KFaceData.
KFontInstance::~KFontInstance() = default;

bool KFontInstance::Open(const KFontChoice& choice, const LOGFONTA& deviceFont) {
    FT_Library library = FreeTypeLibrary();
    if (!library || choice.face.path.empty())
        return false;
    auto data = std::make_unique<KFaceData>();
    if (FT_New_Face(library, choice.face.path.c_str(), choice.face.index, &data->face) != 0)
        return false;
    // Both must be in place before SetSize, which reads them.
    face_ = std::move(data);
    choice_ = choice;
    if (!SetSize(deviceFont)) {
        face_.reset();
        return false;
    }
    // lfEscapement counts tenths of a degree: 900 becomes a quarter turn, and whole turns drop
    // out.
    escapement_ = (deviceFont.lfEscapement % 3600) * kPi / 1800.0;
    ChooseCharacterSet(deviceFont.lfCharSet);
    MapCharacters();
    ComputeMetrics(deviceFont);
    return true;
}

// Settles ppemX_, ppemY_, the ascent and the descent. A positive height asks for the whole cell, a
// negative one for the em alone. With an em of 2048 units, an ascent of 2000 and a descent of 560,
// heights of 20 and -16 both give 16 pixels per em, an ascent of 16 and a descent of 4.
bool KFontInstance::SetSize(const LOGFONTA& deviceFont) {
    FT_Face face = face_->face;
    const LONG height = deviceFont.lfHeight == 0 ? kDefaultCellHeight : deviceFont.lfHeight;
    if (!FT_IS_SCALABLE(face)) {
        // A bitmap face: the strike nearest the asked height.
        if (face->num_fixed_sizes <= 0)
            return false;
        int best = 0;
        // The comparison is strict, so of two equally near strikes the one listed first stays.
        for (int i = 1; i < face->num_fixed_sizes; ++i)
            if (std::abs(face->available_sizes[i].height - std::abs(height)) <
                std::abs(face->available_sizes[best].height - std::abs(height)))
                best = i;
        if (FT_Select_Size(face, best) != 0)
            return false;
        // FreeType's size metrics are in 64ths of a pixel; adding 32 rounds to the nearest: 864,
        // or 13.5 pixels, gives 14.
        metrics_.tmAscent = static_cast<LONG>((face->size->metrics.ascender + 32) >> 6);
        metrics_.tmDescent = static_cast<LONG>((-face->size->metrics.descender + 32) >> 6);
        ppemX_ = face->size->metrics.x_ppem;
        ppemY_ = face->size->metrics.y_ppem;
        return true;
    }
    const double upem = face->units_per_EM;
    const TT_OS2* os2 = Os2Of(face);
    averageUnits_ = IsStandIn(deviceFont, choice_) ? WeightedAverageWidth(face) : 0;
    if (averageUnits_ <= 0 && os2 && os2->xAvgCharWidth > 0)
        averageUnits_ = os2->xAvgCharWidth;
    int32_t winAscent = 0, winDescent = 0;
    WindowsExtents(face, winAscent, winDescent);
    const double cellUnits = winAscent + winDescent;
    // Fonts are realised at an em of at most kMaxEm pixels, whatever size is asked for.
    double cell = height;
    // The cell shrinks along with the capped em. With 2048 units per em and 2560 per cell, a
    // height of 5000 would need an em of 4000, so the cell becomes 2560.
    if (height > 0 && cell * upem / cellUnits > kMaxEm)
        cell = kMaxEm * cellUnits / upem;
    // strike_ points into the list that RasterStrikesOf returns, so that list must outlive this
    // instance.
    strike_ = ChooseStrike(RasterStrikesOf(deviceFont), height);
    if (strike_) {
        // The stand-in's outlines at the raster face's character height, in the raster face's cell.
        ppemY_ = strike_->height - strike_->internalLeading;
        metrics_.tmAscent = strike_->ascent;
        metrics_.tmDescent = strike_->height - strike_->ascent;
    } else if (height < 0) {
        ppemY_ = static_cast<int32_t>(std::min<int64_t>(-static_cast<int64_t>(height), kMaxEm));
        metrics_.tmAscent = RoundScaled(winAscent * ppemY_ / upem);
        metrics_.tmDescent = RoundScaled(winDescent * ppemY_ / upem);
    } else {
        ppemY_ = std::clamp(RoundScaled(cell * upem / cellUnits), 1, kMaxEm);
        metrics_.tmAscent = RoundScaled(winAscent * cell / cellUnits);
        // Taken as the remainder, not rounded by itself, so that ascent and descent add up to the
        // rounded cell.
        metrics_.tmDescent = RoundScaled(cell) - metrics_.tmAscent;
    }
    // Square pixels unless a width is asked for. A width of 8 with an average of 1024 units in an
    // em of 2048 gives 16 pixels per em across, whatever the height.
    ppemX_ = ppemY_;
    if (deviceFont.lfWidth > 0 && averageUnits_ > 0)
        ppemX_ = std::clamp(RoundScaled(deviceFont.lfWidth * upem / averageUnits_), 1, kMaxEm);
    return FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(ppemX_), static_cast<FT_UInt>(ppemY_)) == 0;
}

void KFontInstance::ChooseCharacterSet(BYTE requested) {
    FT_Face face = face_->face;
    const bool symbolFace = HasSymbolMap(face);
    BYTE charSet = requested;
    // The default is resolved to a real set: symbol only for a face that has a symbol map and no
    // Unicode map, else ANSI.
    if (requested == DEFAULT_CHARSET)
        charSet = symbolFace && !HasUnicodeMap(face) ? SYMBOL_CHARSET : ANSI_CHARSET;
    metrics_.tmCharSet = charSet;
    // A symbol request on a face without such a map still reports SYMBOL_CHARSET, but
    // MapCharacters then uses the plain bytes as codes.
    symbolMap_ = charSet == SYMBOL_CHARSET && symbolFace;
    if (symbolMap_)
        FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL);
    else if (HasUnicodeMap(face))
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
}

// Looks the bytes up in the map that ChooseCharacterSet selected, so it must run after it. A
// character the face lacks keeps index 0, the face's missing-glyph shape.
void KFontInstance::MapCharacters() {
    FT_Face face = face_->face;
    const unsigned codePage = CodePageOfCharset(metrics_.tmCharSet);
    const bool unicode = face->charmap && face->charmap->encoding == FT_ENCODING_UNICODE;
    for (unsigned c = 0; c < 256; ++c) {
        FT_ULong code;
        // Symbol maps usually hold their characters from 0xF000 up: byte 0x41 is looked up as
        // 0xF041.
        if (symbolMap_)
            code = 0xF000 + c;
        else if (metrics_.tmCharSet == SYMBOL_CHARSET || !unicode)
            code = c;
        else
            code = UnicodeFromAnsiByte(codePage, static_cast<unsigned char>(c));
        FT_UInt index = FT_Get_Char_Index(face, code);
        // Some symbol maps list their characters at the bytes themselves.
        if (index == 0 && symbolMap_)
            index = FT_Get_Char_Index(face, c);
        glyphIndex_[c] = index;
    }
}

void KFontInstance::ComputeMetrics(const LOGFONTA& deviceFont) {
    FT_Face face = face_->face;
    const TT_OS2* os2 = Os2Of(face);
    const TT_HoriHeader* hhea = HheaOf(face);
    TEXTMETRICA& m = metrics_;
    m.tmHeight = m.tmAscent + m.tmDescent;
    const bool scalable = FT_IS_SCALABLE(face);
    // A bitmap face counts as an em of 1, so the scales become plain pixel sizes and the default
    // underline is a fourteenth of the pixel height.
    const double upem = scalable ? face->units_per_EM : 1;
    const double scaleY = ppemY_ / upem, scaleX = ppemX_ / upem;
    if (scalable) {
        m.tmInternalLeading = std::max<LONG>(0, m.tmHeight - ppemY_);
        int32_t winAscent = 0, winDescent = 0;
        WindowsExtents(face, winAscent, winDescent);
        if (hhea && !strike_) {
            // The line gap counts only as far as the Windows cell has not already used it up. With
            // a gap of 67, equal extents and 16 pixels to an em of 2048, the leading is 0.52,
            // rounded to 1.
            const double gap =
                hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
            m.tmExternalLeading = std::max(0, RoundScaled(gap * scaleY));
        }
        m.tmAveCharWidth = averageUnits_ > 0 ? RoundScaled(averageUnits_ * scaleX) : Advance('x');
        m.tmMaxCharWidth = RoundScaled(face->max_advance_width * scaleX);
    } else {
        m.tmInternalLeading = std::max<LONG>(0, m.tmHeight - ppemY_);
        m.tmAveCharWidth = Advance('x');
        m.tmMaxCharWidth = static_cast<LONG>((face->size->metrics.max_advance + 32) >> 6);
    }
    if (choice_.emboldened) {
        m.tmAveCharWidth += 1;
        m.tmMaxCharWidth += 1;
    }
    m.tmWeight = choice_.emboldened ? FW_BOLD : (os2 ? os2->usWeightClass : choice_.face.weight);
    m.tmOverhang = 0;
    m.tmDigitizedAspectX = m.tmDigitizedAspectY = 96;
    m.tmFirstChar = 0x20;
    m.tmLastChar = 0xFF;
    m.tmDefaultChar = 0x1F;
    m.tmBreakChar = 0x20;
    m.tmItalic = deviceFont.lfItalic ? 255 : 0;
    m.tmUnderlined = deviceFont.lfUnderline ? 255 : 0;
    m.tmStruckOut = deviceFont.lfStrikeOut ? 255 : 0;
    // Some monospaced faces lack the fixed-width flag but say so in PANOSE.
    const bool fixedPitch = FT_IS_FIXED_WIDTH(face) || (os2 && os2->panose[0] == 2 && os2->panose[3] == 9);
    // TMPF_FIXED_PITCH works the other way round from its name: Windows sets it for variable
    // pitch.
    m.tmPitchAndFamily =
        static_cast<BYTE>((fixedPitch ? 0 : TMPF_FIXED_PITCH) | (scalable ? TMPF_VECTOR : 0) |
                          (FT_IS_SFNT(face) ? TMPF_TRUETYPE : 0) | FamilyBits(face, fixedPitch));

    // Underline: post's position is its top edge (FreeType gives the centre); strike-out: OS/2's top edge.
    const double thickness = face->underline_thickness > 0 ? face->underline_thickness : upem / 14;
    lines_.underlineThickness = std::max(1, RoundScaled(thickness * scaleY));
    // Counted downwards from the baseline, hence the sign. A centre at -200 with a thickness of
    // 100 has its top edge at -150; at 16 pixels to an em of 2048 that is 1 pixel down.
    lines_.underlineOffset = RoundScaled(-(face->underline_position + thickness / 2) * scaleY);
    // Keeps the whole line within the cell: a descent of 4 and a thickness of 1 allow offsets from
    // 0 to 3.
    if (m.tmDescent > lines_.underlineThickness)
        lines_.underlineOffset =
            std::clamp(lines_.underlineOffset, 0, m.tmDescent - lines_.underlineThickness);
    else
        lines_.underlineOffset = std::max(lines_.underlineOffset, 0);
    if (os2 && os2->yStrikeoutSize > 0) {
        lines_.strikeThickness = std::max(1, RoundScaled(os2->yStrikeoutSize * scaleY));
        // Counted upwards from the baseline, unlike the underline's offset.
        lines_.strikeOffset = RoundScaled(os2->yStrikeoutPosition * scaleY);
    } else {
        lines_.strikeThickness = lines_.underlineThickness;
        // With an ascent of 16, an internal leading of 4 and a thickness of 1, the line's offset
        // is 5.
        lines_.strikeOffset = (m.tmAscent - m.tmInternalLeading) / 3 + lines_.strikeThickness;
    }
}

// Leaves the glyph in the face's slot for Glyph and records its advance on the way. The next load
// overwrites the slot.
bool KFontInstance::LoadOutline(unsigned char c) {
    FT_Face face = face_->face;
    // Bitmaps embedded in a scalable face are passed over, because slant, weight and rotation work
    // on outlines only.
    const FT_Int32 flags = FT_LOAD_TARGET_MONO | (FT_IS_SCALABLE(face) ? FT_LOAD_NO_BITMAP : 0);
    if (FT_Load_Glyph(face, glyphIndex_[c], flags) != 0)
        return false;
    // The extra pixel matches the one by which Glyph widens an emboldened outline.
    advance_[c] = static_cast<int32_t>((face->glyph->advance.x + 32) >> 6) + (choice_.emboldened ? 1 : 0);
    advanceKnown_[c] = true;
    return true;
}

int32_t KFontInstance::Advance(unsigned char c) {
    if (!advanceKnown_[c] && !LoadOutline(c)) {
        // A failed load is remembered as a width of 0 and not tried again.
        advance_[c] = 0;
        advanceKnown_[c] = true;
    }
    return advance_[c];
}

const KGlyph& KFontInstance::Glyph(unsigned char c) {
    KGlyph& glyph = glyphs_[c];
    if (glyph.rendered)
        return glyph;
    // Set before loading, so a glyph that fails stays blank and is not tried again.
    glyph.rendered = true;
    if (!LoadOutline(c))
        return glyph;
    FT_GlyphSlot slot = face_->face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (choice_.slanted) {
            // Moves each point right by a fifth of its height: 10 pixels up means 2 to the right.
            FT_Matrix shear{Fixed(1), Fixed(0.2), 0, Fixed(1)};
            FT_Outline_Transform(&slot->outline, &shear);
        }
        // 64 is one pixel in FreeType's outline units; strokes grow sideways only.
        if (choice_.emboldened)
            FT_Outline_EmboldenXY(&slot->outline, 64, 0);
        if (escapement_ != 0) {
            // Rotation comes last, so that slant and weight act along the upright letter's own
            // axes. A positive angle turns counter-clockwise.
            const double cs = std::cos(escapement_), sn = std::sin(escapement_);
            FT_Matrix rotation{Fixed(cs), Fixed(-sn), Fixed(sn), Fixed(cs)};
            FT_Outline_Transform(&slot->outline, &rotation);
        }
    }
    // Glyphs of a bitmap face arrive already drawn and are copied as they are.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
        return glyph;
    CopyBitmap(slot->bitmap, glyph);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    return glyph;
}
