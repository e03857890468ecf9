// Writers for styled text as publications store it: the text-style record and the RTF dialect of the
// rich-text engine (its tables, its character and paragraph words, its own shad, id and bullet words).
#pragma once

#include "support/builder/FieldWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qrvbuild {

// A text-style record: the mask says which of the optional fields follow the value bits.
struct StyleRecord {
    uint32_t mask = 0;
    uint32_t valueBits = 0;
    std::string face;
    int32_t size = 0;
    uint32_t colour = 0, background = 0, shadow = 0;
    std::vector<uint32_t> tagIds;
    int32_t alignment = 0, lineSpacing = 0, firstIndent = 0, leftIndent = 0, rightIndent = 0;
    std::vector<std::pair<int32_t, int32_t>> tabStops; // kind, position
};
FieldWriter StyleRecordFields(const StyleRecord& style);

// One run of an RTF text; sizes in points, colours 0x00bbggrr.
struct RtfRun {
    RtfRun(std::string runText = {}, std::string runFace = "Times New Roman", int32_t runSize = 12,
           bool isBold = false, bool isItalic = false)
        : text(std::move(runText)), face(std::move(runFace)), size(runSize), bold(isBold), italic(isItalic) {}
    std::string text; // a line end ends the paragraph
    std::string face;
    int32_t size;
    bool bold, italic, underline = false, subscript = false, superscript = false;
    uint32_t colour = 0;
    std::optional<uint32_t> background, shadow;
    std::vector<uint32_t> tagIds;
};

// Paragraph attributes in twips (line spacing as the "sl" word takes it), written before a paragraph's
// first run.
struct RtfParagraph {
    int32_t alignment = 0;
    int32_t lineSpacing = 288;
    int32_t leftIndent = 0, rightIndent = 0, firstIndent = 0;
    std::vector<std::pair<int32_t, int32_t>> tabStops; // kind (0 left, 1 right, 2 centre, 3 decimal), twips
    bool bullet = false;
    std::vector<RtfRun> runs;
};

// The whole text as RTF; each paragraph but the last ends with a line end.
std::string RtfDocument(const std::vector<RtfParagraph>& paragraphs);
// Text with the dialect's escapes: backslashes and braces escaped, line ends as "\par".
std::string RtfEscaped(const std::string& text);

} // namespace qrvbuild
