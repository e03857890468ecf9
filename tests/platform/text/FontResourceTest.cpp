/*
 * Checks that font files can be added and removed while the program runs. The fixture writes a
 * renamed copy of a real font, a cut-short one and one of plain filler into a temporary directory.
 * The tests add them and ask MatchFont whether the new family is found by name. Additions are
 * counted, so the family stays until each has been undone by a removal.
 */
#include "TextTestUtil.h"

#include "support/fonts/RenamedFont.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, which the assertion in SetUp turns into a
// failure.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A Debian font file copied under another file name with its family renamed to one the system lacks, so
// that only the added file can answer to the name.
class RunFonts : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("qrv_text_fonts_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::string bytes = ReadAll("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
        ASSERT_FALSE(bytes.empty());
        // The bytes are renamed in place, so this has to come before both the whole and the
        // shortened copy are written.
        RenameFontFamily(bytes, "DejaVu Serif", "Qrvtest Font");
        fontPath = (dir / "PUBFONT1.TTF").string();
        WriteAll(fontPath, bytes);
        WriteAll(dir / "short.ttf", bytes.substr(0, 2000));
        WriteAll(dir / "notafont.ttf", std::string(4000, 'x'));
    }
    void TearDown() override { fs::remove_all(dir); }
    static KFontChoice Match() { return MatchFont(MakeFont("Qrvtest Font", -14)); }

    fs::path dir;
    std::string fontPath;
};

TEST_F(RunFonts, AnAddedFileIsMatchedByItsFamilyUntilRemoved) {
    // Shows that the family is unknown beforehand; without this, the match after the addition
    // would prove nothing.
    EXPECT_FALSE(Match().byName);
    ASSERT_EQ(AddFontResourceA(fontPath.c_str()), 1);
    KFontChoice choice = Match();
    EXPECT_TRUE(choice.byName);
    EXPECT_EQ(choice.face.path, fontPath);
    EXPECT_EQ(choice.face.family, "Qrvtest Font");

    KDibDC dib(60, 30);
    {
        KSelectedFont font(dib.dc, MakeFont("Qrvtest Font", -14));
        char name[LF_FACESIZE];
        GetTextFaceA(dib.dc, sizeof name, name);
        EXPECT_STREQ(name, "Qrvtest Font");
        TEXTMETRICA tm;
        ASSERT_TRUE(GetTextMetricsA(dib.dc, &tm));
        // The high four bits hold the font family and the low four the pitch flags, which do not
        // matter here.
        EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_ROMAN);
        LOGFONTA query = MakeFont("Qrvtest Font", 0, DEFAULT_CHARSET);
        int seen = 0;
        EnumFontFamiliesExA(
            dib.dc, &query,
            [](const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM data) {
                // The lambda captures nothing, as it must to serve as a plain callback, so the
                // counter comes in through the LPARAM.
                ++*reinterpret_cast<int*>(data);
                return 1;
            },
            reinterpret_cast<LPARAM>(&seen), 0);
        EXPECT_GT(seen, 0);
    }

    EXPECT_TRUE(RemoveFontResourceA(fontPath.c_str()));
    EXPECT_FALSE(Match().byName);
    EXPECT_FALSE(RemoveFontResourceA(fontPath.c_str())) << "removed once, it is no longer there";
}

TEST_F(RunFonts, WindowsPathsAreMappedAndEachAdditionIsCountedOnce) {
    std::string windowsPath = fontPath;
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    // "PUBFONT1.TTF" has 12 characters, so just the file name changes case and the directories
    // stay as they are.
    windowsPath.replace(windowsPath.size() - 12, 12, "pubfont1.ttf"); // names in any case
    ASSERT_EQ(AddFontResourceExA(windowsPath.c_str(), FR_PRIVATE, nullptr), 1);
    // The same file under its other spelling, which brings its count to 2; the first removal
    // leaves 1 and the second 0.
    ASSERT_EQ(AddFontResourceA(fontPath.c_str()), 1);
    EXPECT_TRUE(RemoveFontResourceA(fontPath.c_str()));
    EXPECT_TRUE(Match().byName) << "the second addition still holds it";
    EXPECT_TRUE(RemoveFontResourceExA(windowsPath.c_str(), FR_PRIVATE, nullptr));
    EXPECT_FALSE(Match().byName);
}

TEST_F(RunFonts, FilesThatAreNoFontsAreRefusedAndBrokenOnesNeverCrash) {
    // The result is the number of fonts added, so 0 means refusal, for a null name as well.
    EXPECT_EQ(AddFontResourceA((dir / "notafont.ttf").c_str()), 0);
    EXPECT_EQ(AddFontResourceA((dir / "missing.ttf").c_str()), 0);
    EXPECT_EQ(AddFontResourceA(nullptr), 0);
    EXPECT_FALSE(RemoveFontResourceA((dir / "missing.ttf").c_str()));
    // A file cut short may be taken or refused; drawing with whatever it gives must still work.
    AddFontResourceA((dir / "short.ttf").c_str());
    KDibDC dib(60, 30);
    KSelectedFont font(dib.dc, MakeFont("Qrvtest Font", -14));
    SIZE size;
    EXPECT_TRUE(GetTextExtentPoint32A(dib.dc, "Abc", 3, &size));
    EXPECT_TRUE(TextOutA(dib.dc, 0, 0, "Abc", 3));
    // The result is ignored because the addition may have been refused, leaving nothing to remove.
    RemoveFontResourceA((dir / "short.ttf").c_str());
}

} // namespace
