// Pictures of small canvases as rows of characters, for the metafile player tests.
#pragma once

#include "platform/gdi/GdiTestUtil.h"

#include <string>
#include <vector>

inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kRed = RGB(255, 0, 0);
inline constexpr COLORREF kGreen = RGB(0, 255, 0);
inline constexpr COLORREF kBlue = RGB(0, 0, 255);

using Rows = std::vector<std::string>;

// '.' white, '#' black, 'o' red, 'g' green, 'b' blue, '?' anything else.
inline Rows Picture(const KDibDC& canvas) {
    Rows rows;
    for (int y = 0; y < canvas.height; ++y) {
        std::string s;
        for (int x = 0; x < canvas.width; ++x) {
            const COLORREF c = GetPixel(canvas.dc, x, y);
            s += c == kWhite   ? '.'
                 : c == kBlack ? '#'
                 : c == kRed   ? 'o'
                 : c == kGreen ? 'g'
                 : c == kBlue  ? 'b'
                               : '?';
        }
        rows.push_back(s);
    }
    return rows;
}
