/*
 * Builds FLI and FLC files in memory from the inside out: data bytes are wrapped into a sub-chunk,
 * sub-chunks into a frame, and frames into a file behind its header. Sizes are taken from the
 * finished inner bytes, so a piece must be complete before it is wrapped. WriteFlc runs the whole
 * path for a list of pictures, packing their rows with PutByteRunRow.
 */
#include "support/video/FlicWriter.h"

namespace qrvtest {

namespace {

void PutDword(FlicBytes& out, uint32_t value) {
    PutWord(out, uint16_t(value));
    PutWord(out, uint16_t(value >> 16));
}

} // namespace

void PutWord(FlicBytes& out, uint16_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void PutBytes(FlicBytes& out, std::initializer_list<int> bytes) {
    for (int b : bytes) {
        out.push_back(uint8_t(b));
    }
}

FlicBytes FlicChunk(uint16_t type, const FlicBytes& data) {
    FlicBytes out;
    // The size counts its own 6-byte header: the 772 palette bytes of WriteFlc give 778.
    PutDword(out, uint32_t(6 + data.size()));
    PutWord(out, type);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

FlicBytes FlicFrame(const std::vector<FlicBytes>& chunks) {
    FlicBytes body;
    for (const FlicBytes& c : chunks) {
        body.insert(body.end(), c.begin(), c.end());
    }
    FlicBytes out;
    PutDword(out, uint32_t(16 + body.size()));
    PutWord(out, 0xF1FA);
    PutWord(out, uint16_t(chunks.size()));
    // Eight zero bytes complete the 16-byte header that the size above already counts.
    out.resize(out.size() + 8, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

FlicBytes FlicFile(const FlicHeader& h, const std::vector<FlicBytes>& frames, bool ring) {
    FlicBytes out;
    size_t total = 128;
    for (const FlicBytes& f : frames) {
        total += f.size();
    }
    PutDword(out, uint32_t(total));
    PutWord(out, h.magic ? h.magic : (h.flc ? 0xAF12 : 0xAF11));
    const int32_t count = h.frames >= 0 ? h.frames : int32_t(frames.size()) - (ring ? 1 : 0);
    PutWord(out, uint16_t(count));
    PutWord(out, h.width);
    PutWord(out, h.height);
    PutWord(out, h.depth);
    PutWord(out, h.flags);
    PutDword(out, h.speed);
    // The fields so far take 20 bytes; zeros up to 80 put the two frame offsets at their fixed
    // places, 80 and 84.
    out.resize(80, 0);
    PutDword(out, h.flc ? 128 : 0);
    PutDword(out, h.flc ? uint32_t(128 + (frames.empty() ? 0 : frames[0].size())) : 0);
    out.resize(128, 0);
    for (const FlicBytes& f : frames) {
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

namespace {

// One row as byte runs: repeats of up to 127 (positive count), other bytes in literals of up to 127.
void PutByteRunRow(FlicBytes& out, const uint8_t* row, int width) {
    out.push_back(0); // the packet count, which readers take from the width
    for (int x = 0; x < width;) {
        int same = 1;
        while (x + same < width && same < 127 && row[x + same] == row[x]) {
            ++same;
        }
        // A shorter repeat saves nothing as a pair and stays in a literal. The row 5 5 5 5 1 2 2
        // becomes 0, 4, 5, 0xFD, 1, 2, 2.
        if (same >= 3) {
            out.push_back(uint8_t(same));
            out.push_back(row[x]);
            x += same;
            continue;
        }
        int literal = 0;
        while (x + literal < width && literal < 127) {
            const int at = x + literal;
            // This can't hold at the first byte, where the run test has just failed, so a literal
            // has at least one byte and x advances.
            if (at + 2 < width && row[at] == row[at + 1] && row[at] == row[at + 2]) {
                break;
            }
            ++literal;
        }
        out.push_back(uint8_t(-literal));
        out.insert(out.end(), row + x, row + x + literal);
        x += literal;
    }
}

} // namespace

FlicBytes WriteFlc(uint16_t width, uint16_t height, uint32_t speedMs, const std::vector<uint8_t>& paletteRgb,
                   const std::vector<std::vector<uint8_t>>& pictures) {
    FlicBytes palette;
    PutWord(palette, 1);
    // Skip 0 entries, then a count of 0, which stands for 256 colours.
    PutBytes(palette, {0, 0});
    palette.insert(palette.end(), paletteRgb.begin(), paletteRgb.end());
    palette.resize(4 + 768, 0);
    std::vector<FlicBytes> frames;
    // One pass more than there are pictures: the index wraps to 0 for the ring frame. The modulo
    // needs at least one picture.
    for (size_t i = 0; i <= pictures.size(); ++i) {
        const std::vector<uint8_t>& picture = pictures[i % pictures.size()];
        FlicBytes run;
        for (int y = 0; y < height; ++y) {
            PutByteRunRow(run, &picture[size_t(y) * width], width);
        }
        frames.push_back(FlicFrame({FlicChunk(4, palette), FlicChunk(15, run)}));
    }
    FlicHeader header;
    header.width = width;
    header.height = height;
    header.speed = speedMs;
    return FlicFile(header, frames, true);
}

} // namespace qrvtest
