/*
 * Writes style records as binary fields and builds RTF documents from paragraphs and runs.
 * RtfDocument goes over the runs twice: first to collect faces and colours for the header's
 * tables, then to write the text, which names them by index. IndexOf serves both passes, adding a
 * value in the first and finding it again in the second.
 */
#include "support/builder/TextWriters.h"

#include <algorithm>

namespace qrvbuild {

// A field whose mask bit is clear takes no bytes, so the mask is needed to read the record. The
// value bits are always written. A mask of 0x300 gives 16 bytes: both words, background and
// shadow.
FieldWriter StyleRecordFields(const StyleRecord& s) {
    FieldWriter f;
    f.U32(s.mask).U32(s.valueBits);
    if (s.mask & 0x20)
        f.String(s.face);
    if (s.mask & 0x40)
        f.I32(s.size);
    if (s.mask & 0x80)
        f.U32(s.colour);
    if (s.mask & 0x100)
        f.U32(s.background);
    if (s.mask & 0x200)
        f.U32(s.shadow);
    if (s.mask & 0x400) {
        f.I32(static_cast<int32_t>(s.tagIds.size()));
        for (uint32_t id : s.tagIds)
            f.U32(id);
    }
    if (s.mask & 0x800)
        f.I32(s.alignment);
    if (s.mask & 0x1000)
        f.I32(s.lineSpacing);
    // The first-line indent is stored before the left and right indents.
    if (s.mask & 0x8000)
        f.I32(s.firstIndent);
    if (s.mask & 0x2000)
        f.I32(s.leftIndent);
    if (s.mask & 0x4000)
        f.I32(s.rightIndent);
    if (s.mask & 0x20000) {
        // A count, then two 4-byte numbers a stop: two stops take 20 bytes.
        f.I32(static_cast<int32_t>(s.tabStops.size()));
        for (const auto& [kind, position] : s.tabStops)
            f.I32(kind).I32(position);
    }
    return f;
}

std::string RtfEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        // A newline starts a new paragraph in the RTF; the blank after the word ends it and is not
        // part of the text.
        if (c == '\n') {
            out += "\\par ";
            continue;
        }
        if (c == '\\' || c == '{' || c == '}')
            out += '\\';
        out += c;
    }
    return out;
}

namespace {

// Answers the value's index and appends it when it is new. Entries are never moved, so an index
// once given stays right.
template <class T> int32_t IndexOf(std::vector<T>& table, const T& value) {
    auto it = std::find(table.begin(), table.end(), value);
    if (it == table.end()) {
        table.push_back(value);
        return static_cast<int32_t>(table.size() - 1);
    }
    return static_cast<int32_t>(it - table.begin());
}

std::string Word(const char* name, int64_t value) {
    return std::string("\\") + name + std::to_string(value);
}

} // namespace

std::string RtfDocument(const std::vector<RtfParagraph>& paragraphs) {
    std::vector<std::string> faces;
    std::vector<uint32_t> colours;
    for (const RtfParagraph& p : paragraphs) {
        for (const RtfRun& r : p.runs) {
            // The header comes before the text, so all values must be known by now. The first
            // run's face becomes font 0, the one \deff0 names, and its colour becomes entry 0.
            IndexOf(faces, r.face);
            IndexOf(colours, r.colour);
            if (r.background)
                IndexOf(colours, *r.background);
            if (r.shadow)
                IndexOf(colours, *r.shadow);
        }
    }
    std::string out = "{\\rtf1\\ansi\\deff0\n{\\fonttbl";
    for (size_t i = 0; i < faces.size(); ++i)
        out += "{" + Word("f", static_cast<int64_t>(i)) + " " + faces[i] + ";}";
    out += "}\n{\\colortbl";
    // Red is the lowest byte: 0x6464FF gives red 255, green 100, blue 100.
    for (uint32_t c : colours)
        out += Word("red", c & 0xFF) + Word("green", (c >> 8) & 0xFF) + Word("blue", (c >> 16) & 0xFF) + ";";
    out += "}\n";
    static const char* const kAlign[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
    static const char* const kTab[] = {"", "\\tqr", "\\tqc", "\\tqdec"};
    for (size_t pi = 0; pi < paragraphs.size(); ++pi) {
        const RtfParagraph& p = paragraphs[pi];
        // Masking keeps the index within the four words, so an alignment of 5 counts as 1, \qr.
        std::string paragraph = "\\pard" + std::string(kAlign[p.alignment & 3]) + Word("sl", p.lineSpacing) +
                                Word("li", p.leftIndent) + Word("ri", p.rightIndent) +
                                Word("fi", p.firstIndent);
        for (const auto& [kind, position] : p.tabStops)
            paragraph += kTab[kind & 3] + Word("tx", position);
        if (p.bullet)
            paragraph += "\\bullet";
        paragraph += ' ';
        for (size_t ri = 0; ri < p.runs.size(); ++ri) {
            const RtfRun& r = p.runs[ri];
            // Resets the character format, so nothing carries over from the run before and each
            // run states its own in full.
            out += "\\plain";
            out += r.bold ? "\\b" : "";
            out += r.italic ? "\\i" : "";
            out += r.underline ? "\\ul" : "";
            // Colour 0 is what \plain already sets, so it is left out; background and shadow are
            // written even with index 0.
            if (const int32_t n = IndexOf(colours, r.colour); n != 0)
                out += Word("cf", n);
            if (r.background)
                out += Word("cb", IndexOf(colours, *r.background));
            if (r.shadow)
                out += Word("shad", IndexOf(colours, *r.shadow));
            // RTF sizes are in half points: size 12 gives \fs24, and a subscript or superscript
            // moves by a quarter of that, 6.
            out += Word("f", IndexOf(faces, r.face)) + Word("fs", r.size * 2);
            if (r.subscript)
                out += Word("dn", r.size * 2 / 4);
            if (r.superscript)
                out += Word("up", r.size * 2 / 4);
            // Through the signed cast 0xFFFFFFFF is written as -1.
            for (uint32_t id : r.tagIds)
                out += Word("id", static_cast<int32_t>(id)); // as the engine writes them
            out += ' ';
            // The paragraph's words follow the first run's character words, ahead of its text. A
            // paragraph without runs therefore writes none of its settings, just its break.
            if (ri == 0)
                out += paragraph;
            out += RtfEscaped(r.text);
        }
        // \par separates paragraphs, so the last one has none after it and no empty paragraph is
        // added.
        if (pi + 1 < paragraphs.size())
            out += "\\par ";
    }
    out += "}";
    return out;
}

} // namespace qrvbuild
