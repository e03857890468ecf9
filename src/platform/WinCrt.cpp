/*
 * Reimplements a set of Windows and Microsoft C runtime calls in portable C++: scaling arithmetic,
 * case mapping, path splitting, number parsing and printing, random numbers and code page
 * conversion. Results depend on the arguments and on fixed rules such as ASCII or code page 1252
 * case. The public calls are mostly thin layers over static helpers: the integer parsers share one
 * scanner, float formatting goes from a decimal digit string through rounding to layout, and the
 * UTF-8 functions share one decoder and one byte lookup. State outside the arguments is limited to
 * the random seed, errno and the last-error value.
 */
#include "platform/WinCrt.h"

#include "platform/WinBase.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

// ---- Arithmetic -------------------------------------------------------------------------------------------

int MulDiv(int number, int numerator, int denominator) {
    // -1 reports a zero divisor here and an out-of-range result below, yet it is also an ordinary
    // quotient, so a caller cannot tell these apart from the return value alone.
    if (denominator == 0) {
        return -1;
    }
    const int64_t product = int64_t(number) * int64_t(numerator);
    const bool negative = (product < 0) != (denominator < 0);
    // |product| <= 2^62 and |denominator| <= 2^31, so neither the magnitudes nor the sum overflow.
    const uint64_t magnitude = product < 0 ? uint64_t(-product) : uint64_t(product);
    // The divisor is widened before it is negated, because -2^31 has no positive counterpart in 32
    // bits.
    const uint64_t divisor = denominator < 0 ? uint64_t(-int64_t(denominator)) : uint64_t(denominator);
    // Adding half the divisor rounds to nearest. Working on magnitudes sends halves away from
    // zero: 7*1/2 gives (7+1)/2 = 4, and -7*1/2 gives -4.
    const uint64_t quotient = (magnitude + divisor / 2) / divisor;
    const int64_t result = negative ? -int64_t(quotient) : int64_t(quotient);
    if (result > std::numeric_limits<int32_t>::max() || result < std::numeric_limits<int32_t>::min()) {
        return -1;
    }
    return int(result);
}

// ---- Case
// ---------------------------------------------------------------------------------------------------

int crt_tolower(int c) {
    // Only the 26 ASCII letters change. Any other value, including bytes from 0x80 up, comes back
    // as it was.
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}
int crt_toupper(int c) {
    return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
}

// Folds the string in place and returns the same pointer; a null pointer passes straight through.
char* _strlwr(char* text) {
    for (char* p = text; p && *p; ++p) {
        *p = char(crt_tolower(static_cast<unsigned char>(*p)));
    }
    return text;
}

char* _strupr(char* text) {
    for (char* p = text; p && *p; ++p) {
        *p = char(crt_toupper(static_cast<unsigned char>(*p)));
    }
    return text;
}

// Returns the difference of the first unequal folded bytes, not just a sign. Bytes are compared as
// unsigned, so those from 0x80 up sort after ASCII. Folding to lower case matters for the order
// too: '_' (0x5F) comes before every letter, since 'A' is compared as 0x61.
int _strnicmp(const char* a, const char* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const int ca = crt_tolower(static_cast<unsigned char>(a[i]));
        const int cb = crt_tolower(static_cast<unsigned char>(b[i]));
        // Testing ca alone for zero is enough to stop at the end of both strings, since at that
        // point ca equals cb.
        if (ca != cb || ca == 0) {
            return ca - cb;
        }
    }
    return 0;
}

int _stricmp(const char* a, const char* b) {
    // The largest count leaves the terminator as the only stop, so both strings must be
    // terminated.
    return _strnicmp(a, b, SIZE_MAX);
}

// In code page 1252 most letter pairs lie 0x20 apart, and the switch holds the pairs that do not.
// Sharp s (0xDF) lies just below the accented range and has no capital in the page, so it stays
// unchanged.
BYTE CharUpper1252(BYTE c) {
    if (c >= 'a' && c <= 'z') {
        return BYTE(c - 0x20);
    }
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) { // the accented small letters, less the division sign
        return BYTE(c - 0x20);
    }
    switch (c) {
    case 0x9A:
        return 0x8A; // s caron
    case 0x9C:
        return 0x8C; // oe
    case 0x9E:
        return 0x8E; // z caron
    // 0xFF is kept out of the range test above because subtracting 0x20 would give 0xDF, the sharp
    // s.
    case 0xFF:
        return 0x9F; // y diaeresis
    default:
        return c;
    }
}

// The inverse of CharUpper1252. The range stops at 0xDE because 0xDF, sharp s, is already a small
// letter; a pair added to one function has to be added to the other.
BYTE CharLower1252(BYTE c) {
    if (c >= 'A' && c <= 'Z') {
        return BYTE(c + 0x20);
    }
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) { // the accented capitals, less the multiplication sign
        return BYTE(c + 0x20);
    }
    switch (c) {
    case 0x8A:
        return 0x9A;
    case 0x8C:
        return 0x9C;
    case 0x8E:
        return 0x9E;
    case 0x9F:
        return 0xFF;
    default:
        return c;
    }
}

// Works by count and not by terminator, so zero bytes inside the buffer are passed over and the
// text after them is still converted. Returns the number of bytes handled, or 0 for a null buffer.
DWORD CharUpperBuffA(LPSTR text, DWORD length) {
    for (DWORD i = 0; text && i < length; ++i) {
        text[i] = char(CharUpper1252(BYTE(text[i])));
    }
    return text ? length : 0;
}

DWORD CharLowerBuffA(LPSTR text, DWORD length) {
    for (DWORD i = 0; text && i < length; ++i) {
        text[i] = char(CharLower1252(BYTE(text[i])));
    }
    return text ? length : 0;
}

// Takes a terminated string and converts it in place. Null is returned unchanged.
LPSTR CharUpperA(LPSTR text) {
    if (text) {
        CharUpperBuffA(text, DWORD(std::strlen(text)));
    }
    return text;
}

LPSTR CharLowerA(LPSTR text) {
    if (text) {
        CharLowerBuffA(text, DWORD(std::strlen(text)));
    }
    return text;
}

// Reduces a difference to -1, 0 or 1.
static int signOf(int v) {
    return (v > 0) - (v < 0);
}

// Compares by code page 1252 folding, so accented letters match their capitals, unlike in
// _stricmp. A null string counts as an empty one.
int lstrcmpiA(LPCSTR a, LPCSTR b) {
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; ++pa, ++pb) {
        const int ca = CharLower1252(*pa);
        const int cb = CharLower1252(*pb);
        if (ca != cb || ca == 0) {
            return signOf(ca - cb);
        }
    }
}

// Case only breaks ties: the folded comparison decides first, so "a" sorts before "B" although its
// byte value is higher. "a" against "A" folds equal and then yields -1.
int lstrcmpA(LPCSTR a, LPCSTR b) {
    const int folded = lstrcmpiA(a, b);
    if (folded != 0) {
        return folded;
    }
    // Equal but for case: the first difference decides, a lower-case letter sorting first.
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b ? b : "");
    // Only pa needs an end test: the strings matched when folded, so they have the same length and
    // end together.
    for (; *pa; ++pa, ++pb) {
        if (*pa != *pb) {
            return CharLower1252(*pa) == *pa ? -1 : 1;
        }
    }
    return 0;
}

int lstrlenA(LPCSTR text) {
    return text ? int(std::strlen(text)) : 0;
}

// With a null on either side nothing is written and null is returned. Otherwise the destination
// must have room for the whole source and its terminator, as no length is checked.
LPSTR lstrcpyA(LPSTR destination, LPCSTR source) {
    if (!destination || !source) {
        return nullptr;
    }
    return std::strcpy(destination, source);
}

// maxLength counts the terminator, so copying "abcdef" with 4 leaves "abc". A null source gives an
// empty string, and a limit of zero or less leaves the destination untouched.
LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int maxLength) {
    if (!destination || maxLength <= 0) {
        return destination;
    }
    int i = 0;
    for (; source && i < maxLength - 1 && source[i]; ++i) {
        destination[i] = source[i];
    }
    destination[i] = '\0';
    return destination;
}

// ---- Paths
// --------------------------------------------------------------------------------------------------

static bool isPathSeparator(char c) {
    return c == '\\' || c == '/';
}

// Copies [begin, end) into out, cut to capacity - 1 characters.
static void copyPart(char* out, size_t capacity, const char* begin, const char* end) {
    // A null output means the caller does not want that part, which lets _splitpath pass its
    // pointers on without checking them.
    if (!out) {
        return;
    }
    size_t n = size_t(end - begin);
    // Capacity must be at least 1: with 0 the subtraction would wrap round and the cut would never
    // happen.
    if (n > capacity - 1) {
        n = capacity - 1;
    }
    std::memcpy(out, begin, n);
    out[n] = '\0';
}

// Splits without altering separators, so the parts put together again give the path, unless one
// was cut to its buffer size. "C:\dir.x\a.tar.gz" gives "C:", "\dir.x\", "a.tar" and ".gz".
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    if (!path) {
        path = "";
    }
    const char* p = path;
    // The first character is tested before the second is read, so an empty path is not read past
    // its terminator.
    if (p[0] != '\0' && p[1] == ':') {
        copyPart(drive, _MAX_DRIVE, p, p + 2);
        p += 2;
    } else {
        copyPart(drive, _MAX_DRIVE, p, p);
    }
    const char* lastSeparator = nullptr;
    const char* lastDot = nullptr;
    const char* q = p;
    for (; *q; ++q) {
        if (isPathSeparator(*q)) {
            lastSeparator = q;
            // A dot seen before a separator belongs to a directory name, so it is forgotten;
            // otherwise "dir.x\file" would be split inside the directory.
            lastDot = nullptr;
        } else if (*q == '.') {
            lastDot = q;
        }
    }
    const char* nameStart = lastSeparator ? lastSeparator + 1 : p;
    copyPart(dir, _MAX_DIR, p, nameStart);
    // Without a dot the extension starts at the end of the string and comes out empty. A name such
    // as ".profile" is all extension, with an empty fname.
    const char* extStart = lastDot ? lastDot : q;
    copyPart(fname, _MAX_FNAME, nameStart, extStart);
    copyPart(ext, _MAX_EXT, extStart, q);
}

// Joins the parts, adding the colon, the trailing separator and the extension's dot where they are
// missing. Only the first character of drive is used, so "C" and "C:" act alike. The path is
// assembled in a separate string and copied out last, so the output buffer may also be one of the
// inputs.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext) {
    if (!path) {
        return;
    }
    std::string out;
    if (drive && *drive) {
        out += drive[0];
        out += ':';
    }
    if (dir && *dir) {
        out += dir;
        if (!isPathSeparator(out.back())) {
            out += '\\';
        }
    }
    if (fname) {
        out += fname;
    }
    if (ext && *ext) {
        if (*ext != '.') {
            out += '.';
        }
        out += ext;
    }
    // The result is cut to _MAX_PATH - 1 characters without any signal to the caller.
    copyPart(path, _MAX_PATH, out.data(), out.data() + out.size());
}

// ---- Numbers
// ------------------------------------------------------------------------------------------------

static bool isCrtSpace(unsigned char c) {
    // Space plus the control characters from tab to carriage return, tested directly so that no
    // locale takes part.
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}
static bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

static const char* skipSpace(const char* p) {
    while (isCrtSpace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    return p;
}

// Skips blanks, takes one optional sign and reads digits up to the first other character; no
// digits gives 0. The sum is unsigned so that overflow wraps modulo 2^32 instead of being
// undefined: "4294967297" gives 1. Errno is not touched, unlike in crt_strtol.
LONG crt_atol(const char* text) {
    const char* p = skipSpace(text);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    uint32_t total = 0;
    for (; isDigit(static_cast<unsigned char>(*p)); ++p) {
        total = total * 10u + uint32_t(*p - '0');
    }
    if (negative) {
        total = 0u - total;
    }
    return LONG(total);
}

int crt_atoi(const char* text) {
    return crt_atol(text);
}

static int digitValue(unsigned char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    // 99 is above the largest base, 36, so any character that is neither digit nor letter ends the
    // digit loop in parseInteger whatever the base.
    return 99;
}

struct ParsedInteger {
    uint64_t magnitude = 0; // saturates at 2^32 once it overflows 32 bits
    bool negative = false;
    bool overflow = false;
    const char* end = nullptr;
};

// The common part of strtol and strtoul: everything but the range of the result.
static ParsedInteger parseInteger(const char* text, int base) {
    ParsedInteger out;
    // End stays at the very start, before blanks and sign, unless a digit is read. Callers can
    // thus detect that no number was found.
    out.end = text;
    if (base < 0 || base == 1 || base > 36) {
        errno = EINVAL;
        return out;
    }
    const char* p = skipSpace(text);
    out.negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    // The prefix counts only when a hex digit follows it. For "0xg" the number is therefore the
    // single "0", and end points at the "x".
    const bool hexPrefix =
        p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(static_cast<unsigned char>(p[2])) < 16;
    if ((base == 0 || base == 16) && hexPrefix) {
        base = 16;
        p += 2;
    } else if (base == 0) {
        // The leading 0 is not skipped but read as an octal digit, so a plain "0" still counts as
        // a number.
        base = p[0] == '0' ? 8 : 10;
    }
    const char* digits = p;
    for (int d; (d = digitValue(static_cast<unsigned char>(*p))) < base; ++p) {
        // After an overflow the value is no longer updated, which keeps the 64-bit sum from
        // wrapping, but the loop still consumes digits so that end lands behind the whole number.
        if (!out.overflow) {
            out.magnitude = out.magnitude * uint64_t(base) + uint64_t(d);
            if (out.magnitude > 0xFFFFFFFFull) {
                out.overflow = true;
            }
        }
    }
    if (p != digits) {
        out.end = p;
    }
    return out;
}

static void storeEnd(char** end, const char* p) {
    if (end) {
        *end = const_cast<char*>(p);
    }
}

LONG crt_strtol(const char* text, char** end, int base) {
    const ParsedInteger parsed = parseInteger(text, base);
    storeEnd(end, parsed.end);
    // The negative side reaches one further: "-2147483648" is in range, while "2147483648" sets
    // ERANGE and returns the maximum.
    const uint64_t limit = parsed.negative ? 0x80000000ull : 0x7FFFFFFFull;
    if (parsed.overflow || parsed.magnitude > limit) {
        errno = ERANGE;
        return parsed.negative ? std::numeric_limits<LONG>::min() : std::numeric_limits<LONG>::max();
    }
    return parsed.negative ? LONG(-int64_t(parsed.magnitude)) : LONG(parsed.magnitude);
}

// A minus sign is accepted and negates modulo 2^32, so "-1" gives 0xFFFFFFFF without an error.
// Only a magnitude above 32 bits sets ERANGE.
ULONG crt_strtoul(const char* text, char** end, int base) {
    const ParsedInteger parsed = parseInteger(text, base);
    storeEnd(end, parsed.end);
    if (parsed.overflow) {
        errno = ERANGE;
        return 0xFFFFFFFFu;
    }
    const ULONG value = ULONG(parsed.magnitude);
    return parsed.negative ? ULONG(0u - value) : value;
}

// Reads digits with an optional point and exponent. The point is removed and counted in the
// exponent: "12.5e3" becomes digits "125" with exponent -1 + 3, converted as "125e2". Words such
// as "inf" or "nan" hold no digits here and give 0.
double crt_strtod(const char* text, char** end) {
    // Set first, so that the early return for text without digits reports nothing consumed.
    storeEnd(end, text);
    const char* p = skipSpace(text);
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    // The number is rebuilt as "DIGITSeEXPONENT" so that the conversion knows no locale and no other forms.
    std::string digits;
    int64_t exponent = 0;
    bool anyDigit = false;
    for (; isDigit(static_cast<unsigned char>(*p)); ++p) {
        digits += *p;
        anyDigit = true;
    }
    if (*p == '.') {
        const char* afterPoint = p + 1;
        const char* q = afterPoint;
        for (; isDigit(static_cast<unsigned char>(*q)); ++q) {
            digits += *q;
            --exponent;
        }
        // A point needs a digit on at least one side: "5." and ".5" are numbers, a lone "." is
        // not.
        if (anyDigit || q != afterPoint) {
            anyDigit = true;
            p = q;
        }
    }
    if (!anyDigit) {
        return 0.0;
    }
    // The letter d is accepted as an exponent mark as well as e, in either case.
    if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
        const char* q = p + 1;
        const bool negativeExponent = *q == '-';
        if (*q == '-' || *q == '+') {
            ++q;
        }
        // Without a digit after the mark the exponent is not consumed: "1e+" is read as 1, with
        // end left at the "e".
        if (isDigit(static_cast<unsigned char>(*q))) {
            int64_t written = 0;
            for (; isDigit(static_cast<unsigned char>(*q)); ++q) {
                if (written < 1000000) { // far beyond any double; keeps the sum below from overflowing
                    written = written * 10 + (*q - '0');
                }
            }
            exponent += negativeExponent ? -written : written;
            p = q;
        }
    }
    storeEnd(end, p);
    if (exponent > 1000000) {
        exponent = 1000000;
    } else if (exponent < -1000000 - int64_t(digits.size())) {
        exponent = -1000000 - int64_t(digits.size());
    }
    const std::string number = digits + "e" + std::to_string(exponent);
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)ptr;
    // from_chars leaves value unset when the result is out of range, so the direction has to be
    // worked out here. The exponent plus the count of digits after leading zeros places the
    // decimal point: "1e400" gives 401 and becomes infinity, "1e-400" gives -399 and becomes zero.
    if (ec == std::errc::result_out_of_range) {
        errno = ERANGE;
        const size_t firstSignificant = digits.find_first_not_of('0');
        const int64_t magnitude = exponent + int64_t(digits.size() - firstSignificant);
        value = magnitude > 0 ? HUGE_VAL : 0.0;
    }
    return negative ? -value : value;
}

double crt_atof(const char* text) {
    return crt_strtod(text, nullptr);
}

// Writes the digits of value in the given radix, lower case above 9. A radix outside 2 to 36 gives
// an empty string. The caller's buffer must hold the result: up to 33 bytes in radix 2, terminator
// included.
static char* printUnsigned(uint32_t value, char* buffer, int radix, bool minus) {
    if (radix < 2 || radix > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    char reversed[33];
    int n = 0;
    // Digits come out lowest first, so they are collected and then copied backwards. The loop body
    // runs at least once, which gives "0" for zero.
    do {
        reversed[n++] = "0123456789abcdefghijklmnopqrstuvwxyz"[value % uint32_t(radix)];
        value /= uint32_t(radix);
    } while (value != 0);
    char* out = buffer;
    if (minus) {
        *out++ = '-';
    }
    while (n > 0) {
        *out++ = reversed[--n];
    }
    *out = '\0';
    return buffer;
}

char* _ltoa(LONG value, char* buffer, int radix) {
    // Only radix 10 shows a sign; other radixes print the 32-bit pattern, so -1 in radix 16 is
    // "ffffffff".
    const bool minus = radix == 10 && value < 0;
    // Negating as unsigned also works for the smallest LONG, whose magnitude does not fit a signed
    // value.
    const uint32_t magnitude = minus ? 0u - uint32_t(value) : uint32_t(value);
    return printUnsigned(magnitude, buffer, radix, minus);
}

char* _itoa(int value, char* buffer, int radix) {
    return _ltoa(LONG(value), buffer, radix);
}
char* _ultoa(ULONG value, char* buffer, int radix) {
    return printUnsigned(value, buffer, radix, false);
}

// A decimal value d1.d2d3... x 10^exponent; no digits means zero.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// The 17 significant digits of a finite, non-negative double.
static Decimal decimalOf(double magnitude) {
    Decimal d;
    if (magnitude == 0.0) {
        return d;
    }
    char text[40];
    // The layout is fixed: one digit, the point, 16 digits, the letter e at index 18, then the
    // signed exponent. The offsets below depend on it, so the precision and the offsets must
    // change together.
    std::snprintf(text, sizeof text, "%.16e", magnitude);
    d.digits += text[0];
    d.digits.append(text + 2, 16);
    d.exponent = std::atoi(text + 19);
    return d;
}

// Keeps count significant digits, rounding half up on the digits held; a count past them pads with zeros.
static Decimal roundedTo(Decimal d, int count) {
    if (d.digits.empty()) {
        return d;
    }
    // A count of zero means that the rounding position lies just before the first digit. For 0.006
    // with two decimals the leading 6 rounds up to a single "1" one place higher, printed as 0.01.
    // With a negative count the value is too small to matter and becomes zero.
    if (count <= 0) {
        if (count == 0 && d.digits[0] >= '5') {
            return Decimal{"1", d.exponent + 1};
        }
        return Decimal{};
    }
    if (size_t(count) >= d.digits.size()) {
        d.digits.resize(size_t(count), '0');
        return d;
    }
    const bool up = d.digits[size_t(count)] >= '5';
    d.digits.resize(size_t(count));
    if (up) {
        int i = count - 1;
        for (; i >= 0 && d.digits[size_t(i)] == '9'; --i) {
            d.digits[size_t(i)] = '0';
        }
        // The digits were all nines and are now zeros. 9.996 kept to three digits goes from "999"
        // to "000", then "100" with the exponent raised by one, which reads 10.0.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.digits.pop_back();
            ++d.exponent;
        } else {
            ++d.digits[size_t(i)];
        }
    }
    return d;
}

// Positions outside the stored digits read as '0'. This supplies the zeros after the point in
// small numbers and the padding behind the last digit.
static char digitAt(const Decimal& d, int index) {
    return (index >= 0 && size_t(index) < d.digits.size()) ? d.digits[size_t(index)] : '0';
}

// Lays out plain notation. Digit 0 has the weight 10^exponent, so decimal place i is digit
// exponent + i. For "1" with exponent -2, places 1 and 2 read indexes -1 and 0, giving "0.01". The
// digits must already be rounded, as nothing is rounded here.
static std::string fixedText(const Decimal& d, int decimals) {
    std::string out;
    const int exponent = d.digits.empty() ? 0 : d.exponent;
    if (exponent < 0 || d.digits.empty()) {
        out += '0';
    } else {
        for (int i = 0; i <= exponent; ++i) {
            out += digitAt(d, i);
        }
    }
    if (decimals > 0) {
        out += '.';
        for (int i = 1; i <= decimals; ++i) {
            out += d.digits.empty() ? '0' : digitAt(d, exponent + i);
        }
    }
    return out;
}

static std::string exponentText(const Decimal& d, int decimals, char letter) {
    std::string out;
    out += d.digits.empty() ? '0' : digitAt(d, 0);
    if (decimals > 0) {
        out += '.';
        for (int i = 1; i <= decimals; ++i) {
            out += d.digits.empty() ? '0' : digitAt(d, i);
        }
    }
    const int exponent = d.digits.empty() ? 0 : d.exponent;
    char tail[16];
    // The exponent has at least three digits, as in "1e+005".
    std::snprintf(tail, sizeof tail, "%c%c%03d", letter, exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + tail;
}

static void dropTrailingZeros(std::string& text) {
    // Without a point the zeros are part of the whole number, and trimming would turn "100" into
    // "1".
    if (text.find('.') == std::string::npos) {
        return;
    }
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
}

// Formats in the manner of the Microsoft runtime's printf, for the conversions e, f and g and
// their capitals except F; for a finite value any other letter gives an empty string. A negative
// precision means 6. Halves round away from zero on the 17 digits held, so 2.5 with no decimals
// gives "3".
std::string crt_FormatFloat(double value, char conversion, int precision) {
    if (std::isnan(value)) {
        return std::signbit(value) ? "-1.#IND" : "1.#QNAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-1.#INF" : "1.#INF";
    }
    if (precision < 0) {
        precision = 6;
    }
    precision = std::min(precision, 1000); // beyond any double's digits; keeps the digit counts in range
    // Taken from the sign bit and not from a comparison, so negative zero keeps its minus.
    const std::string sign = std::signbit(value) ? "-" : "";
    const Decimal exact = decimalOf(std::fabs(value));
    switch (conversion) {
    case 'e':
    case 'E':
        return sign + exponentText(roundedTo(exact, precision + 1), precision, conversion);
    case 'f':
        // The number of digits to keep depends on the size of the value: 123.456 has exponent 2,
        // so two decimals need 2 + 1 + 2 = 5 digits.
        return sign + fixedText(roundedTo(exact, exact.exponent + 1 + precision), precision);
    case 'g':
    case 'G': {
        const int significant = precision == 0 ? 1 : precision;
        const Decimal rounded = roundedTo(exact, significant);
        // The notation is chosen by the exponent after rounding. 999999.5 with six digits rounds
        // to 1.00000 with exponent 6, which is no longer below 6, so it prints as "1e+006".
        const int exponent = rounded.digits.empty() ? 0 : rounded.exponent;
        std::string text;
        if (exponent < -4 || exponent >= significant) {
            text = exponentText(rounded, significant - 1, conversion == 'g' ? 'e' : 'E');
            const size_t e = text.find(conversion == 'g' ? 'e' : 'E');
            // The mantissa is trimmed apart from the exponent, whose own final zeros, as in
            // "e+010", have to stay.
            std::string mantissa = text.substr(0, e);
            dropTrailingZeros(mantissa);
            text = mantissa + text.substr(e);
        } else {
            text = fixedText(rounded, significant - 1 - exponent);
            dropTrailingZeros(text);
        }
        return sign + text;
    }
    default:
        return std::string();
    }
}

// ---- Pseudo-random numbers
// ----------------------------------------------------------------------------------

static uint32_t g_randSeed = 1;

void crt_srand(unsigned int seed) {
    g_randSeed = seed;
}

// Steps a linear congruential generator modulo 2^32 and returns bits 16 to 30, a value from 0 to
// 32767. From seed 1 the state becomes 2745024 and the first result is 41. Changing either
// constant or the shift changes every sequence that callers obtain from a given seed.
int crt_rand() {
    g_randSeed = g_randSeed * 214013u + 2531011u;
    return int((g_randSeed >> 16) & 0x7FFFu);
}

// ---- Code page
// ------------------------------------------------------------------------------------------------

// Unicode of the bytes 0x80-0x9F; the five that Windows-1252 leaves undefined keep their own value.
static const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                         0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside 0x80 to 0x9F the page agrees with Unicode, so the byte is its own code point.
static char32_t unicodeOfCp1252(unsigned char c) {
    return (c >= 0x80 && c <= 0x9F) ? char32_t(kCp1252High[c - 0x80]) : char32_t(c);
}

std::string Utf8FromCp1252(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        const char32_t u = unicodeOfCp1252(c);
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// Decodes one UTF-8 sequence at text[i]; 0xFFFFFFFF when it is malformed.
static char32_t decodeUtf8(const std::string& text, size_t& i) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t u = 0;
    if (lead < 0x80) {
        ++i;
        // Lead bytes 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only begin
        // overlong forms, so they fall through to the malformed case.
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        u = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        u = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        u = lead & 0x07;
    } else {
        return 0xFFFFFFFFu;
    }
    // The sequence is cut off by the end of the text.
    if (i + size_t(extra) >= text.size()) {
        return 0xFFFFFFFFu;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[i + size_t(k)]);
        if ((c & 0xC0) != 0x80) {
            return 0xFFFFFFFFu;
        }
        u = (u << 6) | (c & 0x3F);
    }
    const char32_t smallest[4] = {0, 0x80, 0x800, 0x10000};
    // Rejects characters written with more bytes than they need, values above the Unicode range
    // and surrogates. Extra is at least 1 here, as single bytes have already returned.
    if (u < smallest[extra] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
        return 0xFFFFFFFFu;
    }
    i += size_t(extra) + 1;
    return u;
}

bool IsValidUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        if (decodeUtf8(text, i) == 0xFFFFFFFFu) {
            return false;
        }
    }
    return true;
}

// The code page 1252 byte of a character, or -1 when the code page lacks it.
static int cp1252ByteOf(char32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        return int(u);
    }
    for (int k = 0; k < 32; ++k) {
        if (kCp1252High[k] == u) {
            return 0x80 + k;
        }
    }
    return -1;
}

// All or nothing: one malformed sequence or one character outside the page returns false and
// leaves out unchanged. The text is collected in a local string, so out may be the same object as
// text.
bool Cp1252FromUtf8(const std::string& text, std::string& out) {
    std::string result;
    for (size_t i = 0; i < text.size();) {
        const char32_t u = decodeUtf8(text, i);
        const int byte = u == 0xFFFFFFFFu ? -1 : cp1252ByteOf(u);
        if (byte < 0) {
            return false;
        }
        result += char(byte);
    }
    out = std::move(result);
    return true;
}

// The lenient counterpart of Cp1252FromUtf8. A valid character that the page lacks is dropped
// whole, while a damaged sequence is retried from its next byte: E2 41 yields "A".
std::string Cp1252FromUtf8Dropping(const std::string& text) {
    std::string result;
    for (size_t i = 0; i < text.size();) {
        const char32_t u = decodeUtf8(text, i);
        if (u == 0xFFFFFFFFu) {
            ++i; // a malformed byte is skipped alone
            continue;
        }
        if (const int byte = cp1252ByteOf(u); byte >= 0) {
            result += char(byte);
        }
    }
    return result;
}

// Bytes 0x80 to 0xFF of the Central European, Cyrillic and Greek code pages.
static const char16_t kCp1250High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};
// Entries are found by position, byte less 0x80, so one added or removed would shift all that
// follow. The undefined byte 0x98 keeps its own value.
static const char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};
static const char16_t kCp1253High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x008A, 0x2039, 0x008C,
    0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x009A, 0x203A, 0x009C, 0x009D, 0x009E, 0x009F, 0x00A0, 0x0385, 0x0386, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x2015, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x0384, 0x00B5, 0x00B6, 0x00B7, 0x0388, 0x0389, 0x038A, 0x00BB, 0x038C, 0x00BD, 0x038E, 0x038F, 0x0390,
    0x0391, 0x0392, 0x0393, 0x0394, 0x0395, 0x0396, 0x0397, 0x0398, 0x0399, 0x039A, 0x039B, 0x039C, 0x039D,
    0x039E, 0x039F, 0x03A0, 0x03A1, 0x00D2, 0x03A3, 0x03A4, 0x03A5, 0x03A6, 0x03A7, 0x03A8, 0x03A9, 0x03AA,
    0x03AB, 0x03AC, 0x03AD, 0x03AE, 0x03AF, 0x03B0, 0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7,
    0x03B8, 0x03B9, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BE, 0x03BF, 0x03C0, 0x03C1, 0x03C2, 0x03C3, 0x03C4,
    0x03C5, 0x03C6, 0x03C7, 0x03C8, 0x03C9, 0x03CA, 0x03CB, 0x03CC, 0x03CD, 0x03CE, 0x00FF,
};

// Bytes below 0x80 are ASCII in each of these pages. A page without a table of its own is read as
// 1252.
char32_t UnicodeFromAnsiByte(UINT codePage, unsigned char c) {
    if (c < 0x80) {
        return c;
    }
    switch (codePage) {
    case 1250:
        return kCp1250High[c - 0x80];
    case 1251:
        return kCp1251High[c - 0x80];
    case 1253:
        return kCp1253High[c - 0x80];
    default:
        return unicodeOfCp1252(c);
    }
}

// Each byte becomes exactly one wide character, so input and output counts are equal. Success
// returns that count, which is at least 1; 0 means failure, with the reason in the last-error
// value. The flags argument is ignored.
int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR text, int length, WCHAR* wide, int capacity) {
    const bool known = codePage == CP_ACP || codePage == 1250 || codePage == 1251 || codePage == 1252 ||
                       codePage == 1253;
    if (!known || !text || length == 0 || length < -1 || capacity < 0 || (capacity > 0 && !wide)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A length of -1 means terminated text, and the terminator is converted and counted too: "ab"
    // gives 3. With an explicit length no terminator is added.
    const size_t count = length == -1 ? std::strlen(text) + 1 : size_t(length);
    if (count > size_t(std::numeric_limits<int>::max())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Zero capacity asks for the size needed, and wide may then be null.
    if (capacity == 0)
        return int(count);
    // Checked before the loop, so a buffer that is too small receives nothing at all.
    if (count > size_t(capacity)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const UINT page = codePage == CP_ACP ? 1252 : codePage;
    for (size_t i = 0; i < count; ++i)
        wide[i] = WCHAR(UnicodeFromAnsiByte(page, static_cast<unsigned char>(text[i])));
    return int(count);
}
