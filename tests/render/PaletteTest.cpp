/*
 * Checks a palette of up to 256 colours and the converter that dithers 24-bit bitmaps down to it.
 * Palettes come from an array, from the built-in default or from a record served by an in-memory
 * file, and are then asked for nearest indices, for the inverse table and for their GDI forms. The
 * dither tests get the converter from a palette of black and one grey, fill small bitmaps by hand
 * and compare the indices written. Colours or areas are chosen so that the expected result can be
 * worked out on paper.
 */
#include "qrvfile/QRVFile.h"
#include "qrvfile/QRVFileException.h"
#include "render/QRVDIB.h"
#include "render/QRVDitherConverter.h"
#include "render/QRVPalette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

RGBQUAD Rgb(uint8_t r, uint8_t g, uint8_t b) {
    // RGBQUAD stores blue first, so the arguments are turned round here.
    return RGBQUAD{b, g, r, 0};
}

// The data of one record, read front to back.
class KRecordFile : public QRVFile {
public:
    explicit KRecordFile(std::vector<uint8_t> data) : m_Data(std::move(data)) {}
    bool Open(bool, bool) override { return true; }
    void Close() override {}
    void Write(const void*, uint32_t) override {}
    void ReadExact(void* buffer, uint32_t n) override {
        // Either all n bytes are delivered or nothing is copied and the position stays. m_At never
        // passes the end, so the unsigned difference cannot wrap.
        if (m_Data.size() - m_At < n)
            throw QRVFileIncompleteReadException();
        std::memcpy(buffer, m_Data.data() + m_At, n);
        m_At += n;
    }
    void ReadSome(void* buffer, uint32_t n, uint32_t& got) override {
        // The count is cut to what is left before ReadExact is called, so a short rest is reported
        // through got and not by an exception.
        got = uint32_t(std::min<size_t>(n, m_Data.size() - m_At));
        ReadExact(buffer, got);
    }
    void OpenFolder(const void*, uint32_t, bool, bool, bool) override {}
    void CloseFolder() override {}
    bool GetFirstEntryKey(void*, uint32_t) override { return false; }
    bool GetNextEntryKey(void*, uint32_t) override { return false; }
    bool HasRawKeys() override { return true; }
    uint32_t GetVersion() override { return 0; }
    void GetDataSize(uint32_t& size) override { size = uint32_t(m_Data.size()); }
    bool SeekData(int32_t, int32_t) override { return false; }

private:
    std::vector<uint8_t> m_Data;
    size_t m_At = 0;
};

std::vector<uint8_t> PaletteRecord(uint32_t count, size_t entries) {
    // The record is a 32-bit count followed by 4 bytes for each entry. The count is a separate
    // argument, so a record can announce a number other than the one it holds. Red is the entry's
    // third byte and wraps at 256.
    std::vector<uint8_t> data(4 + 4 * entries);
    std::memcpy(data.data(), &count, 4);
    for (size_t i = 0; i < entries; ++i)
        data[4 + 4 * i + 2] = uint8_t(i); // red = index
    return data;
}

// A 24-bit DIB (top-down unless bottomUp) whose pixels the tests set by hand.
struct KDib24 {
    std::vector<uint8_t> block;
    BITMAPINFOHEADER* header;
    uint8_t* bits;
    KDib24(int w, int h, bool bottomUp = false, int bitCount = 24) {
        const uint32_t stride = QRVDIB::Stride(w, bitCount);
        // Room for 256 colours is reserved at every depth, so the converter can write its colour
        // table behind the header without reaching the pixels. header and bits point into block,
        // so block must not be resized afterwards.
        block.assign(sizeof(BITMAPINFOHEADER) + 256 * 4 + stride * h, 0);
        header = reinterpret_cast<BITMAPINFOHEADER*>(block.data());
        header->biSize = 40;
        header->biWidth = w;
        header->biHeight = bottomUp ? h : -h;
        header->biPlanes = 1;
        header->biBitCount = WORD(bitCount);
        bits = block.data() + sizeof(BITMAPINFOHEADER) + 256 * 4;
    }
    // y counts picture lines from the top, and RowAddress deals with the storage direction. The
    // column step is 3 bytes at 24 bits and 1 byte at 8 bits.
    uint8_t* Pixel(int x, int y) { return QRVDIB::RowAddress(*header, bits, y) + x * header->biBitCount / 8; }
    void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = Pixel(x, y);
        p[0] = b, p[1] = g, p[2] = r;
    }
};

} // namespace

TEST(PaletteTest, NearestIndexPrefersTheLastOfEquallyNearEntries) {
    const RGBQUAD entries[] = {Rgb(0, 0, 0), Rgb(2, 0, 0), Rgb(200, 0, 0)};
    QRVPalette palette(entries, 3);
    // Red 1 is one step from entry 0 and one from entry 1, and the later entry wins. An
    // implementation that replaces its best match only when strictly nearer would return 0.
    EXPECT_EQ(palette.NearestIndex(RGB(1, 0, 0)), 1);
    EXPECT_EQ(palette.NearestIndex(RGB(150, 9, 9)), 2);
    EXPECT_EQ(palette.NearestIndex(0x01000007u), 7); // an index names itself, even past the count
}

TEST(PaletteTest, DefaultPaletteAndItsInverseTable) {
    QRVPalette palette;
    EXPECT_FALSE(palette.IsValid());
    palette.LoadDefault();
    ASSERT_TRUE(palette.IsValid());
    ASSERT_EQ(palette.GetCount(), 256);
    const RGBQUAD* e = palette.GetEntries();
    EXPECT_EQ(e[9].rgbRed, 0xa4);
    EXPECT_EQ(e[9].rgbGreen, 0xc8);
    EXPECT_EQ(e[9].rgbBlue, 0xf0);
    EXPECT_EQ(e[255].rgbRed + e[255].rgbGreen + e[255].rgbBlue, 3 * 255);

    EXPECT_EQ(palette.LookupIndex(RGB(255, 255, 255)), 255);
    // The table is looked up by the top five bits of each channel: 250 and 255 both give 31, so
    // this grey shares the cell of white.
    EXPECT_EQ(palette.LookupIndex(RGB(250, 250, 250)), 255);
    // The palette-index bit is just a colour here: (7, 0, 0) falls in black's cell.
    EXPECT_EQ(palette.LookupIndex(0x01000007u), 0);

    const uint8_t* table = palette.GetInverseTable();
    for (int cell : {0, 1, 31, 32, 1023, 1024, 12345, 20000, 32766}) {
        // A cell number packs five bits per channel, red lowest: 12345 is 25 + 1 * 32 + 12 * 1024,
        // which stands for the colour (200, 8, 96). The table holds the entry nearest to that
        // lowest colour of the cell, and OR-ing 7 into each channel gives the cell's highest
        // colour, which must find the same entry.
        const COLORREF c = RGB((cell & 31) << 3, ((cell >> 5) & 31) << 3, ((cell >> 10) & 31) << 3);
        EXPECT_EQ(table[cell], palette.NearestIndex(c)) << cell;
        EXPECT_EQ(palette.LookupIndex(c | 0x070707), table[cell]) << cell;
    }
}

TEST(PaletteTest, GdiFormsFollowTheEntries) {
    const RGBQUAD entries[] = {Rgb(10, 20, 30), Rgb(40, 50, 60)};
    QRVPalette palette(entries, 2);
    const LOGPALETTE* log = palette.GetLogPalette();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->palVersion, 0x300);
    EXPECT_EQ(log->palNumEntries, 2);
    // PALETTEENTRY starts with red and RGBQUAD with blue, so this catches a copy that takes the
    // bytes over unchanged.
    EXPECT_EQ(log->palPalEntry[1].peRed, 40);
    EXPECT_EQ(log->palPalEntry[1].peBlue, 60);
    HPALETTE handle = palette.GetHandle();
    ASSERT_TRUE(handle);
    // The second call must return the same handle, not create another GDI palette.
    EXPECT_EQ(palette.GetHandle(), handle);
    PALETTEENTRY read[2];
    ASSERT_EQ(GetPaletteEntries(handle, 0, 2, read), 2u);
    EXPECT_EQ(read[0].peGreen, 20);
}

TEST(PaletteTest, InvalidAndEmptyPalettes) {
    // 300 colours are more than an 8-bit index can name. Such a palette is invalid as a whole and
    // not cut, unlike one read from a record.
    std::vector<RGBQUAD> many(300);
    QRVPalette tooMany(many.data(), 300);
    EXPECT_FALSE(tooMany.IsValid());
    EXPECT_EQ(tooMany.GetEntries(), nullptr);
    EXPECT_EQ(tooMany.GetInverseTable(), nullptr);
    EXPECT_EQ(tooMany.GetDitherConverter(), nullptr);
    EXPECT_FALSE(tooMany.GetHandle());

    // Zero colours are valid. The search finds nothing and says -1, while the table lookup answers
    // 0.
    QRVPalette none(nullptr, 0);
    ASSERT_TRUE(none.IsValid());
    EXPECT_EQ(none.NearestIndex(RGB(1, 2, 3)), -1);
    EXPECT_EQ(none.LookupIndex(RGB(1, 2, 3)), 0);
    // The table stays 256 entries long, all zero, so any index can be looked up.
    EXPECT_EQ(none.GetEntries()[255].rgbRed, 0);
}

TEST(PaletteTest, ReadCutsTheCountTo256AndToleratesAShortRecord) {
    KRecordFile big(PaletteRecord(300, 300));
    QRVPalette palette;
    palette.Read(big);
    ASSERT_TRUE(palette.IsValid());
    EXPECT_EQ(palette.GetCount(), 256);
    EXPECT_EQ(palette.GetEntries()[255].rgbRed, 255);

    // Any non-empty exact read of this record throws, even that of the count; Read must absorb it
    // and leave a valid palette without colours.
    KRecordFile empty({});
    QRVPalette nothing;
    nothing.Read(empty);
    EXPECT_TRUE(nothing.IsValid());
    EXPECT_EQ(nothing.GetCount(), 0);
}

class DitherTest : public ::testing::Test {
protected:
    // The order of the members matters: the palette is built from entries, and the converter is
    // obtained from the palette, so each must be declared after the one it needs.
    const RGBQUAD entries[2] = {Rgb(0, 0, 0), Rgb(100, 100, 100)};
    QRVPalette palette{entries, 2};
    QRVDitherConverter& converter = *palette.GetDitherConverter();
};

TEST_F(DitherTest, ColourOnAnEntryGivesThatIndexAndHalfwayAlternates) {
    KDib24 source(6, 2);
    KDib24 target(6, 2, false, 8);
    for (int x = 0; x < 6; ++x) {
        source.Set(x, 0, 100, 100, 100);
        // Half of a pixel's error passes to its right neighbour. 50 takes black and hands on 25;
        // 75 takes grey 100 and hands on -13; 37 takes black and hands on 18; 68 takes grey again.
        // The line above matches an entry exactly and so brings no error down.
        source.Set(x, 1, 50, 50, 50);
    }
    ASSERT_TRUE(converter.Convert(source.header, target.header, source.bits, target.bits, nullptr, nullptr));
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(*target.Pixel(x, 0), 1) << x;
        // Errors carried: 25, -13, 18, -16, 17 choose black, grey, black, grey...
        EXPECT_EQ(*target.Pixel(x, 1), x % 2) << x;
    }
    // The colour table gets the palette's colours.
    auto* table = reinterpret_cast<RGBQUAD*>(target.header + 1);
    EXPECT_EQ(table[1].rgbGreen, 100);
}

TEST_F(DitherTest, RowsMeetByPictureLineWhateverTheirDirection) {
    KDib24 source(1, 2, true); // bottom-up
    KDib24 target(1, 2, false, 8);
    source.Set(0, 0, 100, 100, 100);
    ASSERT_TRUE(converter.Convert(source.header, target.header, source.bits, target.bits, nullptr, nullptr));
    EXPECT_EQ(*target.Pixel(0, 0), 1);
    EXPECT_EQ(*target.Pixel(0, 1), 0);
}

TEST_F(DitherTest, AreasOfDifferentSizesOrOutsideTheBitmapsAreNotConverted) {
    KDib24 source(4, 4);
    KDib24 target(4, 4, false, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            source.Set(x, y, 100, 100, 100);
    // The 16 bytes are the whole 4 × 4 target, so a pixel that still holds 7 was not written.
    std::memset(target.bits, 7, 16);
    const RECT small{0, 0, 2, 2}, large{0, 0, 3, 2};
    EXPECT_FALSE(converter.Convert(source.header, target.header, source.bits, target.bits, &small, &large));
    EXPECT_EQ(*target.Pixel(0, 0), 7);

    // Hanging off the target's right and bottom edges: only the part inside both is written.
    const RECT from{0, 0, 3, 3}, to{2, 2, 5, 5};
    EXPECT_TRUE(converter.Convert(source.header, target.header, source.bits, target.bits, &from, &to));
    EXPECT_EQ(*target.Pixel(2, 2), 1);
    EXPECT_EQ(*target.Pixel(3, 3), 1);
    EXPECT_EQ(*target.Pixel(1, 3), 7);
    EXPECT_FALSE(converter.CanConvert(target.header, source.header, nullptr, nullptr)); // 8 to 24
}
