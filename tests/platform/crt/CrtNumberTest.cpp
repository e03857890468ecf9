/*
 * Runs the number conversions of the platform's C runtime layer over tables of text and expected
 * results. The parsing tests check up to three things for each input: the value, how far the end
 * pointer moved, and errno. Since errno is only meaningful if it was cleared beforehand, they set
 * it to 0 before the calls whose errno they read. The printing tests go the other way, from
 * numbers to exact strings, including forms that differ from those of current C libraries.
 */
#include "platform/WinCrt.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Leading blanks and one sign are accepted, then digits up to the first other character; no digits
// give 0. The byte 0xA0 does not count as a blank. Its literal is split in two because "\xA05"
// would be read as a single hex escape. Overflow wraps: 4294967297 is 2^32 + 1 and gives 1.
TEST(CrtAtoiTest, ParsesLeadingDigitsAndWrapsOnOverflow) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},
        {"  \t\n-17x", -17},
        {"+5", 5},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"1e3", 1},
        {"007", 7},
        {"12.9", 12},
        {"\xA0"
         "5",
         0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", INT_MIN}, // modulo 2^32, as the old runtime's loop gives it
        {"4294967297", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(crt_atoi(c.text), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(crt_atol(c.text), c.expected) << '"' << c.text << '"';
    }
}

// The consumed count includes leading blanks and the sign, so "  -99 " gives 5. On overflow the
// value stops at the 32-bit limit but all the digits are still consumed. 2147483647 and 2147483648
// give the same result, and only errno tells them apart. In base 36, "zz" is 35 * 36 + 35 = 1295.
TEST(CrtStrtolTest, BasesEndsAndSaturation) {
    const struct {
        const char* text;
        int base;
        LONG expected;
        int consumed;
        bool range;
    } cases[] = {
        {"0x1A", 0, 26, 4, false},
        {"0X1a", 16, 26, 4, false},
        {"1a", 16, 26, 2, false},
        {"017", 0, 15, 3, false},
        {"019", 0, 1, 2, false}, // octal stops at 9
        {"0x", 0, 0, 1, false},  // the 0 alone is the number
        {"  -99 ", 10, -99, 5, false},
        {"zz", 36, 1295, 2, false},
        {"xyz", 10, 0, 0, false}, // nothing converted: the end is the start
        {"12", 1, 0, 0, false},   // a bad base converts nothing
        {"12", 37, 0, 0, false},
        {"2147483647", 10, INT32_MAX, 10, false},
        {"2147483648", 10, INT32_MAX, 10, true},
        {"-2147483648", 10, INT32_MIN, 11, false},
        {"-2147483649", 10, INT32_MIN, 11, true},
        {"99999999999999999999", 10, INT32_MAX, 20, true},
    };
    for (const auto& c : cases) {
        char* end = nullptr;
        errno = 0;
        EXPECT_EQ(crt_strtol(c.text, &end, c.base), c.expected) << c.text;
        EXPECT_EQ(end - c.text, c.consumed) << c.text;
        EXPECT_EQ(errno == ERANGE, c.range) << c.text;
    }
}

// Three different inputs end at 0xFFFFFFFF: -1 by negation modulo 2^32, 4294967295 as the largest
// value, and 4294967296 by saturation. ERANGE marks the last.
TEST(CrtStrtoulTest, NegatesAndSaturates) {
    char* end = nullptr;
    EXPECT_EQ(crt_strtoul("-1", &end, 10), 0xFFFFFFFFu);
    EXPECT_EQ(crt_strtoul("4294967295", nullptr, 10), 0xFFFFFFFFu);
    errno = 0;
    EXPECT_EQ(crt_strtoul("4294967296", &end, 10), 0xFFFFFFFFu);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(crt_strtoul("ffffFFFF", nullptr, 16), 0xFFFFFFFFu);
}

// Values are compared exactly, so the conversion has to round to the nearest double. A zero stays
// zero whatever its exponent: "0e999999999999" is consumed whole and sets no error.
TEST(CrtStrtodTest, DecimalFormsOnly) {
    const struct {
        const char* text;
        double expected;
        int consumed;
    } cases[] = {
        {"1.5", 1.5, 3},
        {" -2.5e3x", -2500.0, 7},
        {"+.5", 0.5, 3},
        {"5.", 5.0, 2},
        {"1E-2", 0.01, 4},
        {"1d2", 100.0, 3}, // the runtime takes d as an exponent too
        {"1e", 1.0, 1},    // an exponent without digits is not part of the number
        {"1e+", 1.0, 1},
        {".", 0.0, 0},
        {"-", 0.0, 0},
        {"0x1p3", 0.0, 1}, // no hex floats: the 0 is the number
        {"inf", 0.0, 0},
        {"-nan", 0.0, 0},
        {"0.1", 0.1, 3},
        {"123456789012345678901234567890", 1.2345678901234568e29, 30},
        {"0e999999999999", 0.0, 14},
        {"000.000125e+3", 0.125, 13},
    };
    for (const auto& c : cases) {
        char* end = nullptr;
        errno = 0;
        EXPECT_EQ(crt_strtod(c.text, &end), c.expected) << c.text;
        EXPECT_EQ(end - c.text, c.consumed) << c.text;
        EXPECT_EQ(errno, 0) << c.text;
    }
}

// The range depends on digits and exponent together, so a long number with a very negative
// exponent still underflows. The exponent text may itself be too large for a 32-bit int and must
// not wrap into a small one.
TEST(CrtStrtodTest, OutOfRangeGivesHugeOrZeroWithErange) {
    errno = 0;
    EXPECT_EQ(crt_strtod("1e400", nullptr), HUGE_VAL);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    EXPECT_EQ(crt_strtod("-1e99999999999999999", nullptr), -HUGE_VAL);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    EXPECT_EQ(crt_strtod("1e-400", nullptr), 0.0);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    EXPECT_EQ(crt_atof("1000000000000000000000000e-420"), 0.0); // many digits, still below the range
    EXPECT_EQ(errno, ERANGE);
}

TEST(CrtItoaTest, RadixAndSign) {
    // The longest result is 32 binary digits and a terminator, which fits in 40.
    char buffer[40];
    EXPECT_STREQ(_itoa(-255, buffer, 10), "-255");
    EXPECT_STREQ(_itoa(-1, buffer, 16), "ffffffff"); // other radixes print the bits unsigned
    EXPECT_STREQ(_itoa(255, buffer, 2), "11111111");
    EXPECT_STREQ(_itoa(0, buffer, 10), "0");
    EXPECT_STREQ(_itoa(INT_MIN, buffer, 10), "-2147483648");
    EXPECT_STREQ(_ltoa(-8, buffer, 8), "37777777770");
    EXPECT_STREQ(_ultoa(4294967295u, buffer, 36), "1z141z3");
    // Radixes run from 2 to 36; the values just outside give an empty string.
    EXPECT_STREQ(_itoa(5, buffer, 37), "");
    EXPECT_STREQ(_itoa(5, buffer, 1), "");
}

TEST(CrtFormatFloatTest, PrintsAsTheOldRuntime) {
    const struct {
        double value;
        char conversion;
        int precision;
        const char* expected;
    } cases[] = {
        {0.5, 'g', 6, "0.5"},
        {100000.5, 'g', 6, "100001"}, // an exact half rounds up
        {1e20, 'g', 6, "1e+020"},     // three exponent digits
        {1.5e-5, 'g', 6, "1.5e-005"},
        {123456789.0, 'g', 6, "1.23457e+008"},
        {0.0001, 'g', 6, "0.0001"},
        {0.0, 'g', 6, "0"},
        {-0.25, 'g', 6, "-0.25"},
        {9.9999996, 'g', 6, "10"},
        {999999.5, 'g', 6, "1e+006"},
        {0.1, 'g', 20, "0.10000000000000001"}, // seventeen digits, the rest zeros
        {3.0, 'g', 0, "3"},
        {0.25, 'f', 1, "0.3"},
        {2.0, 'f', 1, "2.0"},
        {-0.04, 'f', 1, "-0.0"},
        {9.96, 'f', 1, "10.0"},
        {1e23, 'f', 1, "99999999999999992000000.0"},
        {12345.678, 'e', 3, "1.235e+004"},
        {0.0, 'e', 2, "0.00e+000"},
        {1.5e-300, 'E', 1, "1.5E-300"},
        {HUGE_VAL, 'g', 6, "1.#INF"},
        {-HUGE_VAL, 'f', 1, "-1.#INF"},
        {std::nan(""), 'g', 6, "1.#QNAN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(crt_FormatFloat(c.value, c.conversion, c.precision), c.expected)
            << c.value << " %" << c.precision << c.conversion;
    }
    // The 1002 characters are the 1, the point and 1000 decimals, so the precision is cut to 1000.
    EXPECT_EQ(crt_FormatFloat(1.5, 'f', INT_MAX).size(), 1002u); // a huge precision is bounded
}

} // namespace
