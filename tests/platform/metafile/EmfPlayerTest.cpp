/*
 * Builds enhanced metafiles record by record, plays them, and compares the canvas with hand-made
 * pictures or with the same GDI calls made directly. A KEmfWriter collects the records and Make
 * turns them into a metafile, which the fixture's Play runs on its canvas and then deletes.
 * Playing does not empty the writer, so a later Play repeats everything recorded so far. Tests
 * that loop over cases therefore copy the writer before each case and put the copy back
 * afterwards.
 */
#include "platform/metafile/MetaTestUtil.h"
#include "platform/metafile/MetaWriter.h"

#include <functional>

namespace {

// EMR_STRETCHDIBITS of a 24-bit top-down DIB: dest (x, y, w, h) from the whole source.
std::vector<uint32_t> StretchDibits(int x, int y, int w, int h, int sw, int sh,
                                    const std::vector<uint32_t>& rgb) {
    const std::vector<uint16_t> packed = PackedDib24(sw, sh, rgb);
    // The packed DIB comes as 16-bit words and a record is made of 32-bit ones, so the byte count
    // is rounded up to a multiple of four.
    std::vector<uint32_t> dib((packed.size() * 2 + 3) / 4);
    std::memcpy(dib.data(), packed.data(), packed.size() * 2);
    // All that follows the 40-byte header is pixels: a 2 x 2 picture has two rows of 6 bytes
    // padded to 8, so 56 - 40 = 16.
    const uint32_t bitsBytes = uint32_t(dib.size() * 4 - 40);
    // Offsets count from the start of the record. Its type and size take 8 bytes and these 18
    // values take 72, so the DIB header lies at 80 and the pixels at 80 + 40 = 120.
    return Join32({0, 0, 0, 0, uint32_t(x), uint32_t(y), 0, 0, uint32_t(sw), uint32_t(sh), 80, 40, 120,
                   bitsBytes, DIB_RGB_COLORS, SRCCOPY, uint32_t(w), uint32_t(h)},
                  dib);
}

// A white 8 x 6 canvas; the picture first makes a black pen (1) and a red brush (2) and selects both.
struct KEmfFixture : ::testing::Test {
    KDibDC canvas{8, 6};
    KEmfWriter w;
    void SetUp() override {
        canvas.Fill(kWhite);
        // Slot 0 belongs to the metafile itself, 1 and 2 take the pen and the brush, and 3 stays
        // empty, which the "empty slot" case relies on.
        w.handles = 4;
        w.Record(EMR_CREATEPEN, EmfPen(1, PS_SOLID, 0, kBlack))
            .Record(EMR_CREATEBRUSHINDIRECT, EmfBrush(2, BS_SOLID, kRed))
            .Record(EMR_SELECTOBJECT, {1})
            .Record(EMR_SELECTOBJECT, {2});
    }
    // Does not clear the canvas, so a second call draws over the first. It uses EXPECT rather than
    // ASSERT because ASSERT cannot return from a function that has a result. With expectOk false
    // the playback must report failure, and what was drawn before the failure is still returned.
    Rows Play(const RECT* rect = nullptr, bool expectOk = true) {
        HENHMETAFILE mf = w.Make();
        EXPECT_TRUE(mf);
        EXPECT_EQ(PlayEnhMetaFile(canvas.dc, mf, rect), expectOk ? TRUE : FALSE);
        DeleteEnhMetaFile(mf);
        // A null region removes any clip, so one that a test set on the DC does not affect later
        // work with it.
        SelectClipRgn(canvas.dc, HRGN());
        return Picture(canvas);
    }
    // Without a pen a rectangle loses one more column and row at its right and bottom: the box (0,
    // 0)-(3, 2) fills just two pixels of row 0.
    void NullPen() { w.Record(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | NULL_PEN}); }
};

TEST_F(KEmfFixture, WithoutARectangleThePictureKeepsItsRecordedPixels) {
    w.Record(EMR_RECTANGLE, EmfBox(1, 1, 6, 5));
    EXPECT_EQ(Play(), (Rows{"........", ".#####..", ".#ooo#..", ".#ooo#..", ".#####..", "........"}));
}

// Pixels checked by hand: the pen runs through the vertices and the brush fills exactly what it encloses.
TEST_F(KEmfFixture, PolygonRecordsDrawTheirPixels) {
    // Each 16-bit point is packed with x in the low half and y in the high half, so 4 | (4 << 16)
    // is (4, 4). The leading 3 is the number of points.
    w.Record(EMR_POLYGON16, Join32(EmfBox(1, 1, 7, 4), {3, 1 | (1 << 16), 7 | (1 << 16), 4 | (4 << 16)}));
    EXPECT_EQ(Play(), (Rows{"........", ".#######", "..#ooo#.", "...#o#..", "....#...", "........"}));
}

TEST_F(KEmfFixture, ARectangleReceivesTheFrame) {
    w.frame = RECT{0, 0, 400, 300}; // 4 x 3 pixels of the reference device
    NullPen();
    // The 4 x 3 frame is stretched to 8 x 6, a factor of two each way; the null pen then leaves 7
    // x 5 pixels filled.
    w.Record(EMR_RECTANGLE, EmfBox(0, 0, 4, 3));
    const RECT target{0, 0, 8, 6};
    EXPECT_EQ(Play(&target), (Rows{"ooooooo.", "ooooooo.", "ooooooo.", "ooooooo.", "ooooooo.", "........"}));
}

TEST_F(KEmfFixture, MappingModesScaleLogicalUnits) {
    NullPen();
    // The mode comes first because the extents take effect only in a scalable mode. A logical x
    // becomes (x - 10) * 10 / 100, so 20 gives 1 and 60 gives 5.
    w.Record(EMR_SETMAPMODE, {MM_ANISOTROPIC})
        .Record(EMR_SETWINDOWEXTEX, {100, 100})
        .Record(EMR_SETVIEWPORTEXTEX, {10, 10})
        .Record(EMR_SETWINDOWORGEX, {10, 0})
        .Record(EMR_RECTANGLE, EmfBox(20, 10, 60, 40)); // (1, 1)-(5, 4) pixels
    EXPECT_EQ(Play(), (Rows{"........", ".ooo....", ".ooo....", "........", "........", "........"}));
}

TEST_F(KEmfFixture, LoMetricMeasuresTenthsOfAMillimetreUpwards) {
    NullPen();
    // Ten units make one millimetre, which is one pixel of the reference device. With the origin
    // at row 6, y = 30 gives 6 - 3 = 3 and y = 10 gives 6 - 1 = 5.
    w.Record(EMR_SETMAPMODE, {MM_LOMETRIC})
        .Record(EMR_SETVIEWPORTORGEX, {0, 6})
        .Record(EMR_RECTANGLE, EmfBox(10, 30, 40, 10)); // (1, 3)-(4, 5) pixels: y runs up from row 6
    EXPECT_EQ(Play(), (Rows{"........", "........", "........", ".oo.....", "........", "........"}));
}

TEST_F(KEmfFixture, WorldTransformScalesAndMoves) {
    NullPen();
    // The values are two rows of the matrix and then the offset, so each coordinate is doubled and
    // moved by 1: the box becomes (1, 1)-(5, 5), of which the null pen leaves pixels 1 to 3.
    w.Record(EMR_SETWORLDTRANSFORM,
             {KEmfWriter::F(2), 0, 0, KEmfWriter::F(2), KEmfWriter::F(1), KEmfWriter::F(1)})
        .Record(EMR_RECTANGLE, EmfBox(0, 0, 2, 2));
    EXPECT_EQ(Play(), (Rows{"........", ".ooo....", ".ooo....", ".ooo....", "........", "........"}));
    // Back to identity.
    canvas.Fill(kWhite);
    // MWT_IDENTITY ignores the six matrix values, so zeros do.
    w.Record(EMR_MODIFYWORLDTRANSFORM, {0, 0, 0, 0, 0, 0, MWT_IDENTITY})
        .Record(EMR_RECTANGLE, EmfBox(6, 4, 8, 6));
    // This play repeats the scaled rectangle in rows 1 to 3, so just row 4 is checked, where the
    // new box leaves the single pixel (6, 4).
    EXPECT_EQ(Play()[4], "......o.");
}

TEST_F(KEmfFixture, ATurnedRectangleIsDrawnAsItsPolygon) {
    NullPen();
    // A quarter turn: (x, y) -> (6 - y, x).
    w.Record(EMR_SETWORLDTRANSFORM, {0, KEmfWriter::F(1), KEmfWriter::F(-1), 0, KEmfWriter::F(6), 0})
        .Record(EMR_RECTANGLE, EmfBox(0, 0, 3, 2));
    const Rows played = Play();
    KDibDC direct(8, 6);
    direct.Fill(kWhite);
    HBRUSH brush = CreateSolidBrush(kRed);
    HGDIOBJ old = SelectObject(direct.dc, brush), oldPen = SelectObject(direct.dc, GetStockObject(NULL_PEN));
    // These are the box corners (0, 0), (3, 0), (3, 2) and (0, 2) after the turn, in the same
    // order.
    const POINT corners[] = {{6, 0}, {6, 3}, {4, 3}, {4, 0}};
    Polygon(direct.dc, corners, 4);
    SelectObject(direct.dc, old);
    SelectObject(direct.dc, oldPen);
    DeleteObject(brush);
    EXPECT_EQ(played, Picture(direct));
}

TEST_F(KEmfFixture, SavedStatesIncludeThePicturesMapping) {
    NullPen();
    // If the first restore left the hundredfold scale in place, the small box would fill all of
    // row 0 instead of two pixels.
    w.Record(EMR_SAVEDC, {})
        .Record(EMR_SETMAPMODE, {MM_ANISOTROPIC})
        .Record(EMR_SETWINDOWEXTEX, {1, 1})
        .Record(EMR_SETVIEWPORTEXTEX, {100, 100})
        .Record(EMR_RESTOREDC, {uint32_t(-1)})
        .Record(EMR_RESTOREDC, {uint32_t(-1)}) // the caller's: ignored
        .Record(EMR_RECTANGLE, EmfBox(0, 0, 3, 2));
    EXPECT_EQ(Play()[0], "oo......");
}

// Each shape record against the GDI call it stands for, made directly on a second canvas.
struct KEmfShapeCase {
    const char* name;
    uint32_t type;
    // The values after the record's type and size.
    std::vector<uint32_t> params;
    std::function<void(HDC)> direct;
};

TEST(EmfShapes, EachShapeRecordDrawsWhatItsCallDraws) {
    // In the arc, pie and chord records the box is followed by the two radial points, (18, 0) and
    // (0, 13). In the poly records the leading box is only the bounds; it is all zero here, and
    // the figures must still be drawn in full.
    const KEmfShapeCase cases[] = {
        {"ellipse", EMR_ELLIPSE, EmfBox(1, 2, 17, 13), [](HDC dc) { Ellipse(dc, 1, 2, 17, 13); }},
        {"round rect", EMR_ROUNDRECT, Join32(EmfBox(1, 2, 17, 13), {8, 6}),
         [](HDC dc) { RoundRect(dc, 1, 2, 17, 13, 8, 6); }},
        {"arc", EMR_ARC, Join32(EmfBox(1, 2, 17, 13), {18, 0, 0, 13}),
         [](HDC dc) { Arc(dc, 1, 2, 17, 13, 18, 0, 0, 13); }},
        {"pie", EMR_PIE, Join32(EmfBox(1, 2, 17, 13), {18, 0, 0, 13}),
         [](HDC dc) { Pie(dc, 1, 2, 17, 13, 18, 0, 0, 13); }},
        {"chord", EMR_CHORD, Join32(EmfBox(1, 2, 17, 13), {18, 0, 0, 13}),
         [](HDC dc) { Chord(dc, 1, 2, 17, 13, 18, 0, 0, 13); }},
        {"polygon", EMR_POLYGON, Join32(EmfBox(0, 0, 0, 0), {3, 1, 1, 15, 3, 4, 12}),
         [](HDC dc) {
             const POINT p[] = {{1, 1}, {15, 3}, {4, 12}};
             Polygon(dc, p, 3);
         }},
        {"polygon 16", EMR_POLYGON16,
         Join32(EmfBox(0, 0, 0, 0), {3, 1 | (1 << 16), 15 | (3 << 16), 4 | (12 << 16)}),
         [](HDC dc) {
             const POINT p[] = {{1, 1}, {15, 3}, {4, 12}};
             Polygon(dc, p, 3);
         }},
        {"polyline 16", EMR_POLYLINE16,
         Join32(EmfBox(0, 0, 0, 0), {3, 1 | (1 << 16), 15 | (3 << 16), 4 | (12 << 16)}),
         [](HDC dc) {
             const POINT p[] = {{1, 1}, {15, 3}, {4, 12}};
             Polyline(dc, p, 3);
         }},
        {"poly-polygon", EMR_POLYPOLYGON,
         Join32(EmfBox(0, 0, 0, 0), {2, 6, 3, 3, 1, 1, 8, 1, 1, 8, 10, 10, 17, 10, 17, 3}),
         [](HDC dc) {
             // The record gives the number of figures, the total of points, the points of each
             // figure and then the points themselves, so 2, 6, 3, 3 announces two triangles.
             const POINT p[] = {{1, 1}, {8, 1}, {1, 8}, {10, 10}, {17, 10}, {17, 3}};
             const INT counts[] = {3, 3};
             PolyPolygon(dc, p, counts, 2);
         }},
        {"poly-polyline", EMR_POLYPOLYLINE,
         Join32(EmfBox(0, 0, 0, 0), {2, 5, 2, 3, 1, 1, 8, 1, 10, 10, 17, 10, 17, 3}),
         [](HDC dc) {
             // Two separate calls, since no line may join (8, 1) to (10, 10).
             const POINT a[] = {{1, 1}, {8, 1}}, b[] = {{10, 10}, {17, 10}, {17, 3}};
             Polyline(dc, a, 2);
             Polyline(dc, b, 3);
         }},
        {"pixel", EMR_SETPIXELV, {5, 4, kBlack}, [](HDC dc) { SetPixel(dc, 5, 4, kBlack); }},
    };
    for (const KEmfShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        KDibDC played(20, 15), direct(20, 15);
        played.Fill(kWhite);
        direct.Fill(kWhite);
        KEmfWriter w;
        w.handles = 3;
        w.Record(EMR_CREATEPEN, EmfPen(1, PS_SOLID, 0, kBlack))
            .Record(EMR_CREATEBRUSHINDIRECT, EmfBrush(2, BS_SOLID, kRed))
            .Record(EMR_SELECTOBJECT, {1})
            .Record(EMR_SELECTOBJECT, {2})
            .Record(c.type, c.params);
        HENHMETAFILE mf = w.Make();
        ASSERT_TRUE(PlayEnhMetaFile(played.dc, mf, nullptr));
        DeleteEnhMetaFile(mf);
        // The recorded pen has width 0, which GDI draws one pixel wide, so the direct pen has
        // width 1.
        HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
        HBRUSH brush = CreateSolidBrush(kRed);
        HGDIOBJ oldPen = SelectObject(direct.dc, pen), oldBrush = SelectObject(direct.dc, brush);
        c.direct(direct.dc);
        // Both objects must leave the DC before they are deleted.
        SelectObject(direct.dc, oldPen);
        SelectObject(direct.dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
        EXPECT_EQ(Picture(played), Picture(direct));
    }
}

TEST_F(KEmfFixture, LinesRunFromTheCurrentPosition) {
    // LineTo leaves out its end (6, 1) but moves there, and the polyline starts by drawing that
    // pixel, so the corner has no gap. The polyline's own end (6, 4) stays white.
    w.Record(EMR_MOVETOEX, {1, 1})
        .Record(EMR_LINETO, {6, 1})
        .Record(EMR_POLYLINETO16, Join32(EmfBox(0, 0, 0, 0), {1, 6 | (4 << 16)}));
    EXPECT_EQ(Play(), (Rows{"........", ".######.", "......#.", "......#.", "........", "........"}));
}

TEST_F(KEmfFixture, ABezierWithControlPointsOnItsChordIsItsChord) {
    // All four points lie on row 2, so the curve is the line from x = 1 to x = 7 with its end
    // pixel left out.
    w.Record(EMR_POLYBEZIER16,
             Join32(EmfBox(0, 0, 0, 0), {4, 1 | (2 << 16), 3 | (2 << 16), 5 | (2 << 16), 7 | (2 << 16)}));
    EXPECT_EQ(Play()[2], ".######.");
}

TEST_F(KEmfFixture, APathIsFilledAndStrokedAsItsFigures) {
    // Between begin and end the records only collect the outline; the last record paints it. The
    // pen runs through the vertices, so column 6 and row 5 are drawn, where a rectangle record
    // with the same numbers would leave them out.
    w.Record(EMR_BEGINPATH, {})
        .Record(EMR_MOVETOEX, {1, 1})
        .Record(EMR_LINETO, {6, 1})
        .Record(EMR_LINETO, {6, 5})
        .Record(EMR_LINETO, {1, 5})
        .Record(EMR_CLOSEFIGURE, {})
        .Record(EMR_ENDPATH, {})
        .Record(EMR_STROKEANDFILLPATH, {0, 0, 0, 0});
    EXPECT_EQ(Play(), (Rows{"........", ".######.", ".#oooo#.", ".#oooo#.", ".#oooo#.", ".######."}));
}

TEST_F(KEmfFixture, APathMadeTheClipLimitsLaterDrawing) {
    NullPen();
    w.Record(EMR_BEGINPATH, {})
        .Record(EMR_RECTANGLE, EmfBox(2, 1, 5, 3))
        .Record(EMR_ENDPATH, {})
        .Record(EMR_SELECTCLIPPATH, {RGN_COPY})
        .Record(EMR_RECTANGLE, EmfBox(0, 0, 9, 7));
    const Rows rows = Play();
    // The checks take pixels well inside or outside the clip and leave its exact edges open.
    EXPECT_EQ(rows[0], "........");
    EXPECT_EQ(rows[1].substr(0, 2), "..");
    EXPECT_EQ(rows[1][3], 'o');
    EXPECT_EQ(rows[4], "........");
}

TEST_F(KEmfFixture, StockObjectsAreSelectedByTheirIndexWithTheTopBitSet) {
    w.Record(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | BLACK_BRUSH})
        .Record(EMR_RECTANGLE, EmfBox(0, 0, 3, 3));
    EXPECT_EQ(Play()[1], "###.....");
}

TEST_F(KEmfFixture, ClipRectanglesAndTheDcsClip) {
    // The caller's clip keeps columns 0 to 4. SelectClipRgn works on a copy, so the region can be
    // deleted before the playback.
    HRGN clip = CreateRectRgn(0, 0, 5, 6);
    SelectClipRgn(canvas.dc, clip);
    DeleteObject(clip);
    NullPen();
    // RGNDATA: header of 32 bytes, one rectangle (1, 1)-(8, 5).
    w.Record(EMR_EXTSELECTCLIPRGN, {48, RGN_COPY, 32, 1, 1, 16, 1, 1, 8, 5, 1, 1, 8, 5})
        .Record(EMR_EXCLUDECLIPRECT, EmfBox(2, 2, 3, 3))
        .Record(EMR_RECTANGLE, EmfBox(0, 0, 9, 7));
    // RGN_COPY replaces the picture's own clip but not the caller's: columns 1 to 7 of the
    // recorded region are cut to 1 to 4, and the excluded box takes out the single pixel (2, 2).
    EXPECT_EQ(Play(), (Rows{"........", ".oooo...", ".o.oo...", ".oooo...", ".oooo...", "........"}));
}

TEST_F(KEmfFixture, StretchDibitsScalesItsPicture) {
    // Twice the size each way, so each source pixel becomes a 2 x 2 block, with the first source
    // row at the top.
    w.Record(EMR_STRETCHDIBITS, StretchDibits(2, 1, 4, 4, 2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x000000}));
    EXPECT_EQ(Play(), (Rows{"........", "..oogg..", "..oogg..", "..bb##..", "..bb##..", "........"}));
}

TEST_F(KEmfFixture, ABitBltWithoutASourceIsAPatternBlit) {
    std::vector<uint32_t> params = Join32(EmfBox(0, 0, 0, 0), {1, 2, 3, 2, PATCOPY, 0, 0});
    // The rest of the fixed record is zero: six values of the source transform, one background
    // colour and five that describe the source bitmap. Zero offsets and sizes mean that there is
    // no source.
    params.resize(params.size() + 6 + 1 + 5, 0);
    w.Record(EMR_BITBLT, params);
    EXPECT_EQ(Play()[3], ".ooo....");
}

// Gives pens of the colour in key the null style and plays the other records as they are. A result
// of zero would stop the enumeration, so the changed record returns 1.
int NullKeyPens(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int objects, LPARAM key) {
    if (record->iType != EMR_CREATEPEN)
        return PlayEnhMetaFileRecord(hdc, table, record, static_cast<UINT>(objects));
    // The record passed in is const and belongs to the metafile, so the change is made in a copy;
    // a pen record has a fixed size, so the structure holds all of it.
    EMRCREATEPEN copy = *reinterpret_cast<const EMRCREATEPEN*>(record);
    if (copy.lopn.lopnColor == static_cast<COLORREF>(key))
        copy.lopn.lopnStyle = PS_NULL;
    PlayEnhMetaFileRecord(hdc, table, reinterpret_cast<const ENHMETARECORD*>(&copy),
                          static_cast<UINT>(objects));
    return 1;
}

TEST_F(KEmfFixture, TheHookCanPlayAModifiedCopyOfARecord) {
    w.Record(EMR_RECTANGLE, EmfBox(1, 1, 6, 5));
    HENHMETAFILE mf = w.Make();
    // The black key matches the fixture's pen, so the border disappears and the brush covers
    // columns 1 to 4 and rows 1 to 3.
    EXPECT_TRUE(EnumEnhMetaFile(canvas.dc, mf, NullKeyPens, reinterpret_cast<LPVOID>(kBlack), nullptr));
    DeleteEnhMetaFile(mf);
    EXPECT_EQ(Picture(canvas),
              (Rows{"........", ".oooo...", ".oooo...", ".oooo...", "........", "........"}));
}

TEST(EmfTargets, OneBitTargetTakesThePictureInBlackAndWhite) {
    KDibDC mono(8, 2, 1, false, MonoTable());
    mono.Fill(kWhite);
    KEmfWriter w;
    w.Record(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | BLACK_BRUSH})
        .Record(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | NULL_PEN})
        .Record(EMR_RECTANGLE, EmfBox(2, 1, 6, 3));
    HENHMETAFILE mf = w.Make();
    PlayEnhMetaFile(mono.dc, mf, nullptr);
    DeleteEnhMetaFile(mf);
    EXPECT_EQ(mono.Row(0)[0], 0xFF);
    // The leftmost pixel is the top bit and white is 1. The box covers columns 2 to 5, and the
    // null pen leaves out the last, so three bits are clear.
    EXPECT_EQ(mono.Row(1)[0], 0b11000111);
}

// One case that adds its record to the writer; the limits test below uses the type too, for
// records that must play.
struct KEmfBrokenCase {
    const char* name;
    std::function<void(KEmfWriter&)> record;
};

TEST_F(KEmfFixture, ABrokenRecordEndsThePictureQuietly) {
    std::vector<uint32_t> farDib = StretchDibits(0, 0, 2, 2, 2, 2, {0, 0, 0, 0});
    // Index 12 holds the 120 that StretchDibits wrote.
    farDib[12] = 100000; // the pixels' offset
    // The record asks for three characters at offset 100000, although the text itself follows
    // right after the fixed fields.
    std::vector<uint32_t> farText = {0, 0, 0, 0, 1, 0, 0, 1, 1, 3, 100000, 0, 0, 0, 0, 0, 0, 0x410041, 0x41};
    // Where Record gets a third argument, it is the size the record claims, in place of its real
    // one.
    const KEmfBrokenCase cases[] = {
        {"runs past the end", [](KEmfWriter& w) { w.Record(EMR_RECTANGLE, EmfBox(1, 1, 6, 5), 4000); }},
        {"size not a multiple of four",
         [](KEmfWriter& w) { w.Record(EMR_RECTANGLE, EmfBox(1, 1, 6, 5), 22); }},
        {"size below the record header",
         [](KEmfWriter& w) { w.Record(EMR_RECTANGLE, EmfBox(1, 1, 6, 5), 4); }},
        {"parameters short of the call",
         [](KEmfWriter& w) {
             w.Record(EMR_RECTANGLE, {1, 1});
         }},
        {"bad object index", [](KEmfWriter& w) { w.Record(EMR_SELECTOBJECT, {9}); }},
        {"empty slot", [](KEmfWriter& w) { w.Record(EMR_SELECTOBJECT, {3}); }},
        {"object made at index 0",
         [](KEmfWriter& w) { w.Record(EMR_CREATEPEN, EmfPen(0, PS_SOLID, 0, kBlue)); }},
        {"huge point count",
         [](KEmfWriter& w) {
             // At 8 bytes a point this count needs 2 to the power 33 bytes, which wraps to 0 in 32
             // bits, so a size check in 32-bit arithmetic would let it pass.
             w.Record(EMR_POLYGON, Join32(EmfBox(0, 0, 0, 0), {0x40000000, 1, 1}));
         }},
        {"figure counts beyond the points",
         [](KEmfWriter& w) {
             // One figure claims 50 points while the record holds two.
             w.Record(EMR_POLYPOLYGON, Join32(EmfBox(0, 0, 0, 0), {1, 2, 50, 1, 1, 5, 5}));
         }},
        {"pixels outside the record", [&](KEmfWriter& w) { w.Record(EMR_STRETCHDIBITS, farDib); }},
        {"string outside the record", [&](KEmfWriter& w) { w.Record(EMR_EXTTEXTOUTW, farText); }},
    };
    for (const KEmfBrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.Fill(kWhite);
        const KEmfWriter start = w;
        // This pixel must appear and the one recorded after the broken record must not, which
        // shows that playback stops exactly there.
        w.Record(EMR_SETPIXELV, {0, 0, kRed});
        c.record(w);
        w.Record(EMR_SETPIXELV, {7, 5, kRed});
        Play(nullptr, false);
        // At reports red in the high byte, unlike a COLORREF, which keeps it in the low one.
        EXPECT_EQ(canvas.At(0, 0), 0xFF0000u);
        EXPECT_EQ(canvas.At(7, 5), 0xFFFFFFu);
        w = start;
    }
}

// Records whose values sit at the edges of their types draw what fits on the canvas (here nothing) and
// let the records after them play.
TEST_F(KEmfFixture, RecordsAtTheLimitsOfTheirFieldsPlayOn) {
    // The bit patterns of the smallest and largest signed 32-bit values; a box between them is
    // 4294967295 wide, more than a signed 32-bit width can hold.
    constexpr uint32_t kMin = 0x80000000u, kMax = 0x7FFFFFFFu;
    const KEmfBrokenCase cases[] = {
        {"poly-polygon of no figures",
         [](KEmfWriter& w) {
             w.Record(EMR_POLYPOLYGON, Join32(EmfBox(0, 0, 0, 0), {0, 0}));
         }},
        {"angle arc of a huge sweep",
         [](KEmfWriter& w) {
             // The sweep is close to the largest float, so stepping through it turn by turn would
             // not end in useful time.
             w.Record(EMR_ANGLEARC, {20, 20, 3, KEmfWriter::F(0), KEmfWriter::F(3e38f)});
         }},
        {"arc of the widest box",
         [&](KEmfWriter& w) {
             w.Record(EMR_ARC, {kMin, kMin, kMax, kMax, kMax, 0, kMin, 0});
         }},
        {"pie of the widest box",
         [&](KEmfWriter& w) {
             // The box corners are swapped here, so right and bottom are smaller than left and
             // top.
             w.Record(EMR_PIE, {kMax, kMax, kMin, kMin, 0, kMax, 0, kMin});
         }},
    };
    for (const KEmfBrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.Fill(kWhite);
        const KEmfWriter start = w;
        // With neither pen nor brush the shapes leave no mark, so the red pixel recorded after
        // them is the sole change to the canvas.
        NullPen();
        w.Record(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | NULL_BRUSH});
        c.record(w);
        w.Record(EMR_SETPIXELV, {7, 5, kRed});
        const Rows played = Play();
        EXPECT_EQ(played[0], "........");
        EXPECT_EQ(canvas.At(7, 5), 0xFF0000u);
        w = start;
    }
}

TEST(EmfBits, OnlyAnEnhancedHeaderMakesAMetafileAndItsHeaderComesBack) {
    KEmfWriter w;
    w.handles = 3;
    std::vector<uint8_t> bytes = w.Bytes();
    HENHMETAFILE mf = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    ASSERT_TRUE(mf);
    ENHMETAHEADER h;
    EXPECT_EQ(GetEnhMetaFileHeader(mf, sizeof h, &h), sizeof h);
    EXPECT_EQ(h.nHandles, 3);
    EXPECT_EQ(h.rclFrame.right, 800);
    // A null buffer of size 0 asks just for the number of bytes needed.
    EXPECT_EQ(GetEnhMetaFileBits(mf, 0, nullptr), bytes.size());
    EXPECT_TRUE(DeleteEnhMetaFile(mf));
    // The type and size take 8 bytes and the two rectangles after them 32, which puts this field
    // at 40; one flipped bit is enough for refusal.
    bytes[40] ^= 1; // the signature
    EXPECT_FALSE(SetEnhMetaFileBits(UINT(bytes.size()), bytes.data()));
}

} // namespace
