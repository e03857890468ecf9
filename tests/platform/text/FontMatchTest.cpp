/*
 * Checks which installed face a logical font is matched to and what the GDI calls then tell about
 * it. Table cases put requests straight to MatchFont, and further tests go through a small DC to
 * read back the face name or enumerate a family's styles. The enumeration callback keeps its
 * findings in a struct whose address travels in the LPARAM. The expected names need the Liberation
 * and DejaVu fonts to be installed.
 */
#include "TextTestUtil.h"

#include <set>

namespace {

// The first three fields are the request, the last three the expected choice. An alias counts as
// found by name: "Arial" gives Liberation Sans with byName true, while an unknown face gives
// false.
struct KMatchCase {
    const char* face;
    BYTE pitchAndFamily;
    LONG weight;
    const char* family;
    const char* style;
    bool byName;
};

// Cases print as what they test, so that their test names stay the same from run to run.
void PrintTo(const KMatchCase& c, std::ostream* out) {
    *out << c.face << '/' << int(c.pitchAndFamily) << '/' << c.weight;
}

class FontMatching : public testing::TestWithParam<KMatchCase> {};

TEST_P(FontMatching, FindsTheInstalledFaceAnAliasOrTheGenericFallback) {
    const KMatchCase c = GetParam();
    LOGFONTA lf = MakeFont(c.face, -12);
    lf.lfPitchAndFamily = c.pitchAndFamily;
    lf.lfWeight = c.weight;
    const KFontChoice choice = MatchFont(lf);
    EXPECT_EQ(choice.face.family, c.family);
    EXPECT_EQ(choice.face.style, c.style);
    EXPECT_EQ(choice.byName, c.byName);
    // Holds for the bold case too, because Liberation Sans has a real bold face and nothing needs
    // to be thickened.
    EXPECT_FALSE(choice.emboldened);
}

// For unknown faces, the pitch outweighs the family: FF_SWISS alone gives DejaVu Sans, but with
// FIXED_PITCH added it gives DejaVu Sans Mono.
INSTANTIATE_TEST_SUITE_P(
    Faces, FontMatching,
    testing::Values(KMatchCase{"Arial", 0, FW_NORMAL, "Liberation Sans", "Regular", true},
                    KMatchCase{"arial", 0, FW_BOLD, "Liberation Sans", "Bold", true},
                    KMatchCase{"Times New Roman", 0, FW_NORMAL, "Liberation Serif", "Regular", true},
                    KMatchCase{"Courier New", 0, FW_NORMAL, "Liberation Mono", "Regular", true},
                    KMatchCase{"DejaVu Serif", 0, FW_NORMAL, "DejaVu Serif", "Book", true},
                    KMatchCase{"MS Sans Serif", 0, FW_NORMAL, "Liberation Sans", "Regular", true},
                    KMatchCase{"No Such Face", FF_ROMAN, FW_NORMAL, "DejaVu Serif", "Book", false},
                    KMatchCase{"No Such Face", FF_MODERN, FW_NORMAL, "DejaVu Sans Mono", "Book", false},
                    KMatchCase{"No Such Face", FIXED_PITCH | FF_SWISS, FW_NORMAL, "DejaVu Sans Mono", "Book",
                               false},
                    KMatchCase{"No Such Face", FF_SWISS, FW_NORMAL, "DejaVu Sans", "Book", false},
                    KMatchCase{"", FF_DONTCARE, FW_NORMAL, "DejaVu Sans", "Book", false}));

TEST(FontMatchingStyles, MissingStylesAreSimulated) {
    // DejaVu Sans Mono has a bold face but no light one; Liberation has every style it is asked for.
    LOGFONTA lf = MakeFont("DejaVu Sans Mono", -12);
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    KFontChoice choice = MatchFont(lf);
    EXPECT_FALSE(choice.emboldened);
    EXPECT_FALSE(choice.slanted);
    // The slant comes from the face itself, which is why slanted, the simulated kind, must be
    // false above.
    EXPECT_TRUE(choice.face.italic);
    LOGFONTA math = MakeFont("DejaVu Math TeX Gyre", -12);
    math.lfWeight = FW_BOLD;
    math.lfItalic = 1;
    choice = MatchFont(math);
    // Asserted first, because the two flags below would say nothing about this family if a
    // fallback had been chosen.
    ASSERT_EQ(choice.face.family, "DejaVu Math TeX Gyre");
    EXPECT_TRUE(choice.emboldened);
    EXPECT_TRUE(choice.slanted);
}

TEST(TextFace, NamesTheFaceAskedForOrTheFallback) {
    KDibDC dib(8, 8);
    char name[LF_FACESIZE];
    {
        KSelectedFont font(dib.dc, MakeFont("Arial", -12));
        // The count includes the terminator: 5 letters and 1 make 6. A null buffer asks for that
        // size, and a buffer of 3 takes "Ar" with its terminator and returns 3.
        EXPECT_EQ(GetTextFaceA(dib.dc, sizeof name, name), 6);
        EXPECT_STREQ(name, "Arial");
        EXPECT_EQ(GetTextFaceA(dib.dc, 0, nullptr), 6);
        EXPECT_EQ(GetTextFaceA(dib.dc, 3, name), 3);
        EXPECT_STREQ(name, "Ar");
    }
    // An alias keeps the name asked for, as "Arial" did above, but a fallback reports the face
    // that was really chosen.
    KSelectedFont font(dib.dc, MakeFont("No Such Face", -12));
    GetTextFaceA(dib.dc, sizeof name, name);
    EXPECT_STREQ(name, "DejaVu Sans");
}

// Each call adds one entry to styles and to types, so the two stay in step, while charSets drops
// repeats. stopAfter is counted down by the callback.
struct KEnumerated {
    std::vector<std::string> styles;
    std::set<int> charSets;
    std::vector<DWORD> types;
    int stopAfter = 1000;
};

int CollectFont(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM data) {
    auto* seen = reinterpret_cast<KEnumerated*>(data);
    // The enumeration passes an ENUMLOGFONTEXA whose first member is the LOGFONTA, so the same
    // address also leads to the style name.
    const auto* full = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
    seen->styles.push_back(reinterpret_cast<const char*>(full->elfStyle));
    seen->charSets.insert(font->lfCharSet);
    seen->types.push_back(type);
    // With stopAfter at 2, the first call leaves 1 and goes on; the second leaves 0 and returns 0,
    // which ends the enumeration and becomes its result.
    return --seen->stopAfter > 0 ? 1 : 0;
}

TEST(FontEnumeration, TellsEveryStyleOfAFaceInEachCharacterSet) {
    KDibDC dib(8, 8);
    LOGFONTA query = MakeFont("Liberation Sans", 0, DEFAULT_CHARSET);
    KEnumerated seen;
    EXPECT_EQ(EnumFontFamiliesExA(dib.dc, &query, CollectFont, reinterpret_cast<LPARAM>(&seen), 0), 1);
    EXPECT_TRUE(seen.charSets.count(ANSI_CHARSET));
    EXPECT_TRUE(seen.charSets.count(RUSSIAN_CHARSET));
    EXPECT_TRUE(seen.charSets.count(GREEK_CHARSET));
    EXPECT_FALSE(seen.charSets.count(SYMBOL_CHARSET));
    // DEFAULT_CHARSET asks for all character sets, so a style is told once for each of them; the
    // set folds these repeats together.
    const std::set<std::string> styles(seen.styles.begin(), seen.styles.end());
    EXPECT_EQ(styles, (std::set<std::string>{"Regular", "Bold", "Italic", "Bold Italic"}));
    for (DWORD type : seen.types)
        EXPECT_EQ(type, DWORD(TRUETYPE_FONTTYPE));

    KEnumerated greek;
    query.lfCharSet = GREEK_CHARSET;
    EnumFontFamiliesExA(dib.dc, &query, CollectFont, reinterpret_cast<LPARAM>(&greek), 0);
    EXPECT_EQ(greek.charSets, std::set<int>{GREEK_CHARSET});
    // With a single character set nothing repeats, so the plain count must equal the four styles.
    EXPECT_EQ(greek.styles.size(), 4u);
}

TEST(FontEnumeration, StopsWhenTheCallbackSaysSoAndFindsNothingForAnUnknownFace) {
    KDibDC dib(8, 8);
    LOGFONTA query = MakeFont("Liberation Sans", 0, DEFAULT_CHARSET);
    KEnumerated seen;
    seen.stopAfter = 2;
    EXPECT_EQ(EnumFontFamiliesExA(dib.dc, &query, CollectFont, reinterpret_cast<LPARAM>(&seen), 0), 0);
    EXPECT_EQ(seen.styles.size(), 2u);
    LOGFONTA unknown = MakeFont("No Such Face", 0, DEFAULT_CHARSET);
    KEnumerated none;
    EnumFontFamiliesExA(dib.dc, &unknown, CollectFont, reinterpret_cast<LPARAM>(&none), 0);
    EXPECT_TRUE(none.styles.empty());
}

} // namespace
