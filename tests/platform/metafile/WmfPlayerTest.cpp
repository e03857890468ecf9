/*
 * Plays small Windows metafiles built record by record and checks the pixels they leave, either
 * against pictures written out by hand or against the same GDI calls made directly. Most tests
 * append to the fixture's writer, whose pen and brush are already selected, and then call Play.
 * The rest use their own writer, or play through EnumMetaFile with a hook. Between them they cover
 * slots, mapping, clipping, bitmaps, restoring the DC and broken input.
 */
#include "platform/gdi/GdiTestUtil.h"
#include "platform/metafile/MetaTestUtil.h"
#include "platform/metafile/MetaWriter.h"

#include <functional>

namespace {

// A white 24-bit canvas and a metafile that first makes a black 1-pixel pen (slot 0) and a red brush
// (slot 1) and selects both.
struct KWmfFixture : ::testing::Test {
    KDibDC canvas{8, 6};
    KWmfWriter w;
    void SetUp() override {
        canvas.Fill(kWhite);
        // Four slots with two in use: tests count on 2 and 3 being free, in that order.
        w.objects = 4;
        w.Raw(META_CREATEPENINDIRECT, WmfPen(PS_SOLID, 1, kBlack));
        w.Raw(META_CREATEBRUSHINDIRECT, WmfBrush(BS_SOLID, kRed));
        w.Record(META_SELECTOBJECT, {0}).Record(META_SELECTOBJECT, {1});
    }
    // Plays all records gathered so far, so a second call draws the earlier ones again. A refused
    // play is not reported here; it shows in the picture.
    Rows Play() {
        HMETAFILE mf = w.Make();
        EXPECT_TRUE(mf);
        PlayMetaFile(canvas.dc, mf);
        DeleteMetaFile(mf);
        // Pixels outside a clip read as invalid; the picture is read whole.
        SelectClipRgn(canvas.dc, HRGN());
        return Picture(canvas);
    }
};

TEST_F(KWmfFixture, RectangleTakesItsCornersInReverseOrder) {
    w.Record(META_RECTANGLE, {5, 6, 1, 1}); // bottom, right, top, left
    EXPECT_EQ(Play(), (Rows{"........", ".#####..", ".#ooo#..", ".#ooo#..", ".#####..", "........"}));
}

// Pixels checked by hand: the pen runs through the vertices and the brush fills exactly what it encloses;
// a line leaves out its end point.
TEST_F(KWmfFixture, PolygonAndLineRecordsDrawTheirPixels) {
    w.Record(META_POLYGON, {3, 1, 4, 7, 4, 4, 1});
    EXPECT_EQ(Play(), (Rows{"........", "....#...", "...#o#..", "..#ooo#.", ".#######", "........"}));
    // The second play repeats the polygon, but that ends at row 4 and leaves row 5 to the line.
    // The line runs from x 0 to 6 and stops at pixel 5.
    canvas.Fill(kWhite);
    w.Record(META_MOVETO, {5, 0}).Record(META_LINETO, {5, 6}); // y, x
    EXPECT_EQ(Play()[5], "######..");
}

TEST_F(KWmfFixture, WindowAndViewportMapLogicalUnitsToPixels) {
    // Origins and extents are stored y first. Ten units make a pixel on both axes: x 160 maps to
    // (160 - 100) * 10 / 100 + 2 = 8, and y 140 to (140 - 100) * 5 / 50 + 1 = 5.
    w.Record(META_SETMAPMODE, {MM_ANISOTROPIC})
        .Record(META_SETWINDOWORG, {100, 100})
        .Record(META_SETWINDOWEXT, {50, 100})
        .Record(META_SETVIEWPORTORG, {1, 2})
        .Record(META_SETVIEWPORTEXT, {5, 10})
        .Raw(META_CREATEPENINDIRECT, WmfPen(PS_NULL, 0, 0))
        .Record(META_SELECTOBJECT, {2})
        .Record(META_RECTANGLE, {140, 160, 100, 100}); // (100,100)-(160,140) logical: (2,1)-(8,5) pixels
    // A null pen leaves the fill one pixel short on the right and bottom.
    EXPECT_EQ(Play(), (Rows{"........", "..ooooo.", "..ooooo.", "..ooooo.", "........", "........"}));
    // The mapping was the picture's own and is gone after play.
    EXPECT_EQ(GetMapMode(canvas.dc), MM_TEXT);
}

// Each shape record against the GDI call it stands for, made directly on a second canvas.
struct KShapeCase {
    const char* name;
    std::function<void(KWmfWriter&)> record;
    std::function<void(HDC)> direct;
};

// Single parameters are stored in the reverse order of the call's arguments, while point lists
// keep x before y. In the arc record the end point (0, 13) therefore comes first, then the start
// (18, 0), then bottom, right, top and left. The direct calls must use the same numbers for the
// comparison to mean anything.
TEST(WmfShapes, EachShapeRecordDrawsWhatItsCallDraws) {
    const KShapeCase cases[] = {
        {"ellipse",
         [](KWmfWriter& w) {
             w.Record(META_ELLIPSE, {13, 17, 2, 1});
         },
         [](HDC dc) { Ellipse(dc, 1, 2, 17, 13); }},
        {"round rect",
         [](KWmfWriter& w) {
             w.Record(META_ROUNDRECT, {6, 8, 13, 17, 2, 1});
         },
         [](HDC dc) { RoundRect(dc, 1, 2, 17, 13, 8, 6); }},
        {"arc",
         [](KWmfWriter& w) {
             w.Record(META_ARC, {13, 0, 0, 18, 13, 17, 2, 1});
         },
         [](HDC dc) { Arc(dc, 1, 2, 17, 13, 18, 0, 0, 13); }},
        {"pie",
         [](KWmfWriter& w) {
             w.Record(META_PIE, {13, 0, 0, 18, 13, 17, 2, 1});
         },
         [](HDC dc) { Pie(dc, 1, 2, 17, 13, 18, 0, 0, 13); }},
        {"chord",
         [](KWmfWriter& w) {
             w.Record(META_CHORD, {13, 0, 0, 18, 13, 17, 2, 1});
         },
         [](HDC dc) { Chord(dc, 1, 2, 17, 13, 18, 0, 0, 13); }},
        {"polygon",
         [](KWmfWriter& w) {
             w.Record(META_POLYGON, {3, 1, 1, 15, 3, 4, 12});
         },
         [](HDC dc) {
             const POINT p[] = {{1, 1}, {15, 3}, {4, 12}};
             Polygon(dc, p, 3);
         }},
        {"polyline",
         [](KWmfWriter& w) {
             w.Record(META_POLYLINE, {3, 1, 1, 15, 3, 4, 12});
         },
         [](HDC dc) {
             const POINT p[] = {{1, 1}, {15, 3}, {4, 12}};
             Polyline(dc, p, 3);
         }},
        {"poly-polygon",
         [](KWmfWriter& w) {
             // The polygon count is followed by the points of each polygon, and then by all points
             // in one run.
             w.Record(META_POLYPOLYGON, {2, 3, 3, 1, 1, 8, 1, 1, 8, 10, 10, 17, 10, 17, 3});
         },
         [](HDC dc) {
             const POINT p[] = {{1, 1}, {8, 1}, {1, 8}, {10, 10}, {17, 10}, {17, 3}};
             const INT counts[] = {3, 3};
             PolyPolygon(dc, p, counts, 2);
         }},
        {"move and line",
         [](KWmfWriter& w) {
             w.Record(META_MOVETO, {2, 3}).Record(META_LINETO, {12, 16});
         },
         [](HDC dc) {
             MoveToEx(dc, 3, 2, nullptr);
             LineTo(dc, 16, 12);
         }},
        {"pixel",
         [](KWmfWriter& w) {
             w.Raw(META_SETPIXEL, Join(KWmfWriter::Colour(kBlack), {4, 5}));
         },
         [](HDC dc) { SetPixel(dc, 5, 4, kBlack); }},
        {"pattern blit",
         [](KWmfWriter& w) {
             // A raster operation is stored low WORD first: 0x21, 0xF0 is 0x00F00021, PATCOPY. The
             // same pair opens the other pattern blits here.
             w.Raw(META_PATBLT, Join({0x21, 0xF0}, {5, 6, 3, 2}));
         },
         [](HDC dc) { PatBlt(dc, 2, 3, 6, 5, PATCOPY); }},
    };
    for (const KShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        KDibDC played(20, 15), direct(20, 15);
        played.Fill(kWhite);
        direct.Fill(kWhite);
        // A new writer and fresh canvases for each case, so no shape can show through in the next
        // one.
        KWmfWriter w;
        w.objects = 2;
        w.Raw(META_CREATEPENINDIRECT, WmfPen(PS_SOLID, 1, kBlack));
        w.Raw(META_CREATEBRUSHINDIRECT, WmfBrush(BS_SOLID, kRed));
        w.Record(META_SELECTOBJECT, {0}).Record(META_SELECTOBJECT, {1});
        c.record(w);
        HMETAFILE mf = w.Make();
        ASSERT_TRUE(PlayMetaFile(played.dc, mf));
        DeleteMetaFile(mf);
        HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
        HBRUSH brush = CreateSolidBrush(kRed);
        HGDIOBJ oldPen = SelectObject(direct.dc, pen), oldBrush = SelectObject(direct.dc, brush);
        c.direct(direct.dc);
        // GDI objects must leave the DC before they are deleted.
        SelectObject(direct.dc, oldPen);
        SelectObject(direct.dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
        EXPECT_EQ(Picture(played), Picture(direct));
        EXPECT_NE(Picture(played), Picture(KDibDC(20, 15))) << "the shape drew nothing";
    }
}

// The green brush has to land in slot 0, because otherwise the later null pen would find no slot
// in a table of four. The black pen is still selected when its slot is deleted, but the null pen
// replaces it before anything is drawn. That pen also keeps the fills a pixel short, so each 3 x 3
// rectangle shows 2 x 2 pixels.
TEST_F(KWmfFixture, NewObjectsTakeTheLowestFreeSlot) {
    w.Raw(META_CREATEBRUSHINDIRECT, WmfBrush(BS_SOLID, kBlue)) // slot 2
        .Record(META_DELETEOBJECT, {0})
        .Raw(META_CREATEBRUSHINDIRECT, WmfBrush(BS_SOLID, kGreen)) // slot 0 again
        .Raw(META_CREATEPENINDIRECT, WmfPen(PS_NULL, 0, 0))        // slot 3
        .Record(META_SELECTOBJECT, {3})
        .Record(META_SELECTOBJECT, {0})
        .Record(META_RECTANGLE, {3, 3, 0, 0})
        .Record(META_SELECTOBJECT, {2})
        .Record(META_RECTANGLE, {3, 6, 0, 3});
    EXPECT_EQ(Play(), (Rows{"gg.bb...", "gg.bb...", "........", "........", "........", "........"}));
}

TEST_F(KWmfFixture, PlayPutsBackTheDcAndSparesTheCallersSavedStates) {
    // Gives the unmatched restore record a state of the caller's that it could wrongly pop; the
    // last check proves that this level still exists.
    const int callerLevel = SaveDC(canvas.dc);
    HGDIOBJ pen = GetCurrentObject(canvas.dc, OBJ_PEN);
    w.Record(META_SETBKMODE, {TRANSPARENT})
        .Record(META_SAVEDC, {})
        .Record(META_RESTOREDC, {-1})
        .Record(META_RESTOREDC, {-1}) // would be the caller's state: ignored
        .Record(META_RECTANGLE, {2, 2, 0, 0});
    // The rectangle comes after the ignored restore, so its pixels show that the play went on. At
    // 2 x 2 it is all outline.
    EXPECT_EQ(Play()[0], "##......");
    EXPECT_EQ(GetBkMode(canvas.dc), OPAQUE);
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PEN), pen);
    EXPECT_TRUE(RestoreDC(canvas.dc, callerLevel));
}

TEST_F(KWmfFixture, ClipRecordsNarrowTheDrawing) {
    // Bottom, right, top, left again: the clip is x 2 to 5 and y 1 to 4, less the single pixel (3,
    // 2). The blit covers the whole canvas, so the picture shows the clip itself.
    w.Record(META_INTERSECTCLIPRECT, {5, 6, 1, 2})
        .Record(META_EXCLUDECLIPRECT, {3, 4, 2, 3})
        .Raw(META_PATBLT, Join({0x21, 0xF0}, {6, 8, 0, 0}));
    EXPECT_EQ(Play(), (Rows{"........", "..oooo..", "..o.oo..", "..oooo..", "..oooo..", "........"}));
}

TEST_F(KWmfFixture, TheDcsClipLimitsEvenAPictureThatSelectsNoClip) {
    HRGN clip = CreateRectRgn(1, 1, 4, 3);
    SelectClipRgn(canvas.dc, clip);
    // The DC holds its own copy of a selected clip, so the region can go at once.
    DeleteObject(clip);
    w.Record(META_SELECTCLIPREGION, {2}) // an empty slot: no clip region
        .Raw(META_PATBLT, Join({0x21, 0xF0}, {6, 8, 0, 0}));
    EXPECT_EQ(Play(), (Rows{"........", ".ooo....", ".ooo....", "........", "........", "........"}));
}

// The DC's clip covers x 0 to 2 and the record's region x 1 to 5, so only columns 1 and 2 of rows
// 1 and 2 may be painted. If the region replaced the clip, the red would run on to column 5.
TEST_F(KWmfFixture, ARegionSelectedAsClipStaysInsideTheDcsClip) {
    HRGN clip = CreateRectRgn(0, 0, 3, 6);
    SelectClipRgn(canvas.dc, clip);
    DeleteObject(clip);
    // Region16: one scan from y 1 to 3 with the span x 1 to 6.
    w.Raw(META_CREATEREGION, {0, 6, 0, 0, 0, 1, 0, 1, 1, 6, 3, 2, 1, 3, 1, 6, 2}) // slot 2
        .Record(META_SELECTCLIPREGION, {2})
        .Raw(META_PATBLT, Join({0x21, 0xF0}, {6, 8, 0, 0}));
    EXPECT_EQ(Play(), (Rows{"........", ".oo.....", ".oo.....", "........", "........", "........"}));
}

TEST_F(KWmfFixture, StretchDibScalesItsPicture) {
    // Four distinct colours make a swapped axis or a flipped picture visible. Each source pixel
    // becomes a 2 x 2 block, starting at (2, 1).
    const std::vector<uint16_t> dib = PackedDib24(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x000000});
    // rop, usage, source h, w, y, x, dest h, w, y, x
    w.Raw(META_STRETCHDIB, Join({0x0020, 0x00CC, DIB_RGB_COLORS, 2, 2, 0, 0, 4, 4, 1, 2}, dib));
    EXPECT_EQ(Play(), (Rows{"........", "..oogg..", "..oogg..", "..bb##..", "..bb##..", "........"}));
}

TEST_F(KWmfFixture, DibBitBltCopiesPartOfItsPicture) {
    // Copying starts at source x 1, so red is left out, and green and blue land at x 4 and 5.
    const std::vector<uint16_t> dib = PackedDib24(3, 1, {0xFF0000, 0x00FF00, 0x0000FF});
    // rop, source y, x, height, width, dest y, x
    w.Raw(META_DIBBITBLT, Join({0x0020, 0x00CC, 0, 1, 1, 2, 2, 4}, dib));
    EXPECT_EQ(Play()[2], "....gb..");
}

// The old records carry a device bitmap: type, width, height, bytes a row, planes and bits a pixel, then
// WORD-aligned rows top first. A 1-bit one takes the DC's text (0) and background (1) colours.
TEST_F(KWmfFixture, OldBitmapRecordsPlayTheirDeviceBitmaps) {
    // A 24-bit 3 x 1 bitmap: red, green, blue (bytes blue, green, red), its row padded to 10 bytes.
    const std::vector<uint16_t> colour = {0, 3, 1, 10, 0x1801, 0x0000, 0x00FF, 0x00FF, 0x00FF, 0x0000};
    // A 1-bit 4 x 2 bitmap: 1010, 0110.
    const std::vector<uint16_t> mono = {0, 4, 2, 2, 0x0101, 0x00A0, 0x0060};
    // Colours are passed low WORD first, and set before the 1-bit bitmap is drawn. Its bits 1010
    // then come out green, blue, green, blue, and 0110 as blue, green, green, blue, each row
    // doubled in height. The last record claims 4 bytes for a row that needs 9, and its pixel at
    // (7, 1) stays white. In 0x1801 the low byte is the one plane and the high byte the 24 bits.
    w.Record(META_SETTEXTCOLOR, {int(kBlue & 0xFFFF), int(kBlue >> 16)})
        .Record(META_SETBKCOLOR, {int(kGreen & 0xFFFF), int(kGreen >> 16)})
        // rop, source y, x, height, width, dest y, x
        .Raw(META_BITBLT, Join({0x0020, 0x00CC, 0, 1, 1, 2, 0, 5}, colour))
        // rop, source height, width, y, x, dest height, width, y, x
        .Raw(META_STRETCHBLT, Join({0x0020, 0x00CC, 2, 4, 0, 0, 4, 4, 2, 0}, mono))
        .Raw(META_BITBLT, Join({0x0020, 0x00CC, 0, 0, 1, 1, 1, 7}, {0, 3, 1, 4, 0x1801, 0, 0})); // too short
    EXPECT_EQ(Play(), (Rows{".....gb.", "........", "gbgb....", "gbgb....", "bggb....", "bggb...."}));
}

TEST_F(KWmfFixture, DibPatternBrushShowsItsOwnColours) {
    const std::vector<uint16_t> dib = PackedDib24(2, 1, {0x0000FF, 0x00FF00});
    // The brush goes into slot 2. Its two pixels repeat across the four that are painted.
    w.Raw(META_DIBCREATEPATTERNBRUSH, Join({BS_DIBPATTERN, DIB_RGB_COLORS}, dib)) // slot 2
        .Record(META_SELECTOBJECT, {2})
        .Raw(META_PATBLT, Join({0x21, 0xF0}, {1, 4, 0, 0}));
    EXPECT_EQ(Play()[0], "bgbg....");
}

TEST(WmfTargets, OneBitTargetTakesThePictureInBlackAndWhite) {
    KDibDC mono(8, 2, 1, false, MonoTable());
    mono.Fill(kWhite);
    KWmfWriter w;
    w.objects = 1;
    w.Raw(META_CREATEBRUSHINDIRECT, WmfBrush(BS_SOLID, kBlack)).Record(META_SELECTOBJECT, {0});
    w.Raw(META_PATBLT, Join({0x21, 0xF0}, {1, 3, 1, 2}));
    HMETAFILE mf = w.Make();
    PlayMetaFile(mono.dc, mf);
    DeleteMetaFile(mf);
    EXPECT_EQ(mono.Row(0)[0], 0xFF);
    // A set bit is white and the leftmost pixel is the highest bit, so the blit of three pixels
    // from x 2 clears bits 5 to 3.
    EXPECT_EQ(mono.Row(1)[0], 0b11000111);
}

// The graphics context's filter: key-coloured pens become null ones in a modified copy of the record.
int NullKeyPens(HDC hdc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM key) {
    // Other records are played unchanged, and their result decides whether the enumeration goes
    // on.
    if (record->rdFunction != META_CREATEPENINDIRECT)
        return PlayMetaFileRecord(hdc, table, record, static_cast<UINT>(objects));
    // The size counts WORDs, hence the doubled byte count. After three header WORDs come style at
    // 3, width at 4 and 5 and colour at 6 and 7, so a pen record must have at least 8. The copy
    // need only last for the call that plays it.
    std::vector<uint16_t> copy(record->rdSize);
    std::memcpy(copy.data(), record, copy.size() * 2);
    COLORREF color;
    std::memcpy(&color, &copy[6], 4);
    if (color == static_cast<COLORREF>(key))
        copy[3] = PS_NULL;
    // The pen must still be created, even as a null one: it fills slot 0, and the records after it
    // select slots by number.
    PlayMetaFileRecord(hdc, table, reinterpret_cast<METARECORD*>(copy.data()), static_cast<UINT>(objects));
    return 1;
}

TEST_F(KWmfFixture, TheHookCanPlayAModifiedCopyOfARecord) {
    w.Record(META_RECTANGLE, {5, 6, 1, 1});
    HMETAFILE mf = w.Make();
    EXPECT_TRUE(EnumMetaFile(canvas.dc, mf, NullKeyPens, static_cast<LPARAM>(kBlack)));
    DeleteMetaFile(mf);
    // Without an outline only the fill is left, a pixel short on the right and bottom: x 1 to 4
    // and y 1 to 3.
    EXPECT_EQ(Picture(canvas),
              (Rows{"........", ".oooo...", ".oooo...", ".oooo...", "........", "........"}));
}

int CountRecords(HDC, HANDLETABLE*, METARECORD*, int, LPARAM count) {
    // The address of the caller's counter travels in the LPARAM. Returning 1 keeps the enumeration
    // going; nothing is played.
    ++*reinterpret_cast<int*>(count);
    return 1;
}

TEST_F(KWmfFixture, TheHookSeesEveryRecordButTheEnd) {
    int count = 0;
    HMETAFILE mf = w.Make();
    EXPECT_TRUE(EnumMetaFile(canvas.dc, mf, CountRecords, reinterpret_cast<LPARAM>(&count)));
    DeleteMetaFile(mf);
    // Two creates and two selects from SetUp; the end record Bytes adds is not passed to the hook.
    EXPECT_EQ(count, 4);
}

// Broken records end the picture: what came before stays, nothing after is drawn.
struct KBrokenCase {
    const char* name;
    std::function<void(KWmfWriter&)> record;
};

// Each case sits between two one-pixel blits. The one at (0, 0) must appear and the one at (7, 5)
// must not, and the play must report failure. The metafile itself is still accepted when it is
// made, as the fault lies in a record and is met only in playing.
TEST_F(KWmfFixture, ABrokenRecordEndsThePictureQuietly) {
    const KBrokenCase cases[] = {
        {"runs past the end",
         [](KWmfWriter& w) {
             w.Raw(META_RECTANGLE, {5, 6, 1, 1}, 5000);
         }},
        {"size below the header",
         [](KWmfWriter& w) {
             // A size of 0 would never move a reader forward, and is below the 3 WORDs each record
             // needs.
             w.Raw(META_RECTANGLE, {5, 6, 1, 1}, 0);
         }},
        {"parameters short of the call",
         [](KWmfWriter& w) {
             w.Record(META_RECTANGLE, {5, 6});
         }},
        {"bad object index", [](KWmfWriter& w) { w.Record(META_SELECTOBJECT, {9}); }},
        {"empty slot", [](KWmfWriter& w) { w.Record(META_SELECTOBJECT, {3}); }},
        {"huge point count",
         [](KWmfWriter& w) {
             // The count promises far more points than the two that follow, so it has to be
             // checked against the record's size before any point is read.
             w.Record(META_POLYGON, {30000, 1, 1, 5, 5});
         }},
        {"huge polygon count",
         [](KWmfWriter& w) {
             w.Record(META_POLYPOLYGON, {65535, 3});
         }},
        {"poly-polygon points short",
         [](KWmfWriter& w) {
             w.Record(META_POLYPOLYGON, {1, 400, 1, 1});
         }},
        {"no free slot",
         [](KWmfWriter& w) {
             // Slots 2 and 3 take the first two brushes, and the third finds none.
             for (int i = 0; i < 3; ++i)
                 w.Raw(META_CREATEBRUSHINDIRECT, WmfBrush(BS_SOLID, kBlue));
         }},
    };
    for (const KBrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.Fill(kWhite);
        // A copy for every case leaves the fixture's writer as SetUp made it.
        KWmfWriter broken = w;
        broken.Raw(META_PATBLT, Join({0x21, 0xF0}, {1, 1, 0, 0}));
        c.record(broken);
        broken.Raw(META_PATBLT, Join({0x21, 0xF0}, {1, 1, 5, 7}));
        HMETAFILE mf = broken.Make();
        ASSERT_TRUE(mf);
        EXPECT_FALSE(PlayMetaFile(canvas.dc, mf));
        DeleteMetaFile(mf);
        EXPECT_EQ(canvas.At(0, 0), 0xFF0000u);
        EXPECT_EQ(canvas.At(7, 5), 0xFFFFFFu);
    }
}

TEST(WmfBits, OnlyAMetaHeaderMakesAMetafileAndItsBytesComeBack) {
    const std::vector<uint8_t> garbage(40, 0xAB);
    EXPECT_FALSE(SetMetaFileBitsEx(UINT(garbage.size()), garbage.data()));
    KWmfWriter w;
    w.Record(META_SETBKMODE, {TRANSPARENT});
    const std::vector<uint8_t> bytes = w.Bytes();
    HMETAFILE mf = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
    ASSERT_TRUE(mf);
    // With no buffer the call returns just the size needed: 9 header WORDs, 4 for the record and 3
    // for the end, 32 bytes.
    EXPECT_EQ(GetMetaFileBitsEx(mf, 0, nullptr), bytes.size());
    std::vector<uint8_t> back(bytes.size());
    EXPECT_EQ(GetMetaFileBitsEx(mf, UINT(back.size()), back.data()), bytes.size());
    EXPECT_EQ(back, bytes);
    EXPECT_TRUE(DeleteMetaFile(mf));
    EXPECT_FALSE(PlayMetaFile(HDC(), mf));
}

TEST(WmfBits, PlaceableHeaderGivesItsBoundingBox) {
    // The key takes the first four bytes, then come a handle and the box as signed little-endian
    // WORDs: 0xF6, 0xFF is -10, so the box is (-10, -10)-(90, 40), or 100 x 50. The bytes not
    // listed are zero, and the bounds are given all the same.
    uint8_t header[22] = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0xF6, 0xFF, 0xF6, 0xFF, 90, 0, 40, 0};
    RECT box;
    ASSERT_TRUE(GetPlaceableMetaFileBounds(header, sizeof header, &box));
    EXPECT_EQ(box.right - box.left, 100);
    EXPECT_EQ(box.bottom - box.top, 50);
    // One byte short of the 22-byte header is refused, as is a changed key below.
    EXPECT_FALSE(GetPlaceableMetaFileBounds(header, 21, &box));
    header[0] = 0;
    EXPECT_FALSE(GetPlaceableMetaFileBounds(header, sizeof header, &box));
}

} // namespace
