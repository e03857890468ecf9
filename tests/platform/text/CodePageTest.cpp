#include "TextTestUtil.h"
#include "platform/WinCrt.h"

#include <iconv.h>

namespace {

// The character glibc's converter makes of one byte, or the byte itself where the code page defines none.
char32_t IconvCharacter(const char* codePage, unsigned char byte) {
    iconv_t cd = iconv_open("UTF-32LE", codePage);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return 0xFFFFFFFF;
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1))
        return byte;
    char32_t c;
    std::memcpy(&c, out, sizeof c);
    return c;
}

class CodePages : public testing::TestWithParam<unsigned> {};

TEST_P(CodePages, HighBytesDecodeAsTheCodePageDefinesThem) {
    const unsigned page = GetParam();
    const std::string name = "CP" + std::to_string(page);
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        const char32_t expected = IconvCharacter(name.c_str(), static_cast<unsigned char>(b));
        ASSERT_NE(expected, 0xFFFFFFFF) << name << " is not known to iconv";
        EXPECT_EQ(UnicodeFromAnsiByte(page, static_cast<unsigned char>(b)), expected)
            << name << " byte " << b;
    }
    EXPECT_EQ(UnicodeFromAnsiByte(page, 'A'), U'A');
}

INSTANTIATE_TEST_SUITE_P(Ansi, CodePages, testing::Values(1250u, 1251u, 1252u, 1253u));

TEST(CodePageSpotChecks, KnownCharacters) {
    EXPECT_EQ(UnicodeFromAnsiByte(1252, 0x80), U'\u20AC');
    EXPECT_EQ(UnicodeFromAnsiByte(1250, 0x8A), U'\u0160');
    EXPECT_EQ(UnicodeFromAnsiByte(1251, 0xC0), U'\u0410');
    EXPECT_EQ(UnicodeFromAnsiByte(1253, 0xC1), U'\u0391');
    EXPECT_EQ(UnicodeFromAnsiByte(437, 0xE9), U'\u00E9') << "an unknown code page reads as 1252";
}

struct KCharsetCase {
    BYTE charSet;
    unsigned char byte;
    FT_ULong character; // what the byte must be drawn as
};

// Cases print as what they test, so that their test names stay the same from run to run.
void PrintTo(const KCharsetCase& c, std::ostream* out) {
    *out << int(c.charSet) << '/' << int(c.byte);
}

class FontCharsets : public testing::TestWithParam<KCharsetCase> {};

// Bytes reach the font through its character set: the advance is that of the decoded character.
TEST_P(FontCharsets, DecodeBytesThroughTheFontsCharacterSet) {
    const KCharsetCase c = GetParam();
    const LOGFONTA lf = MakeFont("DejaVu Sans", -40, c.charSet);
    KReferenceFace ref(lf);
    KDibDC dib(8, 8);
    KSelectedFont font(dib.dc, lf);
    int width = 0;
    ASSERT_TRUE(GetCharWidth32A(dib.dc, c.byte, c.byte, &width));
    EXPECT_EQ(width, ref.Advance(c.character, 40));
    TEXTMETRICA tm;
    GetTextMetricsA(dib.dc, &tm);
    EXPECT_EQ(tm.tmCharSet, c.charSet == DEFAULT_CHARSET ? ANSI_CHARSET : c.charSet);
}

// The pairs are chosen so that the characters differ in width in DejaVu Sans.
INSTANTIATE_TEST_SUITE_P(Sets, FontCharsets,
                         testing::Values(KCharsetCase{ANSI_CHARSET, 0x97, 0x2014},
                                         KCharsetCase{DEFAULT_CHARSET, 0x97, 0x2014},
                                         KCharsetCase{RUSSIAN_CHARSET, 0xDB, 0x042B},
                                         KCharsetCase{EASTEUROPE_CHARSET, 0xA3, 0x0141},
                                         KCharsetCase{GREEK_CHARSET, 0xD9, 0x03A9},
                                         // A font without a symbol map reads symbol bytes as themselves.
                                         KCharsetCase{SYMBOL_CHARSET, 0x97, 0x0097}));

} // namespace
