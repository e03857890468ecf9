#include "platform/WinCrt.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

namespace {

struct MulDivCase {
    int number, numerator, denominator, expected;
};

TEST(MulDivTest, RoundsHalfAwayFromZeroAndFailsOnZeroOrOverflow) {
    const MulDivCase cases[] = {
        {10, 72, 96, 8},  // 7.5 up
        {3, 1, 2, 2},     // 1.5 up
        {-3, 1, 2, -2},   // -1.5 away from zero
        {5, 1, -2, -3},   // negative divisor
        {-5, -1, -2, -3}, // three signs
        {1, -1, -2, 1},   // 0.5 up
        {1, 1, 3, 0},     // 0.33 down
        {2, 1, 3, 1},     // 0.67 up
        {-2, 1, 3, -1},
        {0, 5, 3, 0},
        {7, 3, 0, -1},       // zero divisor
        {INT_MAX, 2, 1, -1}, // past 32 bits
        {100000, 100000, 1, -1},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, // the 64-bit product is not lost
        {INT_MIN, 1, 1, INT_MIN},
        {INT_MIN, -1, 1, -1},            // 2^31 does not fit
        {-1000000, 3000, 7, -428571429}, // -428571428.57
    };
    for (const MulDivCase& c : cases) {
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
    }
}

TEST(CrtCaseTest, RuntimeComparisonFoldsToLowerCaseOnAsciiOnly) {
    EXPECT_EQ(_stricmp("Hello", "hELLO"), 0);
    EXPECT_LT(_stricmp("abc", "ABD"), 0);
    EXPECT_GT(_stricmp("abcd", "ABC"), 0);
    // Folding to lower case puts '_' (0x5F) before letters; folding to upper would put it after.
    EXPECT_LT(_stricmp("_", "A"), 0);
    EXPECT_NE(_stricmp("\xC9", "\xE9"), 0); // accented letters are left alone by the C locale
    EXPECT_EQ(_strnicmp("ABCx", "abcy", 3), 0);
    EXPECT_NE(_strnicmp("ABCx", "abcy", 4), 0);
    EXPECT_EQ(_strnicmp("ab", "AB", 10), 0); // stops at the terminator
    EXPECT_EQ(crt_tolower(0xC9), 0xC9);
    EXPECT_EQ(crt_toupper('q'), 'Q');

    char text[] = "MiXed \xC9t\xE9 1";
    EXPECT_STREQ(_strlwr(text), "mixed \xC9t\xE9 1");
    EXPECT_STREQ(_strupr(text), "MIXED \xC9T\xE9 1");
}

TEST(CrtCaseTest, WindowsCaseMappingCoversTheCodePage) {
    // a, e acute, y diaeresis, s caron, oe, z caron; then the signs and sharp s that have no other case.
    char lower[] = "a\xE9\xFF\x9A\x9C\x9E\xF7\xDF\xB5";
    EXPECT_STREQ(CharUpperA(lower), "A\xC9\x9F\x8A\x8C\x8E\xF7\xDF\xB5");
    EXPECT_STREQ(CharLowerA(lower), "a\xE9\xFF\x9A\x9C\x9E\xF7\xDF\xB5");
    char times[] = "\xD7";
    EXPECT_STREQ(CharLowerA(times), "\xD7");
    char part[] = "abc";
    EXPECT_EQ(CharUpperBuffA(part, 2), 2u);
    EXPECT_STREQ(part, "ABc");

    EXPECT_EQ(lstrcmpiA("\xC9t\xE9", "\xE9T\xC9"), 0);
    EXPECT_EQ(lstrcmpiA("abc", "ABD"), -1);
    EXPECT_EQ(lstrcmpiA(nullptr, ""), 0);
    EXPECT_EQ(lstrcmpA("a", "B"), -1); // letters first, regardless of case
    EXPECT_EQ(lstrcmpA("a", "A"), -1); // then lower case first
    EXPECT_EQ(lstrcmpA("Ab", "ab"), 1);
    EXPECT_EQ(lstrcmpA("same", "same"), 0);
}

TEST(CrtStringTest, CopiesAreTerminatedAndBounded) {
    char buffer[8] = "xxxxxxx";
    EXPECT_STREQ(lstrcpynA(buffer, "hello", 3), "he");
    EXPECT_EQ(buffer[3], 'x');
    EXPECT_STREQ(lstrcpynA(buffer, "hello", 1), "");
    buffer[0] = 'q';
    lstrcpynA(buffer, "hello", 0);
    EXPECT_EQ(buffer[0], 'q');
    EXPECT_STREQ(lstrcpynA(buffer, "hi", 8), "hi");
    EXPECT_STREQ(lstrcpyA(buffer, "copy"), "copy");
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrlenA("four"), 4);
}

TEST(CrtCodePageTest, ConvertsBetweenWindows1252AndUtf8) {
    const std::string cp1252 = "caf\xE9 \x80 \x9C \x81";
    const std::string utf8 = Utf8FromCp1252(cp1252);
    EXPECT_EQ(utf8, "caf\xC3\xA9 \xE2\x82\xAC \xC5\x93 \xC2\x81");
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_FALSE(IsValidUtf8(cp1252));
    std::string back;
    ASSERT_TRUE(Cp1252FromUtf8(utf8, back));
    EXPECT_EQ(back, cp1252);
    EXPECT_FALSE(Cp1252FromUtf8("\xE4\xB8\xAD", back)); // a character outside the code page
    EXPECT_FALSE(Cp1252FromUtf8("\xC3", back));         // cut short
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));              // over-long form
}

TEST(CrtCodePageTest, OutsideTextDropsWhatTheCodePageLacks) {
    // Typed or pasted UTF-8: "naïve 中 €" with a stray continuation byte and a cut-short sequence.
    EXPECT_EQ(Cp1252FromUtf8Dropping("na\xC3\xAFve \xE4\xB8\xAD \xE2\x82\xAC\x80!\xC3"), "na\xEFve  \x80!");
    EXPECT_EQ(Cp1252FromUtf8Dropping("line\nend"), "line\nend");
}

TEST(CrtRandTest, FollowsTheRuntimeGenerator) {
    crt_srand(1);
    const int seedOne[] = {41, 18467, 6334, 26500, 19169};
    for (int expected : seedOne) {
        EXPECT_EQ(crt_rand(), expected);
    }
    crt_srand(12345);
    EXPECT_EQ(crt_rand(), 7584);
    EXPECT_EQ(crt_rand(), 19164);
    EXPECT_EQ(crt_rand(), 25795);
    crt_srand(0);
    EXPECT_EQ(crt_rand(), 38);
    crt_srand(1); // reseeding starts the sequence again
    EXPECT_EQ(crt_rand(), 41);
    for (int i = 0; i < 1000; ++i) {
        const int value = crt_rand();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, CRT_RAND_MAX);
    }
}

} // namespace
