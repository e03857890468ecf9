// The process's one FreeType library and fontconfig set-up, shared by font matching and rendering.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>

FT_Library FreeTypeLibrary(); // null when FreeType cannot start
void EnsureFontconfig();
// How many faces a font file holds; 0 for a file FreeType cannot read.
int CountFontFaces(const std::string& path);
// Changes whenever the fonts of the run change, so that fonts realised before are matched again.
uint32_t FontSetGeneration();
void NoteFontSetChanged();
