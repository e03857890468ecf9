/*
 * Assembles PCX, PNG, BMP, TGA and QRVI picture files in memory from structs that describe their
 * fields. Many header fields are taken as given, without a check against the pixel data, so a
 * caller can also make inconsistent files. Numbers go out low byte first through Put16 and Put32,
 * except in PNG, which uses PutBig32. Lengths and offsets known only later are first written as
 * zero and then patched by Set32, so the order of appending matters.
 */
#include "support/pictures/PictureWriters.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
// The low half goes first: 0x12345678 comes out as 78 56 34 12.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}
// Four bytes are read without looking for a terminator, so the tag must hold at least that many.
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(tag[i]));
}
// Overwrites bytes already present and does not grow the vector, so at + 4 must lie within it.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}

// Grey (0) and palette (3) pictures both reach the default, with one sample a pixel.
int PngChannels(int colourType) {
    switch (colourType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

// Picks the neighbour nearest to a + b - c, preferring a, then b, on a tie; the decoder repeats
// this choice, so the order is fixed. With a = 10, b = 20, c = 12 the estimate is 18, the
// distances are 8, 2 and 6, and b wins.
uint8_t PaethOf(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Filters one row against the row above (null for the first row of a pass).
std::vector<uint8_t> FilterRow(const std::vector<uint8_t>& row, const std::vector<uint8_t>* prior, int filter,
                               int bpp) {
    std::vector<uint8_t> out{uint8_t(filter)};
    for (size_t i = 0; i < row.size(); ++i) {
        // a is the same byte one pixel to the left, b the one above, c the one above a. Neighbours
        // outside the picture count as 0. All are unfiltered values, as the decoder will have
        // restored them by then.
        const int a = i >= size_t(bpp) ? row[i - bpp] : 0;
        const int b = prior ? (*prior)[i] : 0;
        const int c = prior && i >= size_t(bpp) ? (*prior)[i - bpp] : 0;
        int predictor = 0;
        switch (filter) {
        case 1:
            predictor = a;
            break;
        case 2:
            predictor = b;
            break;
        case 3:
            predictor = (a + b) / 2;
            break;
        case 4:
            predictor = PaethOf(a, b, c);
            break;
        // Filter 0, like an unknown number, subtracts nothing, yet the number itself still leads
        // the row.
        default:
            break;
        }
        // The difference wraps modulo 256: 5 less a predictor of 10 is stored as 251.
        out.push_back(uint8_t(row[i] - predictor));
    }
    return out;
}

// The samples of pixel x of a full row, as bits (for sub-byte depths) or bytes.
struct RowPixels {
    // Only a reference, so the row must outlive this object.
    const std::vector<uint8_t>& row;
    int bitsPerPixel;

    uint32_t Bits(uint32_t x) const {
        const uint64_t bit = uint64_t(x) * bitsPerPixel;
        // The leftmost pixel sits in the highest bits. Pixel 5 at 2 bits starts at bit 10, which
        // is byte 1 shifted right by 8 - 2 - 2 = 4. This holds only for pixels that do not cross a
        // byte, so for 1, 2, 4 or 8 bits.
        return (row[bit >> 3] >> (8 - bitsPerPixel - (bit & 7))) & ((1u << bitsPerPixel) - 1);
    }
};

} // namespace

int PcxBytesPerLine(const PcxPicture& picture) {
    if (picture.bytesPerLine)
        return picture.bytesPerLine;
    // Rounds up to whole bytes, then to an even count: 17 pixels of 1 bit need 3 bytes and get 4.
    // A stated bytesPerLine wins over this, and the lines themselves are not padded to either
    // value.
    const int bytes = (picture.width * picture.bitsPerPlane + 7) / 8;
    return bytes + (bytes & 1);
}

std::vector<uint8_t> WritePcx(const PcxPicture& picture) {
    std::vector<uint8_t> out(128, 0);
    out[0] = 10;
    out[1] = uint8_t(picture.version);
    out[2] = 1;
    out[3] = uint8_t(picture.bitsPerPlane);
    const auto set16 = [&](int at, int v) {
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    };
    // The header holds the last column and row, not the size; the first ones stay 0.
    set16(8, picture.width - 1);
    set16(10, picture.height - 1);
    std::memcpy(out.data() + 16, picture.headerPalette, 48);
    out[65] = uint8_t(picture.planes);
    set16(66, PcxBytesPerLine(picture));
    for (const auto& line : picture.lines) {
        // Runs start afresh with each line, so none reaches across a line end.
        for (size_t i = 0; i < line.size();) {
            size_t run = 1;
            while (i + run < line.size() && line[i + run] == line[i] && run < 63)
                ++run;
            // A count byte has its top two bits set, which limits a run to 63. A single byte of
            // 192 or more would read as a count, so it gets one too: 200 becomes 193, 200.
            if (run > 1 || line[i] >= 192)
                out.push_back(uint8_t(192 + run));
            out.push_back(line[i]);
            i += run;
        }
    }
    if (!picture.endPalette.empty()) {
        // The byte 12 announces the palette that follows the image data.
        out.push_back(12);
        out.insert(out.end(), picture.endPalette.begin(), picture.endPalette.end());
    }
    return out;
}

uint32_t PngRowBytes(const PngPicture& picture, uint32_t width) {
    // The product is taken in 64 bits so that a huge width does not overflow before the division.
    return uint32_t((uint64_t(width) * picture.depth * PngChannels(picture.colourType) + 7) / 8);
}

std::vector<uint8_t> PackPngSamples(const std::vector<uint32_t>& samples, int bitsPerSample) {
    std::vector<uint8_t> out;
    if (bitsPerSample >= 8) {
        for (uint32_t s : samples) {
            if (bitsPerSample == 16)
                out.push_back(uint8_t(s >> 8));
            out.push_back(uint8_t(s));
        }
        return out;
    }
    // Samples fill each byte from the top, and the unused low bits stay 0: the 2-bit samples 1, 2,
    // 3 give 0x6C. A sample must fit its width, or its excess bits would spill into the sample
    // before it.
    out.assign((samples.size() * bitsPerSample + 7) / 8, 0);
    for (size_t i = 0; i < samples.size(); ++i) {
        const size_t bit = i * bitsPerSample;
        out[bit >> 3] = uint8_t(out[bit >> 3] | (samples[i] << (8 - bitsPerSample - (bit & 7))));
    }
    return out;
}

const std::vector<uint8_t>& PngSignature() {
    static const std::vector<uint8_t> signature{137, 80, 78, 71, 13, 10, 26, 10};
    return signature;
}

std::vector<uint8_t> PngChunk(const char* type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    // The length counts the data alone, while the checksum covers type and data.
    PutBig32(out, uint32_t(data.size()));
    PutTag(out, type);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    // zlib's crc32 answers its start value for a null pointer, which an empty vector may hand
    // over; the checksum of the type would then be lost for chunks such as IEND.
    if (!data.empty())
        crc = crc32(crc, data.data(), uInt(data.size()));
    PutBig32(out, uint32_t(crc));
    return out;
}

std::vector<uint8_t> PngImageData(const PngPicture& picture) {
    // First column and row, and the steps between them, of the seven interlace passes.
    static const int x0[7] = {0, 4, 0, 2, 0, 1, 0}, dx[7] = {8, 8, 4, 4, 2, 2, 1};
    static const int y0[7] = {0, 0, 4, 0, 2, 0, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
    const int bitsPerPixel = picture.depth * PngChannels(picture.colourType);
    // Filters work on bytes, so pixels smaller than a byte count as one byte.
    const int bpp = (bitsPerPixel + 7) / 8;
    std::vector<uint8_t> raw;
    int rowNumber = 0;
    const auto addPass = [&](const std::vector<std::vector<uint8_t>>& rows) {
        // Each pass is filtered as a picture of its own, so its first row has no row above.
        // rowNumber runs on across passes, which lets filter 5 cycle through 0 to 4 over the whole
        // picture.
        const std::vector<uint8_t>* prior = nullptr;
        for (const auto& row : rows) {
            const int filter = picture.filter == 5 ? rowNumber % 5 : picture.filter;
            const std::vector<uint8_t> filtered = FilterRow(row, prior, filter, bpp);
            raw.insert(raw.end(), filtered.begin(), filtered.end());
            // Points at the unfiltered row in the caller's vector, not at the filtered copy, which
            // ends with this turn of the loop.
            prior = &row;
            ++rowNumber;
        }
    };
    if (picture.rowsFiltered) {
        // These rows are copied untouched, so they must bring their filter bytes and, when
        // interlaced, already be in pass order.
        for (const auto& row : picture.rows)
            raw.insert(raw.end(), row.begin(), row.end());
    } else if (!picture.interlaced) {
        addPass(picture.rows);
    } else {
        for (int pass = 0; pass < 7; ++pass) {
            std::vector<std::vector<uint8_t>> rows;
            for (uint32_t y = y0[pass]; y < picture.height; y += dy[pass]) {
                const RowPixels source{picture.rows[y], bitsPerPixel};
                std::vector<uint32_t> samples;
                for (uint32_t x = x0[pass]; x < picture.width; x += dx[pass]) {
                    // Small pixels are regrouped as bit values and larger ones byte by byte, which
                    // is why the packing below uses 8 bits for the latter.
                    if (bitsPerPixel < 8) {
                        samples.push_back(source.Bits(x));
                    } else {
                        for (int b = 0; b < bitsPerPixel / 8; ++b)
                            samples.push_back(picture.rows[y][x * (bitsPerPixel / 8) + b]);
                    }
                }
                // A narrow picture has no columns in some passes, and such a pass contributes not
                // even filter bytes: at width 1 the second pass would start at column 4.
                if (samples.empty())
                    continue;
                rows.push_back(PackPngSamples(samples, bitsPerPixel < 8 ? bitsPerPixel : 8));
            }
            addPass(rows);
        }
    }
    // compressBound gives the largest possible size; compress2 replaces it with the real one, to
    // which the buffer is then cut.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> stream(size);
    compress2(stream.data(), &size, raw.data(), uLong(raw.size()), picture.level);
    stream.resize(size);
    return stream;
}

std::vector<uint8_t> WritePng(const PngPicture& picture) {
    std::vector<uint8_t> out = PngSignature();
    std::vector<uint8_t> header;
    PutBig32(header, picture.width);
    PutBig32(header, picture.height);
    header.push_back(uint8_t(picture.depth));
    header.push_back(uint8_t(picture.colourType));
    header.push_back(0);
    header.push_back(0);
    header.push_back(picture.interlaced ? 1 : 0);
    const auto append = [&](const std::vector<uint8_t>& chunk) {
        out.insert(out.end(), chunk.begin(), chunk.end());
    };
    append(PngChunk("IHDR", header));
    if (!picture.palette.empty())
        append(PngChunk("PLTE", picture.palette));
    const std::vector<uint8_t> stream = PngImageData(picture);
    // A size of 0 means one IDAT chunk. Otherwise the stream is cut regardless of its content: 10
    // bytes in pieces of 4 give 4, 4 and 2.
    const size_t piece = picture.idatSize ? picture.idatSize : stream.size();
    for (size_t at = 0; at < stream.size(); at += piece)
        append(PngChunk("IDAT", std::vector<uint8_t>(stream.begin() + at,
                                                     stream.begin() + std::min(stream.size(), at + piece))));
    append(PngChunk("IEND", {}));
    return out;
}

BmpPicture Bmp24(int width, int height, const std::function<uint32_t(int, int)>& colour) {
    BmpPicture b;
    b.width = width;
    b.height = height;
    b.bits = 24;
    // Rows are padded to a multiple of 4 bytes: 2 pixels take 6 bytes and get 8.
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    b.pixels.assign(stride * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows are stored bottom first, so y = 0 lands in the last one. The colour is
            // 0x00rrggbb, and its low byte, blue, goes first.
            uint8_t* p = b.pixels.data() + stride * size_t(height - 1 - y) + size_t(x) * 3;
            const uint32_t c = colour(x, y);
            p[0] = uint8_t(c);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c >> 16);
        }
    return b;
}

std::vector<uint8_t> WriteBmp(const BmpPicture& picture) {
    std::vector<uint8_t> out{'B', 'M'};
    Put32(out, 0); // file size, filled in below
    Put32(out, 0);
    Put32(out, 0); // pixel offset, filled in below
    Put32(out, picture.headerSize);
    // The 12-byte header has 16-bit sizes and no compression fields. Any other size must be at
    // least 40, since the remainder is computed as headerSize - 40 without a sign.
    if (picture.headerSize == 12) {
        Put16(out, uint32_t(picture.width));
        Put16(out, uint32_t(picture.height));
        Put16(out, 1);
        Put16(out, picture.bits);
    } else {
        Put32(out, uint32_t(picture.width));
        Put32(out, uint32_t(picture.height));
        Put16(out, 1);
        Put16(out, picture.bits);
        Put32(out, picture.compression);
        Put32(out, picture.sizeImage);
        Put32(out, 2835);
        Put32(out, 2835);
        Put32(out, picture.coloursUsed);
        Put32(out, 0);
        std::vector<uint8_t> rest(picture.headerSize - 40, 0);
        // Headers above 40 bytes hold the masks inside themselves, from byte 40 on, so they must
        // fit in the remainder; with a 40-byte header they follow it instead.
        for (size_t i = 0; i < picture.masks.size() && picture.headerSize > 40; ++i)
            Set32(rest, 4 * i, picture.masks[i]);
        out.insert(out.end(), rest.begin(), rest.end());
        if (picture.headerSize == 40)
            for (uint32_t mask : picture.masks)
                Put32(out, mask);
    }
    out.insert(out.end(), picture.colours.begin(), picture.colours.end());
    // Taken once headers, masks and colours are in place, so it is where the pixels begin.
    Set32(out, 10, uint32_t(out.size()));
    out.insert(out.end(), picture.pixels.begin(), picture.pixels.end());
    Set32(out, 2, uint32_t(out.size()));
    return out;
}

std::vector<uint8_t> WriteInternalPicture(const InternalPicture& picture) {
    std::vector<uint8_t> out;
    PutTag(out, "QRVI");
    Put32(out, 0);
    PutTag(out, "HDR ");
    // The 48 bytes are the frame count, the frame time and the 40-byte bitmap header. A stated
    // length wins, and the resize below cuts or zero-fills the chunk to match it.
    const uint32_t headerLength =
        picture.headerChunkLength ? picture.headerChunkLength : uint32_t(48 + picture.colours.size());
    Put32(out, headerLength);
    const size_t headerData = out.size();
    Put32(out, uint32_t(picture.frames.size()));
    Put32(out, picture.frameTime);
    Put32(out, 40);
    Put32(out, uint32_t(picture.width));
    Put32(out, uint32_t(picture.height));
    Put16(out, 1);
    Put16(out, picture.bits);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, picture.coloursUsed);
    Put32(out, 0);
    out.insert(out.end(), picture.colours.begin(), picture.colours.end());
    out.resize(headerData + headerLength, 0);

    // Frames are built before the index is written, because the index needs their sizes.
    std::vector<std::vector<uint8_t>> frames;
    for (const InternalFrame& frame : picture.frames) {
        std::vector<uint8_t> f;
        PutTag(f, "FRAM");
        Put32(f, 0);
        PutTag(f, "FHDR");
        Put32(f, frame.headerLength);
        Put32(f, uint32_t(frame.rects.size()));
        Put32(f, frame.frameTime);
        for (const InternalRect& rect : frame.rects) {
            // An explicit tag replaces the one chosen by runCoded. Neither changes the data, which
            // must already be coded to suit.
            PutTag(f, !rect.tag.empty() ? rect.tag.c_str() : rect.runCoded ? "BMPC" : "BMP ");
            Put32(f, uint32_t(8 + rect.data.size()));
            Put16(f, uint16_t(rect.left));
            Put16(f, uint16_t(rect.top));
            Put16(f, uint16_t(rect.right));
            Put16(f, uint16_t(rect.bottom));
            f.insert(f.end(), rect.data.begin(), rect.data.end());
        }
        // The length leaves out the tag and the length field itself, 8 bytes together.
        Set32(f, 4, uint32_t(f.size() - 8));
        frames.push_back(f);
    }
    PutTag(out, "INDX");
    // The index has one entry more than there are frames, the last marking the end: frames of 100
    // and 60 bytes give 0, 100, 160, counted from the first frame. indexLengthExtra alters only
    // the stated length and adds no bytes.
    Put32(out, uint32_t(4 * (frames.size() + 1) + picture.indexLengthExtra));
    uint32_t offset = 0;
    const uint32_t flag = picture.offsetFlag ? 0x80000000u : 0;
    for (const auto& f : frames) {
        Put32(out, offset | flag);
        offset += uint32_t(f.size());
    }
    Put32(out, offset | flag);
    for (const auto& f : frames)
        out.insert(out.end(), f.begin(), f.end());
    Set32(out, 4, uint32_t(out.size() - 8));
    return out;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; its result counts
    // because buffered bytes may fail only then.
    return std::fclose(file) == 0 && ok;
}

std::vector<uint8_t> WriteTga(const TgaPicture& picture) {
    std::vector<uint8_t> out(18, 0);
    const auto set16 = [&](int at, int v) {
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    };
    // The length has a single byte, so an id may have at most 255 characters.
    out[0] = uint8_t(picture.id.size());
    out[1] = uint8_t(picture.mapType);
    out[2] = uint8_t(picture.type);
    set16(3, picture.mapFirst);
    set16(5, picture.mapCount);
    out[7] = uint8_t(picture.mapEntryBits);
    set16(12, picture.width);
    set16(14, picture.height);
    out[16] = uint8_t(picture.depth);
    out[17] = picture.descriptor;
    for (char c : picture.id)
        out.push_back(uint8_t(c));
    out.insert(out.end(), picture.map.begin(), picture.map.end());
    // Types below 9 are stored without run coding. For the others, ready-made packets take
    // precedence over coding the pixels here.
    if (picture.type < 9) {
        out.insert(out.end(), picture.pixels.begin(), picture.pixels.end());
        return out;
    }
    if (!picture.packets.empty()) {
        out.insert(out.end(), picture.packets.begin(), picture.packets.end());
        return out;
    }
    // A 15-bit pixel fills two bytes, which 15 / 8 would miss.
    const size_t bytes = size_t(picture.depth == 15 ? 16 : picture.depth) / 8;
    const size_t count = picture.pixels.size() / bytes;
    const auto same = [&](size_t a, size_t b) {
        return std::memcmp(picture.pixels.data() + a * bytes, picture.pixels.data() + b * bytes, bytes) == 0;
    };
    for (size_t i = 0; i < count;) {
        size_t run = 1;
        // Runs are compared by whole pixels and may pass a row end. The packet byte holds the
        // count less one, so 128 is the limit and 5 equal pixels give 0x84.
        while (i + run < count && run < 128 && same(i, i + run))
            ++run;
        if (run > 1) {
            out.push_back(uint8_t(0x80 | (run - 1)));
            out.insert(out.end(), picture.pixels.begin() + i * bytes,
                       picture.pixels.begin() + (i + 1) * bytes);
            i += run;
            continue;
        }
        size_t literal = 1;
        // The literal packet stops before a pixel that equals its successor, leaving that pair to
        // a run: A B C C becomes 0x01 A B, then 0x81 C.
        while (i + literal < count && literal < 128 &&
               !(i + literal + 1 < count && same(i + literal, i + literal + 1)))
            ++literal;
        out.push_back(uint8_t(literal - 1));
        out.insert(out.end(), picture.pixels.begin() + i * bytes,
                   picture.pixels.begin() + (i + literal) * bytes);
        i += literal;
    }
    return out;
}
