/*
 * Checks text measurement against the advance that FreeType gives for the same monospaced font, so
 * that expected extents are multiples of one width plus any spacing. The tests change the DC's
 * justification or character spacing and compare running extents and totals with sums worked out
 * separately. Justification keeps a remainder in the DC, which drawing moves on and measuring
 * leaves alone, so the order of calls matters.
 */
#include "TextTestUtil.h"

#include <vector>

namespace {

// DejaVu Sans Mono at an em of 16 pixels: every character advances by the same hinted width.
class MonoText : public testing::Test {
protected:
    MonoText() : dib(64, 32), font(dib.dc, MakeFont("DejaVu Sans Mono", -16)) {
        KReferenceFace ref(MakeFont("DejaVu Sans Mono", -16));
        w = ref.Advance('a', 16);
    }
    // The limit of 0 has no effect because no fit count is asked for. Entry i is the extent from
    // the start of the text through character i, not that character's own width.
    std::vector<int> Edges(const std::string& text) {
        std::vector<int> edges(text.size());
        SIZE size;
        EXPECT_TRUE(
            GetTextExtentExPointA(dib.dc, text.data(), int(text.size()), 0, nullptr, edges.data(), &size));
        return edges;
    }
    int Extent(const std::string& text) {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32A(dib.dc, text.data(), int(text.size()), &size));
        return size.cx;
    }
    KDibDC dib;
    KSelectedFont font;
    int w = 0;
};

TEST_F(MonoText, ExtentIsTheSumOfAdvancesAndTheCellHeight) {
    TEXTMETRICA tm;
    GetTextMetricsA(dib.dc, &tm);
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32A(dib.dc, "Hello", 5, &size));
    EXPECT_EQ(size.cx, 5 * w);
    EXPECT_EQ(size.cy, tm.tmHeight);
    ASSERT_TRUE(GetTextExtentPointA(dib.dc, "", 0, &size));
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, tm.tmHeight);
    EXPECT_FALSE(GetTextExtentPoint32A(dib.dc, "x", -1, &size));
    EXPECT_FALSE(GetTextExtentPoint32A(HDC(), "x", 1, &size));
}

struct KJustifyCase {
    const char* text;
    int extra, count;
    std::vector<int> breakExtras; // what each blank of the text gets, in order
};

// Cases print as what they test, so that their test names stay the same from run to run.
void PrintTo(const KJustifyCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(std::string(c.text)) << '/' << c.extra << '/' << c.count;
}

class Justification : public MonoText, public testing::WithParamInterface<KJustifyCase> {};

TEST_P(Justification, SpreadsTheExtraOverTheBreaksWithAnErrorTerm) {
    const KJustifyCase c = GetParam();
    ASSERT_TRUE(SetTextJustification(dib.dc, c.extra, c.count));
    const std::string text = c.text;
    std::vector<int> expected;
    int x = 0;
    size_t blank = 0;
    for (char ch : text) {
        // at() throws if a case lists too few shares, and the assertion after the loop catches too
        // many.
        x += w + (ch == ' ' ? c.breakExtras.at(blank++) : 0);
        expected.push_back(x);
    }
    ASSERT_EQ(blank, c.breakExtras.size());
    EXPECT_EQ(Edges(text), expected);
    EXPECT_EQ(Extent(text), x);
    EXPECT_EQ(Extent(text), x) << "measuring leaves the error term alone";
}

// A blank gets (extra + remainder) / count and passes on the new remainder. For 7 over 3 that is 7
// / 3 = 2 rest 1, 8 / 3 = 2 rest 2, 9 / 3 = 3 rest 0. A count of 0 hands out nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, Justification,
    testing::Values(KJustifyCase{"a b c d", 7, 3, {2, 2, 3}}, KJustifyCase{"a b c d e", 10, 4, {2, 3, 2, 3}},
                    KJustifyCase{"a b c d", 6, 3, {2, 2, 2}}, KJustifyCase{"a b", 1, 3, {0}},
                    // More blanks than counted: each still takes its share.
                    KJustifyCase{"a b c d", 5, 2, {2, 3, 2}}, KJustifyCase{"a b", 0, 1, {0}},
                    KJustifyCase{"a b", 9, 0, {0}}, KJustifyCase{"abc", 5, 1, {}}));

TEST_F(MonoText, TextOutCarriesTheErrorTermIntoTheNextRunUntilReset) {
    SetTextJustification(dib.dc, 7, 3);
    ASSERT_TRUE(TextOutA(dib.dc, 0, 0, "a b", 3)); // the first blank takes 2, the error term is now 1
    // Starting from the remainder 1, the two blanks get 8 / 3 = 2 and 9 / 3 = 3.
    EXPECT_EQ(Extent(" c d"), 4 * w + 2 + 3);
    ASSERT_TRUE(TextOutA(dib.dc, 0, 0, " c d", 4));
    SetTextJustification(dib.dc, 0, 0);
    EXPECT_EQ(Extent(" c d"), 4 * w);
}

TEST_F(MonoText, CharacterExtraFollowsEveryCharacter) {
    EXPECT_EQ(SetTextCharacterExtra(dib.dc, 3), 0);
    EXPECT_EQ(GetTextCharacterExtra(dib.dc), 3);
    // The extra is added after the last character too, so the total grows by 9 and not by 6.
    EXPECT_EQ(Edges("abc"), (std::vector<int>{w + 3, 2 * w + 6, 3 * w + 9}));
    int widths[1];
    GetCharWidth32A(dib.dc, 'a', 'a', widths);
    EXPECT_EQ(widths[0], w) << "character widths leave the extra out";
}

struct KFitCase {
    int extra;
    int maxExtent; // in advances of w + extra, plus an offset
    int offset;
    int fit;
};

class FitCount : public MonoText, public testing::WithParamInterface<KFitCase> {};

TEST_P(FitCount, CountsTheCharactersEndingWithinTheLimit) {
    const KFitCase c = GetParam();
    SetTextCharacterExtra(dib.dc, c.extra);
    int fit = -1;
    int widths[6];
    SIZE size;
    // The extra after a character counts towards its end. The case {2, 1, -1, 0} gives a limit of
    // w + 1: the glyph's own advance fits, but not together with its extra of 2, so nothing is
    // counted.
    const int limit = c.maxExtent * (w + c.extra) + c.offset;
    ASSERT_TRUE(GetTextExtentExPointA(dib.dc, "abcdef", 6, limit, &fit, widths, &size));
    EXPECT_EQ(fit, c.fit);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(widths[i], (i + 1) * (w + c.extra)) << "every partial extent, not only those that fit";
    EXPECT_EQ(size.cx, 6 * (w + c.extra));
}

INSTANTIATE_TEST_SUITE_P(Table, FitCount,
                         testing::Values(KFitCase{0, 3, 0, 3}, KFitCase{0, 3, -1, 2}, KFitCase{0, 0, 0, 0},
                                         KFitCase{0, 6, 0, 6}, KFitCase{0, 100, 0, 6}, KFitCase{2, 4, 1, 4},
                                         KFitCase{2, 1, -1, 0}));

TEST_F(MonoText, FitCountNeedsNeitherWidthsNorSize) {
    int fit = -1;
    ASSERT_TRUE(GetTextExtentExPointA(dib.dc, "ab", 2, 2 * w, &fit, nullptr, nullptr));
    EXPECT_EQ(fit, 2);
}

} // namespace
