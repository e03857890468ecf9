// C-runtime and string helpers with the Windows results: MulDiv, case rules, paths, numbers, rand.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <string>

// ---- Arithmetic -------------------------------------------------------------------------------------------

// number * numerator / denominator with a 64-bit product, rounded half away from zero; -1 when the
// denominator is 0 or the result does not fit in 32 bits.
int MulDiv(int number, int numerator, int denominator);

// ---- Case
// ---------------------------------------------------------------------------------------------------

// The C runtime's conversions in its "C" locale: only A-Z and a-z change.
int crt_tolower(int c);
int crt_toupper(int c);
char* _strlwr(char* text);
char* _strupr(char* text);
// Compare after crt_tolower of each byte (as unsigned); the result is the difference of the first bytes
// that differ.
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);

// The window system's conversions in the Windows-1252 code page (accented letters change too).
BYTE CharUpper1252(BYTE c);
BYTE CharLower1252(BYTE c);
LPSTR CharUpperA(LPSTR text);
LPSTR CharLowerA(LPSTR text);
DWORD CharUpperBuffA(LPSTR text, DWORD length);
DWORD CharLowerBuffA(LPSTR text, DWORD length);

// lstrcmpiA folds Windows-1252 case; lstrcmpA orders letters regardless of case first and puts lower case
// before upper case only between otherwise equal texts. Both answer -1, 0 or 1; a null text counts as "".
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);
int lstrlenA(LPCSTR text);
LPSTR lstrcpyA(LPSTR destination, LPCSTR source);
// Copies at most maxLength - 1 characters and always terminates (nothing is written when maxLength is 0).
LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int maxLength);

// Text in the Windows-1252 code page to UTF-8 and back (bytes that the code page leaves undefined stand
// for U+0081 and its like, as Windows converts them). The way back fails on a character outside the code
// page or on bytes that are not UTF-8.
std::string Utf8FromCp1252(const std::string& text);
bool Cp1252FromUtf8(const std::string& text, std::string& out);
// The same for text from the outside (typed, pasted): characters the code page lacks and malformed bytes
// are left out.
std::string Cp1252FromUtf8Dropping(const std::string& text);
// The character that a byte of an ANSI code page (1250, 1251, 1252 or 1253; any other is read as 1252)
// stands for; bytes that the code page leaves undefined stand for themselves, as above.
char32_t UnicodeFromAnsiByte(UINT codePage, unsigned char c);
// ANSI text to UTF-16 in code page 1252 (CP_ACP is 1252 here), 1250, 1251 or 1253; each byte is one
// character. `length` -1 reads up to and with the terminator. Answers the characters written, or with
// `capacity` 0 the characters needed; 0 with ERROR_INSUFFICIENT_BUFFER when they do not fit, and with
// ERROR_INVALID_PARAMETER for another code page, a length of 0 or a null text.
#define CP_ACP 0u
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, WCHAR* wide, int capacity);
// Whether the bytes are well-formed UTF-8 (plain ASCII is).
bool IsValidUtf8(const std::string& text);

// ---- Paths
// --------------------------------------------------------------------------------------------------

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

// Splits "X:\dir\name.ext" into "X:", "\dir\", "name" and ".ext" (both separators count; the extension
// starts at the last dot after the last separator). Any output may be null; each part is cut to its
// buffer's _MAX_ size.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
// Joins the parts, adding the colon, a backslash after a directory that lacks a separator and the dot of
// an extension that lacks one. The result is cut to _MAX_PATH - 1 characters.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);

// ---- Numbers
// ------------------------------------------------------------------------------------------------

// Leading white space, an optional sign and decimal digits. As the old Windows runtime, the value wraps
// modulo 2^32 on overflow rather than saturating.
int crt_atoi(const char* text);
LONG crt_atol(const char* text);
// Standard forms over 32-bit LONG: base 0 takes a 0x prefix as hex and a leading 0 as octal; overflow
// saturates and sets errno to ERANGE; a bad base converts nothing.
LONG crt_strtol(const char* text, char** end, int base);
ULONG crt_strtoul(const char* text, char** end, int base);
// [white space][sign][digits][.digits][{e|E|d|D}[sign]digits], independent of the locale. Hex floats,
// "inf" and "nan" are not numbers here (they convert nothing). Overflow gives +-HUGE_VAL and underflow 0,
// both with errno ERANGE.
double crt_strtod(const char* text, char** end);
double crt_atof(const char* text);

// Digits in radix 2 to 36 (lower-case letters); _itoa and _ltoa print a minus sign only in radix 10 and
// treat the value as unsigned otherwise. A bad radix gives "". The buffer must hold 33 characters.
char* _itoa(int value, char* buffer, int radix);
char* _ltoa(LONG value, char* buffer, int radix);
char* _ultoa(ULONG value, char* buffer, int radix);

// A double as printf's %.*e, %.*f or %.*g (conversion 'e', 'E', 'f', 'g' or 'G') prints it in the old
// Windows runtime: the double's 17 significant digits rounded half up, exponents of at least three digits
// ("1e+020"), and "1.#INF", "-1.#INF", "1.#QNAN", "-1.#IND" for the special values.
std::string crt_FormatFloat(double value, char conversion, int precision = 6);

// ---- Pseudo-random numbers
// ----------------------------------------------------------------------------------

#define CRT_RAND_MAX 0x7FFF

// The runtime's linear congruential generator: one process-wide seed, 1 until crt_srand is called.
void crt_srand(unsigned int seed);
int crt_rand();
