#include "platform/WinCrt.h"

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
    if (denominator == 0) {
        return -1;
    }
    const int64_t product = int64_t(number) * int64_t(numerator);
    const bool negative = (product < 0) != (denominator < 0);
    // |product| <= 2^62 and |denominator| <= 2^31, so neither the magnitudes nor the sum overflow.
    const uint64_t magnitude = product < 0 ? uint64_t(-product) : uint64_t(product);
    const uint64_t divisor = denominator < 0 ? uint64_t(-int64_t(denominator)) : uint64_t(denominator);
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
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}
int crt_toupper(int c) {
    return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
}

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

int _strnicmp(const char* a, const char* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const int ca = crt_tolower(static_cast<unsigned char>(a[i]));
        const int cb = crt_tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb || ca == 0) {
            return ca - cb;
        }
    }
    return 0;
}

int _stricmp(const char* a, const char* b) {
    return _strnicmp(a, b, SIZE_MAX);
}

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
    case 0xFF:
        return 0x9F; // y diaeresis
    default:
        return c;
    }
}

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

static int signOf(int v) {
    return (v > 0) - (v < 0);
}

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

int lstrcmpA(LPCSTR a, LPCSTR b) {
    const int folded = lstrcmpiA(a, b);
    if (folded != 0) {
        return folded;
    }
    // Equal but for case: the first difference decides, a lower-case letter sorting first.
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b ? b : "");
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

LPSTR lstrcpyA(LPSTR destination, LPCSTR source) {
    if (!destination || !source) {
        return nullptr;
    }
    return std::strcpy(destination, source);
}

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
    if (!out) {
        return;
    }
    size_t n = size_t(end - begin);
    if (n > capacity - 1) {
        n = capacity - 1;
    }
    std::memcpy(out, begin, n);
    out[n] = '\0';
}

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
    if (!path) {
        path = "";
    }
    const char* p = path;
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
            lastDot = nullptr;
        } else if (*q == '.') {
            lastDot = q;
        }
    }
    const char* nameStart = lastSeparator ? lastSeparator + 1 : p;
    copyPart(dir, _MAX_DIR, p, nameStart);
    const char* extStart = lastDot ? lastDot : q;
    copyPart(fname, _MAX_FNAME, nameStart, extStart);
    copyPart(ext, _MAX_EXT, extStart, q);
}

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
    copyPart(path, _MAX_PATH, out.data(), out.data() + out.size());
}

// ---- Numbers
// ------------------------------------------------------------------------------------------------

static bool isCrtSpace(unsigned char c) {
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
    const bool hexPrefix =
        p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(static_cast<unsigned char>(p[2])) < 16;
    if ((base == 0 || base == 16) && hexPrefix) {
        base = 16;
        p += 2;
    } else if (base == 0) {
        base = p[0] == '0' ? 8 : 10;
    }
    const char* digits = p;
    for (int d; (d = digitValue(static_cast<unsigned char>(*p))) < base; ++p) {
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
    const uint64_t limit = parsed.negative ? 0x80000000ull : 0x7FFFFFFFull;
    if (parsed.overflow || parsed.magnitude > limit) {
        errno = ERANGE;
        return parsed.negative ? std::numeric_limits<LONG>::min() : std::numeric_limits<LONG>::max();
    }
    return parsed.negative ? LONG(-int64_t(parsed.magnitude)) : LONG(parsed.magnitude);
}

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

double crt_strtod(const char* text, char** end) {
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
        if (anyDigit || q != afterPoint) {
            anyDigit = true;
            p = q;
        }
    }
    if (!anyDigit) {
        return 0.0;
    }
    if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
        const char* q = p + 1;
        const bool negativeExponent = *q == '-';
        if (*q == '-' || *q == '+') {
            ++q;
        }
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

static char* printUnsigned(uint32_t value, char* buffer, int radix, bool minus) {
    if (radix < 2 || radix > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    char reversed[33];
    int n = 0;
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
    const bool minus = radix == 10 && value < 0;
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

static char digitAt(const Decimal& d, int index) {
    return (index >= 0 && size_t(index) < d.digits.size()) ? d.digits[size_t(index)] : '0';
}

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
    std::snprintf(tail, sizeof tail, "%c%c%03d", letter, exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + tail;
}

static void dropTrailingZeros(std::string& text) {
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
    const std::string sign = std::signbit(value) ? "-" : "";
    const Decimal exact = decimalOf(std::fabs(value));
    switch (conversion) {
    case 'e':
    case 'E':
        return sign + exponentText(roundedTo(exact, precision + 1), precision, conversion);
    case 'f':
        return sign + fixedText(roundedTo(exact, exact.exponent + 1 + precision), precision);
    case 'g':
    case 'G': {
        const int significant = precision == 0 ? 1 : precision;
        const Decimal rounded = roundedTo(exact, significant);
        const int exponent = rounded.digits.empty() ? 0 : rounded.exponent;
        std::string text;
        if (exponent < -4 || exponent >= significant) {
            text = exponentText(rounded, significant - 1, conversion == 'g' ? 'e' : 'E');
            const size_t e = text.find(conversion == 'g' ? 'e' : 'E');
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

bool Cp1252FromUtf8(const std::string& text, std::string& out) {
    std::string result;
    for (size_t i = 0; i < text.size();) {
        const char32_t u = decodeUtf8(text, i);
        if (u == 0xFFFFFFFFu) {
            return false;
        }
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            result += char(u);
            continue;
        }
        int found = -1;
        for (int k = 0; k < 32; ++k) {
            if (kCp1252High[k] == u) {
                found = k;
                break;
            }
        }
        if (found < 0) {
            return false;
        }
        result += char(0x80 + found);
    }
    out = std::move(result);
    return true;
}
