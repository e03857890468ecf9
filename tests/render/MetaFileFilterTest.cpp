/*
 * Checks how metafile records are changed while they are played with a colour key and while the
 * mask is drawn. The first two tests hand single enhanced and Windows records to the filter
 * functions and compare what comes back: the same address when nothing had to change, otherwise a
 * record with altered fields. One scratch buffer serves all calls of a test, so each result is
 * read before the next call. The last test plays a whole metafile built in memory through the
 * graphics context and looks at the picture and the mask it leaves.
 */
#include "render/QRVMetaFileFilter.h"
#include "render/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr COLORREF kKey = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

template <class Record> const ENHMETARECORD* Enh(const Record& r) {
    return reinterpret_cast<const ENHMETARECORD*>(&r);
}

EMRSELECTOBJECT Select(DWORD handle) {
    EMRSELECTOBJECT r;
    r.emr = {EMR_SELECTOBJECT, sizeof r};
    r.ihObject = handle;
    return r;
}

// A Windows record of the function with the given parameter words.
std::vector<WORD> WmfRecord(WORD function, std::vector<WORD> parameters) {
    // The heading takes three words: the record's size as a 32-bit number in two of them, then the
    // function. The size counts words and includes the heading, so a record with four parameters
    // has size 7.
    std::vector<WORD> r(3 + parameters.size());
    const DWORD size = DWORD(r.size());
    std::memcpy(r.data(), &size, 4);
    r[2] = function;
    std::copy(parameters.begin(), parameters.end(), r.begin() + 3);
    return r;
}

// A 4x4 Windows metafile: a red (key) square on the left half, a blue one on the right.
HMETAFILE TwoSquares() {
    std::vector<std::vector<WORD>> records = {WmfRecord(0x020C, {4, 4})}; // window extent
    // Created objects take the lowest free slot in turn. Nothing is deleted here, so the brushes
    // get 0 and 2 and the pens 1 and 3, and slot ends at 4, the number of objects the header must
    // state.
    WORD slot = 0;
    for (auto [colour, left] : {std::pair{RGB(255, 0, 0), WORD(0)}, std::pair{RGB(0, 0, 255), WORD(2)}}) {
        // Records hold a colour as two words, the low one first: blue, 0xFF0000, becomes 0x0000
        // and 0x00FF.
        const WORD low = WORD(colour & 0xFFFF), high = WORD(colour >> 16);
        records.push_back(WmfRecord(META_CREATEBRUSHINDIRECT, {BS_SOLID, low, high, 0}));
        records.push_back(WmfRecord(0x012D, {slot++})); // select
        // The pen has the brush's colour, so the outline belongs to the square: with the key
        // colour both vanish, and not just the filling.
        records.push_back(WmfRecord(META_CREATEPENINDIRECT, {PS_SOLID, 1, 0, low, high}));
        records.push_back(WmfRecord(0x012D, {slot++}));
        records.push_back(
            WmfRecord(0x041B, {4, WORD(left + 2), 0, left})); // rectangle: bottom, right, top, left
    }
    records.push_back(WmfRecord(0, {}));
    // Nine words are kept free for the header, which is copied in last because the total size and
    // the largest record are known only after the loop.
    std::vector<WORD> words(9);
    DWORD largest = 0;
    for (const auto& r : records) {
        words.insert(words.end(), r.begin(), r.end());
        largest = std::max<DWORD>(largest, DWORD(r.size()));
    }
    METAHEADER header;
    header.mtType = 1;
    header.mtHeaderSize = 9;
    header.mtVersion = 0x300;
    header.mtSize = DWORD(words.size());
    header.mtNoObjects = slot;
    header.mtMaxRecord = largest;
    std::memcpy(words.data(), &header, sizeof header);
    // The size is in bytes here, while the header counts words. The caller owns the returned
    // handle and has to delete it.
    return SetMetaFileBitsEx(UINT(words.size() * 2), reinterpret_cast<const BYTE*>(words.data()));
}

} // namespace

TEST(MetaFileFilterTest, EnhancedRecordsLoseTheKeyAndTurnWhiteInTheMaskPass) {
    std::vector<uint8_t> scratch;
    // The three values are whether there is a key, the key colour, and whether the mask is being
    // drawn.
    const QRVMetaFilterState plain{true, kKey, false}, mask{true, kKey, true}, maskNoKey{false, 0, true};

    EMRSETCOLOR background;
    background.emr = {EMR_SETBKCOLOR, sizeof background};
    background.crColor = RGB(1, 2, 3);
    EXPECT_EQ(FilterEnhMetaRecord(Enh(background), plain, scratch), Enh(background));
    auto* white = reinterpret_cast<const EMRSETCOLOR*>(FilterEnhMetaRecord(Enh(background), mask, scratch));
    EXPECT_EQ(white->crColor, kWhite);

    // In the mask pass visible stock brushes and pens turn white, whatever their shade. The null
    // ones must stay null, or shapes without filling or outline would appear in the mask. Handle 3
    // lacks the stock flag and names an object of the metafile, so it passes unchanged.
    struct StockCase {
        DWORD in, out;
    } stock[] = {{ENHMETA_STOCK_OBJECT | BLACK_BRUSH, ENHMETA_STOCK_OBJECT | WHITE_BRUSH},
                 {ENHMETA_STOCK_OBJECT | GRAY_BRUSH, ENHMETA_STOCK_OBJECT | WHITE_BRUSH},
                 {ENHMETA_STOCK_OBJECT | BLACK_PEN, ENHMETA_STOCK_OBJECT | WHITE_PEN},
                 {ENHMETA_STOCK_OBJECT | NULL_BRUSH, ENHMETA_STOCK_OBJECT | NULL_BRUSH},
                 {ENHMETA_STOCK_OBJECT | NULL_PEN, ENHMETA_STOCK_OBJECT | NULL_PEN},
                 {3, 3}};
    for (const StockCase& c : stock) {
        const EMRSELECTOBJECT r = Select(c.in);
        auto* out = reinterpret_cast<const EMRSELECTOBJECT*>(FilterEnhMetaRecord(Enh(r), mask, scratch));
        EXPECT_EQ(out->ihObject, c.out) << std::hex << c.in;
        EXPECT_EQ(FilterEnhMetaRecord(Enh(r), plain, scratch), Enh(r));
    }

    EMRCREATEPEN pen;
    pen.emr = {EMR_CREATEPEN, sizeof pen};
    pen.lopn.lopnStyle = PS_DASH;
    pen.lopn.lopnColor = kKey;
    auto* keyed = reinterpret_cast<const EMRCREATEPEN*>(FilterEnhMetaRecord(Enh(pen), plain, scratch));
    // A pen in the key colour is made invisible by its style alone; the colour stays outside the
    // mask pass. Without a key, the mask pass does the reverse: it keeps the dashes and makes them
    // white.
    EXPECT_EQ(keyed->lopn.lopnStyle, UINT(PS_NULL));
    EXPECT_EQ(keyed->lopn.lopnColor, kKey);
    keyed = reinterpret_cast<const EMRCREATEPEN*>(FilterEnhMetaRecord(Enh(pen), maskNoKey, scratch));
    EXPECT_EQ(keyed->lopn.lopnStyle, UINT(PS_DASH));
    EXPECT_EQ(keyed->lopn.lopnColor, kWhite);

    EMRCREATEBRUSHINDIRECT brush;
    brush.emr = {EMR_CREATEBRUSHINDIRECT, sizeof brush};
    brush.lb.lbColor = kKey;
    auto* nullBrush =
        reinterpret_cast<const EMRCREATEBRUSHINDIRECT*>(FilterEnhMetaRecord(Enh(brush), mask, scratch));
    // With a key and in the mask pass both changes apply: the key test sees the original colour,
    // although the brush comes out white.
    EXPECT_EQ(nullBrush->lb.lbStyle, UINT(BS_NULL));
    EXPECT_EQ(nullBrush->lb.lbColor, kWhite);

    brush.emr.nSize = 12; // too short to hold the brush
    EXPECT_EQ(FilterEnhMetaRecord(Enh(brush), mask, scratch), Enh(brush));
}

TEST(MetaFileFilterTest, WindowsRecordsLoseTheKeyAndTurnWhiteInTheMaskPass) {
    std::vector<uint8_t> scratch;
    const QRVMetaFilterState plain{true, kKey, false}, mask{true, kKey, true};
    auto colourAt = [](const METARECORD* r, int word) {
        DWORD c;
        // The word index counts from the start of the record. The heading takes words 0 to 2, so a
        // background colour is at 3, a brush's at 4 after its style, and a pen's at 6 after its
        // style and two width words.
        std::memcpy(&c, reinterpret_cast<const WORD*>(r) + word, 4);
        return c;
    };
    auto words = [](std::vector<WORD>& r) { return reinterpret_cast<METARECORD*>(r.data()); };

    auto background = WmfRecord(META_SETBKCOLOR, {0x0201, 0x0003});
    EXPECT_EQ(FilterMetaRecord(words(background), plain, scratch), words(background));
    EXPECT_EQ(colourAt(FilterMetaRecord(words(background), mask, scratch), 3), kWhite);

    // Pen: style, width x, width y, colour; brush: style, colour, hatch.
    auto pen = WmfRecord(META_CREATEPENINDIRECT, {PS_SOLID, 1, 0, 0x00FF, 0x0000});
    METARECORD* out = FilterMetaRecord(words(pen), plain, scratch);
    EXPECT_EQ(out->rdParm[0], PS_NULL);
    EXPECT_EQ(colourAt(out, 6), kKey);
    auto brush = WmfRecord(META_CREATEBRUSHINDIRECT, {BS_SOLID, 0x0010, 0x0000, 0});
    out = FilterMetaRecord(words(brush), mask, scratch);
    EXPECT_EQ(out->rdParm[0], BS_SOLID);
    EXPECT_EQ(colourAt(out, 4), kWhite);

    // Five words end before the pen's colour at words 6 and 7, so the record must come back
    // untouched and not be read past its end.
    auto shortPen = WmfRecord(META_CREATEPENINDIRECT, {PS_SOLID, 1});
    EXPECT_EQ(FilterMetaRecord(words(shortPen), mask, scratch), words(shortPen));
}

TEST(MetaFileFilterTest, KeyedPlayLeavesKeyShapesOutOfPictureAndMask) {
    KTestPlayer app;
    HMETAFILE metafile = TwoSquares();
    ASSERT_TRUE(metafile);

    KCanvas canvas(8, 4, 24, true);
    canvas.Fill(RGB(100, 100, 100));
    QRVGraphicsContext& gc = *canvas.gc;
    // With the origin at 10, the target from 12 to 16 covers canvas columns 2 to 5. The red square
    // would fall on columns 2 and 3, the blue one on 4 and 5, which is why only those two show ink
    // in the picture and in the mask.
    gc.SetOrigin(10, 0);
    gc.SetColorKey(RGB(255, 0, 0));
    const QRVRect where(12, 0, 16, 4);
    gc.PlayMetaFile(metafile, &where);
    // Playing must leave the context as it was: out of the mask pass and back in the text mapping
    // mode.
    EXPECT_FALSE(gc.IsMaskPass());
    EXPECT_EQ(GetMapMode(canvas.image.dc), MM_TEXT);
    EXPECT_EQ(canvas.InkRow(1, RGB(0, 0, 255)), "....##..");
    EXPECT_EQ(canvas.InkRow(1, RGB(255, 0, 0)), "........");
    EXPECT_EQ(canvas.MaskRow(1), "....##..");
    EXPECT_TRUE(app.errors.empty());
    DeleteMetaFile(metafile);
}
