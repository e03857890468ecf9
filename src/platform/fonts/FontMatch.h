// Finding the installed face for a logical font through fontconfig, and the font files added for the run.
#pragma once

#include "platform/WinGdi.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

// The face name of a logical font; the name need not end within its field.
inline std::string FaceNameOf(const LOGFONTA& font) {
    return std::string(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
}

// One face of a font file, as fontconfig lists it.
struct KFaceFile {
    std::string path;
    int index = 0;
    std::string family;
    std::string style;
    int weight = FW_NORMAL; // OpenType weight class
    bool italic = false;
    bool operator==(const KFaceFile&) const = default;
};

// The face chosen for a logical font, with the styles the face lacks and must be simulated.
struct KFontChoice {
    KFaceFile face;
    bool emboldened = false;
    bool slanted = false;
    bool byName = false; // the face answers to the requested name (itself or a metric-compatible alias)
};

// One bitmap size of a Windows raster face at 96 dpi, in pixels: its cell height, ascent and internal
// leading (the cell above the character height).
struct KRasterStrike {
    int32_t height;
    int32_t ascent;
    int32_t internalLeading;
};

// The bitmap sizes of the Windows raster face a logical font names (empty for any other face). Such faces
// are never installed here; a TrueType stand-in is drawn in their cells.
std::span<const KRasterStrike> RasterStrikesOf(const LOGFONTA& font);
// Whether the face chosen for a logical font stands in for the face the font names (a metric-compatible
// alias, or the stand-in for a Windows raster face), rather than being that face itself.
bool IsStandIn(const LOGFONTA& font, const KFontChoice& choice);

// A face the system (or a font added for the run) has under the requested name or one of fontconfig's
// metric-compatible aliases; otherwise the generic face of the requested pitch and family.
KFontChoice MatchFont(const LOGFONTA& font);
// The face a font falls back to when nothing answers to its name.
KFontChoice FallbackFont(const LOGFONTA& font);

// Every face of a family (every installed face when family is empty), in a stable order.
std::vector<KFaceFile> FacesOfFamily(const std::string& family);
// The faces of the family that stands in by name for one that is not installed (a metric-compatible
// alias or a Windows face's substitute), listed under the requested name; empty when none does.
std::vector<KFaceFile> FacesStandingInFor(const std::string& family);

// Adds a font file's faces to the fonts of the run: answers how many it holds, 0 when it holds none.
int AddRunFontFile(const std::string& hostPath);
// Takes one addition of the file back; false when the file was not added.
bool RemoveRunFontFile(const std::string& hostPath);
