/*
 * Creates font objects, realises the one selected in a DC and answers questions about it. A font
 * object is just a stored request; SelectedFontInstance scales its height and width by the DC's
 * mapping and asks KFontInstance for a face of that device size. Metrics therefore come back in
 * device pixels and are turned into logical units before a caller sees them. Enumeration walks the
 * installed faces and describes each through a realised instance, and font files can be added and
 * removed by path.
 */
#include "platform/WinBase.h"
#include "platform/fonts/FontMatch.h"
#include "platform/gdi/TextInternal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

LOGFONTA MakeLogFont(LONG height, LONG width, LONG weight, BYTE charSet, BYTE pitchAndFamily,
                     const char* face) {
    LOGFONTA lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfWeight = weight;
    lf.lfCharSet = charSet;
    lf.lfPitchAndFamily = pitchAndFamily;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// Scales a logical size by the DC's mapping on one axis, keeping its sign; non-zero stays non-zero.
int ScaleToDevice(const KDcState& s, int value, LONG viewportExt, LONG windowExt) {
    if (s.mapMode == MM_TEXT || value == 0)
        return value;
    // The size is scaled without its sign, so a mirrored axis cannot turn a cell height into a
    // character height, which a request tells apart by sign. With extents 3 to 2, -12 becomes -18.
    // A result of 0 is raised to 1, because a height of 0 would ask for the default size.
    const int scaled = std::abs(ScaleRound(std::abs(value), std::abs(viewportExt), std::abs(windowExt)));
    return (value < 0 ? -1 : 1) * std::max(scaled, 1);
}

const char* ScriptName(BYTE charSet) {
    switch (charSet) {
    case ANSI_CHARSET:
        return "Western";
    case EASTEUROPE_CHARSET:
        return "Central European";
    case RUSSIAN_CHARSET:
        return "Cyrillic";
    case GREEK_CHARSET:
        return "Greek";
    case TURKISH_CHARSET:
        return "Turkish";
    case HEBREW_CHARSET:
        return "Hebrew";
    case ARABIC_CHARSET:
        return "Arabic";
    case BALTIC_CHARSET:
        return "Baltic";
    case VIETNAMESE_CHARSET:
        return "Vietnamese";
    case SYMBOL_CHARSET:
        return "Symbol";
    // A character set without a name here, such as OEM_CHARSET, is still enumerated, with an empty
    // script name.
    default:
        return "";
    }
}

void CopyName(BYTE* out, size_t size, const std::string& name) {
    // Cuts the name to leave room for the terminator: a 40-character name in a 32-byte field keeps
    // its first 31. The size must be at least 1, or size - 1 would wrap around.
    const size_t n = std::min(name.size(), size - 1);
    std::memcpy(out, name.data(), n);
    out[n] = 0;
}

// One entry of an enumeration: the face described at the default size in one character set.
bool DescribeFace(const KFaceFile& face, BYTE charSet, ENUMLOGFONTEXA& font, NEWTEXTMETRICEXA& metrics,
                  DWORD& type) {
    LOGFONTA request = MakeLogFont(0, 0, face.weight, charSet, DEFAULT_PITCH, face.family.c_str());
    request.lfItalic = face.italic ? 1 : 0;
    // A height and width of 0 ask for the default size. The instance is held until the function
    // ends, because tm may refer to metrics inside it.
    std::shared_ptr<KFontInstance> instance = KFontInstance::Realize(request);
    if (!instance)
        return false;
    const TEXTMETRICA& tm = instance->Metrics();
    static_cast<TEXTMETRICA&>(metrics.ntmTm) = tm;
    // The metrics describe the realised face; the entry must name the character set being listed,
    // which one face may have several of.
    metrics.ntmTm.tmCharSet = charSet;
    metrics.ntmTm.ntmFlags = (face.italic ? NTM_ITALIC : 0) | (face.weight >= FW_SEMIBOLD ? NTM_BOLD : 0);
    // Regular means neither italic nor bold; a bold italic face carries both of the other flags
    // instead.
    if (metrics.ntmTm.ntmFlags == 0)
        metrics.ntmTm.ntmFlags = NTM_REGULAR;
    // TMPF_FIXED_PITCH works against its name: in text metrics the bit is set for a font of
    // variable pitch, hence the swapped look of the choice. The high four bits hold the font
    // family and mean the same in both structures, so they are carried over.
    font.elfLogFont = MakeLogFont(
        tm.tmHeight, tm.tmAveCharWidth, face.weight, charSet,
        static_cast<BYTE>(((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) ? VARIABLE_PITCH : FIXED_PITCH) |
                          (tm.tmPitchAndFamily & 0xF0)),
        face.family.c_str());
    font.elfLogFont.lfItalic = face.italic ? 1 : 0;
    font.elfLogFont.lfOutPrecision = OUT_STROKE_PRECIS;
    font.elfLogFont.lfClipPrecision = CLIP_STROKE_PRECIS;
    font.elfLogFont.lfQuality = DRAFT_QUALITY;
    CopyName(font.elfFullName, sizeof font.elfFullName, face.family + " " + face.style);
    CopyName(font.elfStyle, sizeof font.elfStyle, face.style);
    CopyName(font.elfScript, sizeof font.elfScript, ScriptName(charSet));
    // TrueType is tested first because such fonts commonly have the vector bit set too. A vector
    // font that is not TrueType has no type flag of its own and gives 0.
    type = (tm.tmPitchAndFamily & TMPF_TRUETYPE)
               ? TRUETYPE_FONTTYPE
               : ((tm.tmPitchAndFamily & TMPF_VECTOR) ? 0 : RASTER_FONTTYPE);
    return true;
}

} // namespace

// ---- Font objects ----

LOGFONTA StockLogFont(int stockIndex) {
    // Positive heights ask for a cell height; the negative one of DEFAULT_GUI_FONT asks for a
    // character height without the internal leading. A width of 0 leaves the width to the font's
    // own proportions.
    switch (stockIndex) {
    case OEM_FIXED_FONT:
        return MakeLogFont(12, 8, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN, "Terminal");
    case ANSI_FIXED_FONT:
        return MakeLogFont(12, 9, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Courier");
    case ANSI_VAR_FONT:
        return MakeLogFont(12, 0, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    case DEFAULT_GUI_FONT:
        return MakeLogFont(-11, 0, FW_NORMAL, DEFAULT_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    case SYSTEM_FIXED_FONT:
        return MakeLogFont(15, 8, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Fixedsys");
    default: // SYSTEM_FONT, DEVICE_DEFAULT_FONT
        return MakeLogFont(16, 7, FW_BOLD, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "System");
    }
}

int GetFontObject(const KFontObject& font, int size, LPVOID out) {
    // Without a buffer the answer is the size a caller has to provide.
    if (!out)
        return sizeof(LOGFONTA);
    // A smaller buffer gets just the leading bytes of the request, and the answer tells how many.
    const int n = std::min<int>(size, sizeof(LOGFONTA));
    std::memcpy(out, &font.logFont, static_cast<size_t>(n));
    return n;
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
    if (!font)
        return HFONT();
    auto object = std::make_shared<KFontObject>();
    // The request is copied, so the caller may change or drop its structure afterwards.
    object->logFont = *font;
    // Equal requests compare equal byte for byte: nothing after the face name's end is kept.
    const size_t length = strnlen(object->logFont.lfFaceName, LF_FACESIZE - 1);
    // The length is at most LF_FACESIZE - 1, so at least one zero is written even when the name
    // fills the field. "Arial" in 32 bytes is followed by 27 zeros.
    std::memset(object->logFont.lfFaceName + length, 0, LF_FACESIZE - length);
    return HFONT(RegisterObject(object));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    // A null face name becomes an empty one, which leaves the choice of face to the other fields.
    LOGFONTA lf = MakeLogFont(height, width, weight, static_cast<BYTE>(charSet),
                              static_cast<BYTE>(pitchAndFamily), faceName ? faceName : "");
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    // Going through CreateFontIndirectA gives both ways of creation the same cleaned face name and
    // the same registration.
    return CreateFontIndirectA(&lf);
}

// ---- Realising the selected font ----

std::shared_ptr<KFontInstance> SelectedFontInstance(const KDcState& s) {
    // A DC with no font selected falls back to the system font. The work is on a copy, so the font
    // object keeps its logical size and can serve DCs with other mappings.
    LOGFONTA lf = s.font ? s.font->logFont : StockLogFont(SYSTEM_FONT);
    lf.lfHeight = ScaleToDevice(s, lf.lfHeight, s.viewportExt.cy, s.windowExt.cy);
    // In a request the sign matters for the height alone; the width is passed on as a plain size.
    lf.lfWidth = std::abs(ScaleToDevice(s, lf.lfWidth, s.viewportExt.cx, s.windowExt.cx));
    return KFontInstance::Realize(lf);
}

int LogicalWidthOf(const KDcState& s, int deviceWidth) {
    if (s.mapMode == MM_TEXT)
        return deviceWidth;
    // The inverse of the scaling in ScaleToDevice, with the extents swapped: at two device pixels
    // to a logical unit, a width of 10 pixels is 5 units. The extents lose their sign, so a
    // mirrored axis does not make widths negative.
    return ScaleRound(deviceWidth, std::abs(s.windowExt.cx), std::abs(s.viewportExt.cx));
}

int LogicalHeightOf(const KDcState& s, int deviceHeight) {
    if (s.mapMode == MM_TEXT)
        return deviceHeight;
    return ScaleRound(deviceHeight, std::abs(s.windowExt.cy), std::abs(s.viewportExt.cy));
}

int DeviceHeightOf(const KDcState& s, int logicalHeight) {
    if (s.mapMode == MM_TEXT)
        return logicalHeight;
    return ScaleRound(logicalHeight, std::abs(s.viewportExt.cy), std::abs(s.windowExt.cy));
}

// ---- Questions about the selected font ----

int GetTextFaceA(HDC hdc, int size, LPSTR faceName) {
    KDC* dc = FindDC(hdc);
    if (!dc)
        return 0;
    std::shared_ptr<KFontInstance> font = SelectedFontInstance(dc->state);
    if (!font)
        return 0;
    // A face found by its name (or a metric-compatible stand-in) goes by the name it was asked for.
    const std::string name =
        font->Choice().byName && dc->state.font ? FaceNameOf(dc->state.font->logFont) : font->Family();
    // Lengths include the terminator. "Arial" needs 6; a buffer of 4 receives "Ari" and the answer
    // 4, while a null buffer is answered with the 6.
    if (!faceName)
        return static_cast<int>(name.size()) + 1;
    if (size <= 0)
        return 0;
    const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(faceName, name.data(), n);
    faceName[n] = 0;
    return static_cast<int>(n) + 1;
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* metrics) {
    KDC* dc = FindDC(hdc);
    if (!dc || !metrics)
        return FALSE;
    const KDcState& s = dc->state;
    std::shared_ptr<KFontInstance> font = SelectedFontInstance(s);
    if (!font)
        return FALSE;
    // A copy is scaled because the instance's own metrics must stay in device pixels for layout
    // and drawing. Heights follow the vertical mapping and widths the horizontal one, which may
    // differ.
    TEXTMETRICA tm = font->Metrics();
    for (LONG* height :
         {&tm.tmHeight, &tm.tmAscent, &tm.tmDescent, &tm.tmInternalLeading, &tm.tmExternalLeading})
        *height = LogicalHeightOf(s, *height);
    for (LONG* width : {&tm.tmAveCharWidth, &tm.tmMaxCharWidth, &tm.tmOverhang})
        *width = LogicalWidthOf(s, *width);
    *metrics = tm;
    return TRUE;
}

int EnumFontFamiliesExA(HDC hdc, const LOGFONTA* font, FONTENUMPROCA proc, LPARAM data, DWORD) {
    if (!FindDC(hdc) || !font || !proc)
        return 0;
    const std::string family = FaceNameOf(*font);
    // The faces of one family must stand side by side in this list: the later std::unique merges
    // neighbours only, so a scattered family would be told more than once.
    std::vector<KFaceFile> faces = FacesOfFamily(family);
    // A face that is not installed is listed as the face that stands in for it by name.
    if (faces.empty() && !family.empty())
        faces = FacesStandingInFor(family);
    // Without a name each family is told once, by its first face.
    if (family.empty())
        faces.erase(std::unique(faces.begin(), faces.end(),
                                [](const KFaceFile& a, const KFaceFile& b) { return a.family == b.family; }),
                    faces.end());
    int answer = 1;
    for (const KFaceFile& face : faces) {
        for (BYTE charSet : CharsetsOfFace(face)) {
            // DEFAULT_CHARSET in the request matches every character set; another value picks out
            // its own entries.
            if (font->lfCharSet != DEFAULT_CHARSET && font->lfCharSet != charSet)
                continue;
            ENUMLOGFONTEXA described;
            NEWTEXTMETRICEXA metrics;
            DWORD type = 0;
            if (!DescribeFace(face, charSet, described, metrics, type))
                continue;
            // The callback gets pointers to locals, valid just for the duration of the call. Both
            // point at the first part of a larger structure, from which the callback can reach the
            // full name, style and script.
            answer = proc(&described.elfLogFont, &metrics.ntmTm, type, data);
            // A 0 from the callback ends the enumeration at once. Otherwise the last answer is
            // returned, or 1 when no face was told.
            if (answer == 0)
                return 0;
        }
    }
    return answer;
}

// ---- Fonts of the run ----

int AddFontResourceExA(LPCSTR path, DWORD, PVOID) {
    std::string hostPath;
    // The font list works with host paths, so a path that cannot be mapped adds nothing. The flags
    // are not looked at.
    if (!path || !MapToHostPath(path, hostPath))
        return 0;
    return AddRunFontFile(hostPath);
}

int AddFontResourceA(LPCSTR path) {
    return AddFontResourceExA(path, FR_PRIVATE, nullptr);
}

BOOL RemoveFontResourceExA(LPCSTR path, DWORD, PVOID) {
    std::string hostPath;
    // The path is mapped in the same way as when adding, so the file is looked up under the host
    // path it was added by.
    if (!path || !MapToHostPath(path, hostPath))
        return FALSE;
    return RemoveRunFontFile(hostPath) ? TRUE : FALSE;
}

BOOL RemoveFontResourceA(LPCSTR path) {
    return RemoveFontResourceExA(path, FR_PRIVATE, nullptr);
}
