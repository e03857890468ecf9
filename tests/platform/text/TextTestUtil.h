// Fixtures of the text tests: fonts made and selected for a test, and FreeType's own figures to compare with.
#pragma once

#include "../gdi/GdiTestUtil.h"
#include "platform/WinGdi.h"
#include "platform/fonts/FontMatch.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>
#include <string>

inline LOGFONTA MakeFont(const char* face, LONG height, BYTE charSet = ANSI_CHARSET) {
    LOGFONTA lf;
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = charSet;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// A font created and selected into a DC for the life of the fixture.
struct KSelectedFont {
    HDC dc;
    HFONT font;
    HGDIOBJ previous;
    KSelectedFont(HDC target, const LOGFONTA& lf) : dc(target), font(CreateFontIndirectA(&lf)) {
        previous = SelectObject(dc, font);
    }
    ~KSelectedFont() {
        SelectObject(dc, previous);
        DeleteObject(font);
    }
};

inline int RoundHalfUp(double v) {
    return static_cast<int>(std::floor(v + 0.5));
}

// The face a logical font is matched to, opened by FreeType directly.
struct KReferenceFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    explicit KReferenceFace(const LOGFONTA& lf) {
        const KFontChoice choice = MatchFont(lf);
        FT_Init_FreeType(&library);
        FT_New_Face(library, choice.face.path.c_str(), choice.face.index, &face);
    }
    ~KReferenceFace() {
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    const TT_OS2& Os2() const { return *static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); }
    double Upem() const { return face->units_per_EM; }
    // The hinted monochrome advance of a character at an em of ppem pixels.
    int Advance(FT_ULong character, int ppem) const {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem));
        FT_Load_Char(face, character, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP);
        return static_cast<int>((face->glyph->advance.x + 32) >> 6);
    }
};

// Where ink of a colour lies in a 24-bit DIB: the bounding box, empty when there is none.
inline RECT InkBox(const KDibDC& dib, uint32_t ink) {
    RECT box{dib.width, dib.height, 0, 0};
    for (int y = 0; y < dib.height; ++y)
        for (int x = 0; x < dib.width; ++x)
            if (dib.At(x, y) == ink) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}
