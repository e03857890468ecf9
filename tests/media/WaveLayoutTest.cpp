// RIFF/WAVE headers as the resource wave source walks them within the first block of the resource.
#include "media/QRVWaveChunks.h"

#include "support/builder/FieldWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qrvbuild::FieldWriter;

// Builds small RIFF/WAVE images in memory and checks what ParseWaveLayout makes of them: whether
// they open, where the sample data lies and what format is kept. The helpers write the format
// chunk, the data chunk and the outer header, and take the declared sizes separately from the
// bytes written, so a case can state a size that does not match. The parser gets the first block,
// its length and the size of the whole resource, which may be larger than the block. In a plain
// file the data starts at 12 + 24 + 8 = 44.
FieldWriter PcmFormat(uint32_t size = 16, uint16_t tag = 1, uint16_t extra = 0) {
    FieldWriter f;
    f.Bytes("fmt ").U32(size).U16(tag).U16(1).U32(22050).U32(44100).U16(2).U16(16);
    // cbSize exists only from 18 bytes on; size is therefore 16 or at least 18. Bytes after it are
    // filled with 0xEE, up to the declared size.
    if (size >= 18)
        f.U16(extra);
    for (uint32_t i = 18; i < size; ++i)
        f.U8(0xEE);
    return f;
}

std::vector<uint8_t> Riff(uint32_t riffSize, const FieldWriter& chunks, const char* form = "WAVE") {
    FieldWriter f;
    f.Bytes("RIFF").U32(riffSize).Bytes(form).Append(chunks);
    return f.Data();
}

// size goes into the header and bytesPresent is what follows, so a chunk can claim more than the
// block holds. No pad byte is added.
FieldWriter Data(uint32_t size, uint32_t bytesPresent) {
    FieldWriter f;
    f.Bytes("data").U32(size);
    for (uint32_t i = 0; i < bytesPresent; ++i)
        f.U8(static_cast<uint8_t>(i));
    return f;
}

// The defaults at the end suit a header that does not open; offset and length are compared only
// for those that do.
struct Case {
    std::string what;
    std::vector<uint8_t> bytes;
    uint32_t resourceSize; // 0: the bytes' own size
    bool opens;
    uint32_t dataOffset = 0;
    uint32_t dataLength = 0;
    bool formatWithoutData = false;
};

TEST(WaveLayoutTest, HeadersToLayouts) {
    FieldWriter oddChunkFirst;
    // The three-byte chunk takes 8 + 3 + 1 = 12 bytes with its pad, which moves the data from 44
    // to 56. Without skipping the pad the parser would look for the next chunk one byte early.
    oddChunkFirst.Bytes("LIST").U32(3).U8(1).U8(2).U8(3).U8(0).Append(PcmFormat()).Append(Data(8, 8));
    FieldWriter oddChunkBetween = PcmFormat();
    // Here the chunk takes 8 + 1 + 1 = 10 bytes, so the data starts at 54.
    oddChunkBetween.Bytes("fact").U32(1).U8(9).U8(0).Append(Data(8, 8));
    const std::vector<Case> cases = {
        {"plain PCM", Riff(44, PcmFormat().Append(Data(8, 8))), 0, true, 44, 8},
        {"odd chunk before fmt skipped with its pad byte", Riff(56, oddChunkFirst), 0, true, 56, 8},
        {"odd chunk before data skipped with its pad byte", Riff(54, oddChunkBetween), 0, true, 54, 8},
        {"not RIFF",
         [] {
             auto b = Riff(44, PcmFormat().Append(Data(8, 8)));
             b[0] = 'X';
             return b;
         }(),
         0, false},
        {"not WAVE", Riff(44, PcmFormat().Append(Data(8, 8)), "AVI "), 0, false},
        {"RIFF size past the resource", Riff(1000, PcmFormat().Append(Data(8, 8))), 0, false},
        {"no fmt chunk", Riff(16, Data(8, 8)), 0, false},
        {"fmt without data", Riff(36, PcmFormat().Bytes("LIST").U32(0)), 0, false, 0, 0, true},
        {"fmt chunk that ends with the block", Riff(28, PcmFormat()), 0, false},
        {"data larger than the RIFF size", Riff(44, PcmFormat().Append(Data(100, 8))), 0, false, 0, 0, true},
        {"data past the resource is cut to what it holds", Riff(200, PcmFormat().Append(Data(150, 8))), 260,
         true, 44, 150},
        {"truncated header", std::vector<uint8_t>{'R', 'I', 'F', 'F', 4, 0}, 0, false},
        {"chunk size that wraps", Riff(60, FieldWriter().Bytes("JUNK").U32(0xFFFFFFFF).Append(PcmFormat())),
         0, false},
    };
    for (const Case& c : cases) {
        // A fresh layout per case, so no flag or offset carries over from the one before.
        QRVWaveLayout layout;
        // In the 260-byte case the block holds just 8 data bytes, yet all 150 declared bytes
        // count, because 44 + 150 = 194 lies inside the resource.
        const uint32_t resourceSize = c.resourceSize ? c.resourceSize : static_cast<uint32_t>(c.bytes.size());
        EXPECT_EQ(
            ParseWaveLayout(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), resourceSize, layout),
            c.opens)
            << c.what;
        // Checked for headers that fail too, since the flag tells a usable format without usable
        // data from other failures.
        EXPECT_EQ(layout.formatWithoutData, c.formatWithoutData) << c.what;
        if (c.opens) {
            EXPECT_EQ(layout.dataOffset, c.dataOffset) << c.what;
            EXPECT_EQ(layout.dataLength, c.dataLength) << c.what;
        }
    }
}

TEST(WaveLayoutTest, TheFormatIsAtLeastEighteenBytesWithItsExtraCountCutToTheChunk) {
    QRVWaveLayout layout;
    // A 16-byte PCM fmt chunk becomes an 18-byte format with cbSize 0.
    std::vector<uint8_t> bytes = Riff(44, PcmFormat(16).Append(Data(8, 8)));
    // The resource is stated as 100 bytes, which leaves room for the RIFF sizes used in this test.
    ASSERT_TRUE(ParseWaveLayout(bytes.data(), static_cast<uint32_t>(bytes.size()), 100, layout));
    // Asserted before bytes 16 and 17, the little-endian cbSize, are read by index.
    ASSERT_EQ(layout.format.size(), 18u);
    EXPECT_EQ(layout.format[16], 0);
    EXPECT_EQ(layout.format[17], 0);
    // PCM with a stray cbSize gets 0.
    bytes = Riff(48, PcmFormat(20, 1, 7).Append(Data(4, 4)));
    ASSERT_TRUE(ParseWaveLayout(bytes.data(), static_cast<uint32_t>(bytes.size()), 100, layout));
    EXPECT_EQ(layout.format[16], 0);
    // A compressed format claiming 40 extra bytes in a 22-byte chunk keeps 4.
    bytes = Riff(50, PcmFormat(22, 2, 40).Append(Data(4, 4)));
    ASSERT_TRUE(ParseWaveLayout(bytes.data(), static_cast<uint32_t>(bytes.size()), 100, layout));
    ASSERT_EQ(layout.format.size(), 22u);
    // 22 - 18 = 4 bytes are really there, whatever the header claims.
    EXPECT_EQ(layout.format[16], 4);
}

TEST(WaveLayoutTest, ADataChunkBeyondTheFirstBlockIsNotFound) {
    FieldWriter chunks = PcmFormat();
    // Pushes the data chunk header to 12 + 24 + 8 + 600 = 644, beyond a first block of 512 bytes.
    chunks.Bytes("JUNK").U32(600);
    for (int i = 0; i < 600; ++i)
        chunks.U8(0);
    chunks.Append(Data(8, 8));
    // The RIFF size counts the four-byte form name and the chunks, but not the eight bytes before
    // them.
    const std::vector<uint8_t> bytes = Riff(static_cast<uint32_t>(chunks.Data().size() + 4), chunks);
    QRVWaveLayout layout;
    // Both calls state the same resource size, so the block length alone decides whether the data
    // chunk is found.
    EXPECT_FALSE(ParseWaveLayout(bytes.data(), 512, static_cast<uint32_t>(bytes.size()), layout));
    EXPECT_TRUE(ParseWaveLayout(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                static_cast<uint32_t>(bytes.size()), layout));
}

} // namespace
