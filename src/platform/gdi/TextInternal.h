// The text engine's side of a DC: the realised form of its selected font and where each character goes.
#pragma once

#include "platform/fonts/FontInstance.h"
#include "platform/gdi/GdiInternal.h"

#include <memory>
#include <vector>

// The selected font realised at the DC's device size; null when no face can be opened.
std::shared_ptr<KFontInstance> SelectedFontInstance(const KDcState& s);

// A string laid out along its baseline in device pixels: character advances with the character extra
// and the justification extra, or the caller's own spacing.
struct KTextLayout {
    std::shared_ptr<KFontInstance> font;
    std::vector<int32_t> edges; // the right edge of each character from the start
    int32_t width = 0;
    int breakError = 0; // the justification remainder after the text
};

// False when the DC has no usable font. dx, when given, holds each character's advance in logical units.
bool LayoutText(const KDcState& s, const char* text, int count, const INT* dx, KTextLayout& out);

// Device sizes seen in logical units, and back.
int LogicalWidthOf(const KDcState& s, int deviceWidth);
int LogicalHeightOf(const KDcState& s, int deviceHeight);
int DeviceHeightOf(const KDcState& s, int logicalHeight);
