// The Windows base types, handles and small structures that the player's code is written against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Integer types keep their Windows widths: LONG and DWORD are 32-bit even where C++ long is 64-bit.
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using INT = int32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = char16_t;
using BOOL = int32_t;
using BOOLEAN = uint8_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using DWORDLONG = uint64_t;
using FLOAT = float;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;
using COLORREF = uint32_t;
using HRESULT = int32_t;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPSTR = char*;
using LPCSTR = const char*;
using PSTR = char*;
using PCSTR = const char*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPLONG = LONG*;
using LPINT = INT*;
using LPWORD = WORD*;
using LPBOOL = BOOL*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef MAX_PATH
#define MAX_PATH 260
#endif
#define CALLBACK
#define WINAPI
#define APIENTRY

// A handle is a 32-bit identifier into one of the platform's tables, never a pointer; an identifier is
// never reused while a stale copy may still be used, and a call on a dead handle fails harmlessly.
// Each kind is its own type; NULL and 0 convert to the null handle, other integers only explicitly.
template <class Tag> struct KHandle {
    uint32_t id = 0;
    constexpr KHandle() = default;
    constexpr KHandle(std::nullptr_t) {}
    constexpr explicit KHandle(uint32_t value) : id(value) {}
    template <class Int>
        requires(std::is_integral_v<Int> && !std::is_same_v<Int, uint32_t>)
    constexpr explicit KHandle(Int value) : id(static_cast<uint32_t>(value)) {}
    constexpr explicit operator bool() const { return id != 0; }
    constexpr bool operator!() const { return id == 0; }
    // Handles travel through WPARAM and LPARAM in messages.
    constexpr explicit operator uintptr_t() const { return id; }
    constexpr explicit operator intptr_t() const { return id; }
    friend constexpr bool operator==(KHandle a, KHandle b) { return a.id == b.id; }
    friend constexpr bool operator<(KHandle a, KHandle b) { return a.id < b.id; }
};

// Every GDI object handle converts to HGDIOBJ implicitly and back explicitly, as SelectObject needs.
struct KGdiTag {};
using HGDIOBJ = KHandle<KGdiTag>;
template <class Tag> struct KGdiHandle : HGDIOBJ {
    constexpr KGdiHandle() = default;
    constexpr KGdiHandle(std::nullptr_t) {}
    constexpr explicit KGdiHandle(uint32_t value) : HGDIOBJ(value) {}
    constexpr explicit KGdiHandle(HGDIOBJ object) : HGDIOBJ(object) {}
    friend constexpr bool operator==(KGdiHandle a, KGdiHandle b) { return a.id == b.id; }
};

#define QRV_DECLARE_HANDLE(name)                                                                           \
    struct name##__Tag {};                                                                                 \
    using name = KHandle<name##__Tag>
#define QRV_DECLARE_GDI_HANDLE(name)                                                                       \
    struct name##__Tag {};                                                                                 \
    using name = KGdiHandle<name##__Tag>

QRV_DECLARE_HANDLE(HWND);
QRV_DECLARE_HANDLE(HINSTANCE);
QRV_DECLARE_HANDLE(HMENU);
QRV_DECLARE_HANDLE(HICON);
QRV_DECLARE_HANDLE(HCURSOR);
QRV_DECLARE_HANDLE(HDC);
QRV_DECLARE_HANDLE(HGLOBAL);
QRV_DECLARE_HANDLE(HANDLE);
QRV_DECLARE_HANDLE(HMMIO);
QRV_DECLARE_HANDLE(HWAVEOUT);
QRV_DECLARE_HANDLE(HMIXER);
QRV_DECLARE_HANDLE(HACCEL);
QRV_DECLARE_HANDLE(HKEY);
QRV_DECLARE_HANDLE(HMETAFILE);
QRV_DECLARE_HANDLE(HENHMETAFILE);
QRV_DECLARE_GDI_HANDLE(HBITMAP);
QRV_DECLARE_GDI_HANDLE(HBRUSH);
QRV_DECLARE_GDI_HANDLE(HPEN);
QRV_DECLARE_GDI_HANDLE(HFONT);
QRV_DECLARE_GDI_HANDLE(HPALETTE);
QRV_DECLARE_GDI_HANDLE(HRGN);
using HMODULE = HINSTANCE;
using HLOCAL = HGLOBAL;
using HFILE = int32_t;

#define INVALID_HANDLE_VALUE (HANDLE(0xFFFFFFFFu))

struct POINT {
    LONG x = 0;
    LONG y = 0;
};
struct POINTS {
    SHORT x = 0;
    SHORT y = 0;
};
struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;
using LPSIZE = SIZE*;

struct MSG {
    HWND hwnd;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};
using LPMSG = MSG*;

inline constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
inline constexpr BYTE LOBYTE(uintptr_t v) { return static_cast<BYTE>(v & 0xFF); }
inline constexpr BYTE HIBYTE(uintptr_t v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
inline constexpr DWORD MAKELONG(WORD lo, WORD hi) { return DWORD(lo) | (DWORD(hi) << 16); }
inline constexpr WORD MAKEWORD(BYTE lo, BYTE hi) { return WORD(lo | (WORD(hi) << 8)); }
inline constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }
inline constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return static_cast<WPARAM>(MAKELONG(lo, hi)); }
// Signed coordinates packed into an LPARAM, as mouse messages carry them.
inline constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lp))); }
inline constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(lp))); }

inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }
inline constexpr COLORREF PALETTEINDEX(WORD i) { return 0x01000000u | i; }
inline constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) { return 0x02000000u | RGB(r, g, b); }
inline constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
inline constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
inline constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

#define ZeroMemory(p, n) std::memset((p), 0, (n))
#define CopyMemory(d, s, n) std::memcpy((d), (s), (n))
#define FillMemory(d, n, v) std::memset((d), (v), (n))
#define MoveMemory(d, s, n) std::memmove((d), (s), (n))
