#include "platform/fonts/FontMatch.h"

#include "platform/fonts/FreeType.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <tuple>

namespace {

// Windows' own raster faces are never installed here; they stand for the faces Windows substitutes.
const char* StandInForWindowsFace(const char* face) {
    static constexpr struct {
        const char* windowsFace;
        const char* standIn;
    } kStandIns[] = {{"MS Sans Serif", "Arial"},      {"MS Shell Dlg", "Arial"},
                     {"MS Shell Dlg 2", "Arial"},     {"System", "Arial"},
                     {"Small Fonts", "Arial"},        {"Helv", "Arial"},
                     {"MS Serif", "Times New Roman"}, {"Tms Rmn", "Times New Roman"},
                     {"Courier", "Courier New"},      {"Fixedsys", "Courier New"},
                     {"Terminal", "Courier New"}};
    // The comparison ignores case. An unlisted name comes back as the caller's own pointer, so the
    // result may live no longer than the argument.
    for (const auto& s : kStandIns)
        if (strcasecmp(face, s.windowsFace) == 0)
            return s.standIn;
    return face;
}

// The raster faces' sizes on a 96-dpi display: cell height, ascent and internal leading of each bitmap.
// MS Sans Serif 8 points is the dialog font: a 13-pixel cell, ascent 11, descent 2.
constexpr KRasterStrike kSansSerifStrikes[] = {{13, 11, 2}, {16, 13, 3}, {20, 16, 4},
                                               {24, 19, 5}, {29, 23, 5}, {37, 29, 5}};
// Descent is height less ascent, and character height is height less internal leading: here 16 -
// 13 = 3 and 16 - 3 = 13.
constexpr KRasterStrike kSystemStrikes[] = {{16, 13, 3}};
constexpr KRasterStrike kFixedsysStrikes[] = {{15, 12, 0}};
constexpr KRasterStrike kTerminalStrikes[] = {{12, 10, 0}};

std::span<const KRasterStrike> StrikesOfFace(const char* face) {
    static constexpr struct {
        const char* windowsFace;
        std::span<const KRasterStrike> strikes;
    } kFaces[] = {{"MS Sans Serif", kSansSerifStrikes},
                  {"Helv", kSansSerifStrikes},
                  {"System", kSystemStrikes},
                  {"Fixedsys", kFixedsysStrikes},
                  {"Terminal", kTerminalStrikes}};
    for (const auto& f : kFaces)
        if (strcasecmp(face, f.windowsFace) == 0)
            return f.strikes;
    return {};
}

const char* GenericFamily(BYTE pitchAndFamily) {
    const int family = pitchAndFamily & 0xF0;
    // Fixed pitch is tested before the family, so it wins over a serif request: FIXED_PITCH |
    // FF_ROMAN is 0x11, whose low bits choose the monospaced face.
    if (family == FF_MODERN || (pitchAndFamily & 0x03) == FIXED_PITCH)
        return "DejaVu Sans Mono";
    if (family == FF_ROMAN)
        return "DejaVu Serif";
    return "DejaVu Sans";
}

std::string StringOf(FcPattern* pattern, const char* object, int n = 0) {
    FcChar8* value = nullptr;
    // The string found belongs to the pattern, so it is returned as a copy. A missing value gives
    // an empty string, which AnswersToRequest uses as the end of the list.
    if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch || !value)
        return std::string();
    return reinterpret_cast<const char*>(value);
}

int IntegerOf(FcPattern* pattern, const char* object, int fallback) {
    int value = fallback;
    FcPatternGetInteger(pattern, object, 0, &value);
    return value;
}

KFaceFile FaceOf(FcPattern* pattern) {
    KFaceFile face;
    face.path = StringOf(pattern, FC_FILE);
    face.index = IntegerOf(pattern, FC_INDEX, 0);
    face.family = StringOf(pattern, FC_FAMILY);
    face.style = StringOf(pattern, FC_STYLE);
    // fontconfig has its own weight scale, on which regular is 80 and bold 200; the conversion
    // gives 400 and 700, comparable with lfWeight.
    face.weight = FcWeightToOpenType(IntegerOf(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR));
    // Oblique faces count as italic too, so they are not slanted a second time.
    face.italic = IntegerOf(pattern, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
    return face;
}

// Whether one of the matched face's family names is the request or an alias fontconfig binds strongly to
// it (the metric-compatible stand-ins); weakly bound families are only the generic defaults.
bool AnswersToRequest(FcPattern* request, FcPattern* match) {
    FcValue wanted;
    FcValueBinding binding;
    // The request must already have been through FcConfigSubstitute, since the aliases that step
    // adds are among the names walked here.
    for (int i = 0; FcPatternGetWithBinding(request, FC_FAMILY, i, &wanted, &binding) == FcResultMatch; ++i) {
        if (binding != FcValueBindingStrong || wanted.type != FcTypeString)
            continue;
        for (int j = 0;; ++j) {
            const std::string family = StringOf(match, FC_FAMILY, j);
            if (family.empty())
                break;
            if (strcasecmp(family.c_str(), reinterpret_cast<const char*>(wanted.u.s)) == 0)
                return true;
        }
    }
    return false;
}

bool MatchFamily(const char* family, const LOGFONTA& font, bool requireName, KFontChoice& out) {
    EnsureFontconfig();
    FcPattern* request = FcPatternCreate();
    FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // An unspecified weight asks for 400; others are held to 1..1000, so 1200 asks for 1000.
    const int weight = font.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<int>(font.lfWeight, 1, 1000);
    FcPatternAddInteger(request, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(request, FC_SLANT, font.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // The configuration's aliases and rules go in first, then defaults fill what is still unset;
    // sorting expects both steps done.
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    FcDefaultSubstitute(request);
    // The best of the sorted fonts is the one FcFontMatch picks, but with the face's own weight and slant
    // rather than the synthetic ones the configuration may ask for.
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, request, FcTrue, nullptr, &result);
    FcPattern* match = sorted && sorted->nfont > 0 ? sorted->fonts[0] : nullptr;
    bool found = false;
    if (match && (!requireName || AnswersToRequest(request, match))) {
        out.face = FaceOf(match);
        found = !out.face.path.empty();
        // Bold is simulated only when the request is at least 600 and the face is below it: 700 on
        // a 400 face is emboldened, 700 on a 600 face is not.
        out.emboldened = weight >= FW_SEMIBOLD && out.face.weight < FW_SEMIBOLD;
        out.slanted = font.lfItalic && !out.face.italic;
    }
    // The match belongs to the sorted set, so the set is released only after FaceOf has copied the
    // strings.
    if (sorted)
        FcFontSetDestroy(sorted);
    FcPatternDestroy(request);
    return found;
}

struct KRunFonts {
    std::vector<std::string> files; // one entry per addition, in order
};

KRunFonts& RunFonts() {
    static KRunFonts fonts;
    return fonts;
}

} // namespace

KFontChoice FallbackFont(const LOGFONTA& font) {
    KFontChoice choice;
    // Without the name check the best sorted font is taken whatever it is called, and byName stays
    // false.
    MatchFamily(GenericFamily(font.lfPitchAndFamily), font, false, choice);
    return choice;
}

KFontChoice MatchFont(const LOGFONTA& font) {
    const std::string name = FaceNameOf(font);
    KFontChoice choice;
    // An empty name goes straight to the generic face. A failed match may have written to choice,
    // but FallbackFont starts from a fresh one.
    if (!name.empty() && MatchFamily(StandInForWindowsFace(name.c_str()), font, true, choice)) {
        choice.byName = true;
        return choice;
    }
    return FallbackFont(font);
}

std::span<const KRasterStrike> RasterStrikesOf(const LOGFONTA& font) {
    return StrikesOfFace(FaceNameOf(font).c_str());
}

bool IsStandIn(const LOGFONTA& font, const KFontChoice& choice) {
    return choice.byName && strcasecmp(FaceNameOf(font).c_str(), choice.face.family.c_str()) != 0;
}

std::vector<KFaceFile> FacesOfFamily(const std::string& family) {
    EnsureFontconfig();
    FcPattern* pattern = FcPatternCreate();
    if (!family.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Listed patterns carry only the properties named here, so this list must cover everything
    // FaceOf reads.
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    std::vector<KFaceFile> faces;
    for (int i = 0; set && i < set->nfont; ++i) {
        KFaceFile face = FaceOf(set->fonts[i]);
        if (!face.path.empty())
            faces.push_back(std::move(face));
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::sort(faces.begin(), faces.end(), [](const KFaceFile& a, const KFaceFile& b) {
        return std::tie(a.family, a.weight, a.italic, a.path, a.index) <
               std::tie(b.family, b.weight, b.italic, b.path, b.index);
    });
    return faces;
}

std::vector<KFaceFile> FacesStandingInFor(const std::string& family) {
    LOGFONTA request;
    std::strncpy(request.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    const KFontChoice choice = MatchFont(request);
    // Without byName the choice is merely the generic face, which must not be listed as if it were
    // the requested family.
    if (!choice.byName)
        return {};
    std::vector<KFaceFile> faces = FacesOfFamily(choice.face.family);
    for (KFaceFile& face : faces)
        face.family = family;
    return faces;
}

int AddRunFontFile(const std::string& hostPath) {
    const int faces = CountFontFaces(hostPath);
    if (faces <= 0)
        return 0;
    // The file is recorded only after both FreeType and fontconfig have accepted it, because
    // RemoveRunFontFile adds the recorded files again.
    EnsureFontconfig();
    if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(hostPath.c_str())))
        return 0;
    RunFonts().files.push_back(hostPath);
    NoteFontSetChanged();
    return faces;
}

bool RemoveRunFontFile(const std::string& hostPath) {
    std::vector<std::string>& files = RunFonts().files;
    auto it = std::find(files.begin(), files.end(), hostPath);
    if (it == files.end())
        return false;
    // Only one entry goes: a file added twice is still in the list, is added again below and stays
    // available until its second removal.
    files.erase(it);
    // fontconfig can only forget all application fonts at once: the others are added again.
    FcConfigAppFontClear(nullptr);
    for (const std::string& file : files)
        FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.c_str()));
    NoteFontSetChanged();
    return true;
}
