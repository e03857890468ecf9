/*
 * Starts FreeType and fontconfig once, on first use, counts the faces in font files and keeps the
 * generation number that moves on when the font set changes.
 */
#include "platform/fonts/FreeType.h"

#include <fontconfig/fontconfig.h>

namespace {
uint32_t gGeneration = 1;
}

FT_Library FreeTypeLibrary() {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return library;
}

void EnsureFontconfig() {
    static const bool ready = FcInit() == FcTrue;
    (void)ready;
}

int CountFontFaces(const std::string& path) {
    FT_Library library = FreeTypeLibrary();
    FT_Face face = nullptr;
    // Index -1 selects no face; it opens the file just to read num_faces.
    if (!library || FT_New_Face(library, path.c_str(), -1, &face) != 0)
        return 0;
    const int count = static_cast<int>(face->num_faces);
    FT_Done_Face(face);
    return count;
}

uint32_t FontSetGeneration() {
    return gGeneration;
}

void NoteFontSetChanged() {
    ++gGeneration;
}
