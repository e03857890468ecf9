// Writers of small picture files for the importer tests, the fuzz seeds and the demo publication: PCX with
// run-length scan lines, PNG through zlib's compressor with chosen filters, interlacing and chunk splits,
// BMP with any header fields, and items of the internal chunked format.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ---- PCX
struct PcxPicture {
    int width = 0, height = 0;
    int bitsPerPlane = 8, planes = 1;
    int version = 5;
    int bytesPerLine = 0; // 0: the even byte count that holds a plane's row
    // Per row, the planes one after the other, each bytesPerLine bytes.
    std::vector<std::vector<uint8_t>> lines;
    uint8_t headerPalette[48] = {};
    std::vector<uint8_t> endPalette; // 768 bytes of red, green, blue after the data (8-bit pictures)
};
int PcxBytesPerLine(const PcxPicture& picture);
std::vector<uint8_t> WritePcx(const PcxPicture& picture);

// ---- PNG
struct PngPicture {
    uint32_t width = 0, height = 0;
    int depth = 8, colourType = 2;
    bool interlaced = false;
    // Rows of packed samples as the file holds them (before filtering), top row first.
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> palette; // red, green, blue triples
    int filter = 0;               // 0 to 4 for every row, 5 for the rows' cycle through all five
    bool rowsFiltered = false;    // the rows already start with their filter type and are stored as they are
    int level = 6;
    uint32_t idatSize = 0; // image data split into chunks of this size (0: one chunk)
};
// The bytes that the rows of one pass hold (the file's row geometry).
uint32_t PngRowBytes(const PngPicture& picture, uint32_t width);
// Packs row samples (one value each) into the file's row bytes, most significant first.
std::vector<uint8_t> PackPngSamples(const std::vector<uint32_t>& samples, int bitsPerSample);
std::vector<uint8_t> WritePng(const PngPicture& picture);
// One chunk with its length and checksum.
std::vector<uint8_t> PngChunk(const char* type, const std::vector<uint8_t>& data);
const std::vector<uint8_t>& PngSignature();
// The zlib stream that the writer's image data chunks hold.
std::vector<uint8_t> PngImageData(const PngPicture& picture);

// ---- TGA
struct TgaPicture {
    int type = 2;
    int width = 0, height = 0;
    int depth = 24;
    uint8_t descriptor = 0; // bit 5: the first stored row is the top row
    std::string id;
    int mapType = 0, mapFirst = 0, mapCount = 0, mapEntryBits = 0;
    std::vector<uint8_t> map;    // the colour map's bytes as stored
    std::vector<uint8_t> pixels; // every pixel value in storage order, depth / 8 bytes each
    // Run-length types: the packets as stored when set; else the writer packs pixels into run packets of
    // equal neighbours (carrying across rows) and raw packets.
    std::vector<uint8_t> packets;
};
std::vector<uint8_t> WriteTga(const TgaPicture& picture);

// ---- BMP
struct BmpPicture {
    int32_t width = 0, height = 0;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    uint32_t sizeImage = 0;
    uint32_t coloursUsed = 0;
    std::vector<uint8_t> colours; // blue, green, red, 0 quads (or triples for the 12-byte header)
    std::vector<uint32_t> masks;  // bit fields
    std::vector<uint8_t> pixels;  // exactly as stored
};
std::vector<uint8_t> WriteBmp(const BmpPicture& picture);
// A 24-bit picture whose pixel (x, y), counted from the top row, is colour(x, y) given as 0xRRGGBB.
BmpPicture Bmp24(int width, int height, const std::function<uint32_t(int, int)>& colour);

// ---- The internal chunked format
struct InternalRect {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    bool runCoded = false;
    std::vector<uint8_t> data;
    std::string tag; // another tag than "BMP " or "BMPC" when set
};
struct InternalFrame {
    std::vector<InternalRect> rects;
    uint32_t frameTime = 0xFFFFFFFF;
    uint32_t headerLength = 8; // of the FHDR chunk
};
struct InternalPicture {
    int32_t width = 0, height = 0;
    uint16_t bits = 8;
    uint32_t coloursUsed = 0;
    std::vector<uint8_t> colours; // quads
    uint32_t frameTime = 0;
    std::vector<InternalFrame> frames;
    uint32_t headerChunkLength = 0; // 0: 48 + the colour table
    uint32_t indexLengthExtra = 0;  // added to the index's stated length, not to its bytes
    bool offsetFlag = false;        // bit 31 set in every offset
};
std::vector<uint8_t> WriteInternalPicture(const InternalPicture& picture);

// Writes bytes to a file; false when it cannot.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
