// The CGM importer on files made by the tests' writer: statuses, picture sizes, the turned-over y axis,
// colours (background inversion, indexed colours), text, markers, fonts, long elements, and turned
// ellipses as points. Pixels are probed in the rasterised picture.
#include "render/PictureTestUtil.h"
#include "render/QRVCgmImport.h"
#include "render/QRVEllipsePolygon.h"
#include "support/pictures/CgmWriter.h"

#include "../../fuzz/FuzzMemoryFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using P = CgmWriter::Parameters;

struct Cgm {
    uint16_t status = 0;
    int width = 0, height = 0;
    ReferenceImage picture;
    explicit Cgm(const std::vector<uint8_t>& bytes) {
        FuzzMemoryFile file(bytes.data(), bytes.size());
        QRVImportContext context;
        context.path = "test.cgm";
        status = readCgmFile(context, file);
        if (context.result) {
            const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(context.result));
            width = header->biWidth;
            height = header->biHeight;
            GlobalUnlock(context.result);
            picture = DrawGlobalDib(context.result);
            GlobalFree(context.result);
        }
    }
    // 0xRRGGBB of pixel (x, y) from the top left.
    uint32_t At(int x, int y) const {
        const uint8_t* p = picture.Pixel(x, y);
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0;

TEST(CgmImport, StatusesAndPictureSizes) {
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        uint16_t status;
        int width, height;
    } cases[] = {
        {"END METAFILE first", CgmWriter().Element(0, 2).End(), kImportBadCgm, 0, 0},
        {"empty file", {}, kImportReadError, 0, 0},
        {"square extent", CgmWriter().Start(0, 0, 100, 100).End(), 0, 600, 600},
        {"wide extent", CgmWriter().Start(0, 0, 1000, 500).End(), 0, 600, 300},
        {"tall extent", CgmWriter().Start(0, 0, 500, 1000).End(), 0, 300, 600},
        {"scaled extent", CgmWriter().Start(-20000, -20000, 20000, 20000).End(), 0, 600, 600},
        {"no extent", CgmWriter().Element(0, 1, P().String("x")).End(), 0, 600, 600},
        {"zero-width extent", CgmWriter().Start(5, 0, 5, 100).End(), kImportBadCgm, 0, 0},
        {"real VDC", CgmWriter().Element(0, 1, P().String("x")).Element(1, 3, P().Int(1)).End(),
         kImportBadCgm, 0, 0},
        {"32-bit integers", CgmWriter().Element(0, 1, P().String("x")).Element(1, 4, P().Int(32)).End(),
         kImportBadCgm, 0, 0},
    };
    for (const auto& c : cases) {
        Cgm cgm(c.bytes);
        EXPECT_EQ(cgm.status, c.status) << c.what;
        EXPECT_EQ(cgm.width, c.width) << c.what;
        EXPECT_EQ(cgm.height, c.height) << c.what;
    }
    Cgm white(CgmWriter().Start(0, 0, 100, 100).End());
    for (const auto& [x, y] : {std::pair{0, 0}, {599, 599}, {300, 300}})
        EXPECT_EQ(white.At(x, y), kWhite);

    // A polyline cut off in the middle.
    std::vector<uint8_t> cut =
        CgmWriter().Start(0, 0, 100, 100).Element(4, 1, P().Ints({0, 0, 50, 50, 100, 0})).End();
    cut.resize(cut.size() - 6);
    EXPECT_EQ(Cgm(cut).status, kImportReadError);
}

TEST(CgmImport, ParametersOfTenKilobytesAreReadAndMoreAreRefused) {
    std::vector<uint8_t> exact;
    P points;
    for (int i = 0; i < 2560; ++i)
        points.Ints({i % 100, i % 7});
    ASSERT_EQ(points.bytes.size(), 10240u);
    // Partitions of odd lengths are padded to even ones, which belong to the parameters.
    P over = points;
    over.Int(1);
    EXPECT_EQ(Cgm(CgmWriter().Start(0, 0, 100, 100).Element(4, 1, points.bytes, 1000).End()).status, 0);
    EXPECT_EQ(Cgm(CgmWriter().Start(0, 0, 100, 100).Element(4, 1, over.bytes, 1000).End()).status,
              kImportBadCgm);
}

TEST(CgmImport, ThePicturesYAxisPointsUp) {
    // A filled square at the extent's top left, (0, 1000) being its corner.
    Cgm cgm(CgmWriter().Start(0, 0, 1000, 1000).Element(4, 11, P().Ints({0, 1000, 100, 900})).End());
    ASSERT_EQ(cgm.status, 0);
    EXPECT_EQ(cgm.At(5, 5), kBlack);
    EXPECT_EQ(cgm.At(50, 50), kBlack);
    EXPECT_EQ(cgm.At(5, 594), kWhite);
    EXPECT_EQ(cgm.At(300, 300), kWhite);
}

TEST(CgmImport, BackgroundColourInvertsTheColoursTheFileDidNotSet) {
    // Blue background: the default black fill becomes yellow; an explicit red stays red when a background
    // follows it.
    Cgm inverted(CgmWriter()
                     .Start(0, 0, 1000, 1000)
                     .Element(2, 7, P().Byte(0).Byte(0).Byte(255))
                     .Element(4, 11, P().Ints({0, 1000, 100, 900}))
                     .End());
    ASSERT_EQ(inverted.status, 0);
    EXPECT_EQ(inverted.At(300, 300), 0x0000FFu);
    EXPECT_EQ(inverted.At(20, 20), 0xFFFF00u);
    Cgm kept(CgmWriter()
                 .Start(0, 0, 1000, 1000)
                 .Element(5, 23, P().Byte(255).Byte(0).Byte(0))
                 .Element(2, 7, P().Byte(0).Byte(0).Byte(255))
                 .Element(4, 11, P().Ints({0, 1000, 100, 900}))
                 .End());
    ASSERT_EQ(kept.status, 0);
    EXPECT_EQ(kept.At(300, 300), 0x0000FFu);
    EXPECT_EQ(kept.At(20, 20), 0xFF0000u);
}

TEST(CgmImport, IndexedColoursComeFromTheTableOrTheBackground) {
    const std::vector<uint8_t> bytes = CgmWriter()
                                           .Start(0, 0, 1000, 1000)
                                           .Element(2, 2, P().Int(0))
                                           .Element(5, 34, P().Int(5).Byte(0).Byte(255).Byte(0))
                                           .Element(5, 23, P().Byte(5))
                                           .Element(4, 11, P().Ints({0, 1000, 100, 900}))
                                           .Element(5, 23, P().Byte(6))
                                           .Element(4, 11, P().Ints({900, 100, 1000, 0}))
                                           .End();
    Cgm cgm(bytes);
    ASSERT_EQ(cgm.status, 0);
    EXPECT_EQ(cgm.At(20, 20), 0x00FF00u);
    EXPECT_EQ(cgm.At(590, 590), kWhite); // index 6 was never set: the background colour
}

TEST(CgmImport, TextAppendsAndFontsFollowTheirNames) {
    CgmReaderState state;
    const std::vector<uint8_t> bytes = CgmWriter()
                                           .Start(0, 0, 1000, 1000)
                                           .Element(1, 13, P().String("Times-BoldItalic").String("Courier"))
                                           .Element(5, 10, P().Int(1))
                                           .Element(5, 15, P().Int(100))
                                           .Element(4, 4, P().Ints({100, 500, 0}).String("Hello"))
                                           .Element(4, 6, P().Int(1).String(" world"))
                                           .End();
    FuzzMemoryFile file(bytes.data(), bytes.size());
    state.file = &file;
    HDC dc = CreateMetaFileA(nullptr);
    std::vector<int> answers;
    uint32_t got = 0;
    ASSERT_TRUE(file.Read(state.block.data(), CgmReaderState::kBlockSize, got));
    state.blockValid = got;
    for (int i = 0; i < 6; ++i)
        answers.push_back(interpretCgmElement(dc, state));
    EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(state.font.lfWeight, 700);
    EXPECT_EQ(state.font.lfItalic, 1);
    EXPECT_STREQ(state.font.lfFaceName, "Times New Roman");
    EXPECT_EQ(state.font.lfHeight, -138);
    interpretCgmElement(dc, state);
    interpretCgmElement(dc, state);
    EXPECT_EQ(std::string(state.text, size_t(state.textLength)), "Hello world");
    EXPECT_EQ(state.textPosition.x, 100);
    EXPECT_EQ(state.textPosition.y, 500);
    EXPECT_EQ(interpretCgmElement(dc, state), kCgmEnd);
    DeleteMetaFile(CloseMetaFile(dc));

    CgmReaderState courier;
    courier.fontList[1][0] = 'C';
    std::strcpy(courier.fontList[1].data(), "Courier");
    courier.font.lfWeight = 700;
    courier.parameterLength = 2;
    courier.parameters[0] = 0;
    courier.parameters[1] = 2;
    // TEXT FONT INDEX 2 through a file of that one element after BEGIN METAFILE.
    const std::vector<uint8_t> one =
        CgmWriter().Element(0, 1).Element(5, 10, P().Int(2)).Element(0, 2).Bytes();
    FuzzMemoryFile oneFile(one.data(), one.size());
    courier.file = &oneFile;
    HDC dc2 = CreateMetaFileA(nullptr);
    ASSERT_TRUE(oneFile.Read(courier.block.data(), CgmReaderState::kBlockSize, got));
    courier.blockValid = got;
    interpretCgmElement(dc2, courier);
    interpretCgmElement(dc2, courier);
    EXPECT_EQ(courier.font.lfWeight, 400);
    EXPECT_EQ(courier.font.lfItalic, 0);
    EXPECT_STREQ(courier.font.lfFaceName, "Arial");
    DeleteMetaFile(CloseMetaFile(dc2));

    // The text is drawn: dark pixels to the right of its point, none far from it.
    Cgm drawn(bytes);
    ASSERT_EQ(drawn.status, 0);
    int dark = 0;
    for (int y = 250; y < 300; ++y)
        for (int x = 60; x < 400; ++x)
            dark += drawn.At(x, y) != kWhite;
    EXPECT_GT(dark, 50);
    EXPECT_EQ(drawn.At(500, 500), kWhite);
}

TEST(CgmImport, APolymarkerDrawsAMarkerAtEachPoint) {
    const std::vector<uint8_t> bytes = CgmWriter()
                                           .Start(0, 0, 1000, 1000)
                                           .Element(5, 6, P().Int(1))
                                           .Element(5, 7, P().Int(40))
                                           .Element(4, 3, P().Ints({100, 900, 500, 500, 900, 100}))
                                           .End();
    Cgm cgm(bytes);
    ASSERT_EQ(cgm.status, 0);
    EXPECT_EQ(cgm.At(60, 60), kBlack);
    EXPECT_EQ(cgm.At(300, 300), kBlack);
    EXPECT_EQ(cgm.At(540, 540), kBlack);
    EXPECT_EQ(cgm.At(180, 180), kWhite);
}

TEST(CgmImport, TurnedEllipsesAreFilledAsPolygons) {
    // Centre (500, 500), a diameter end at (700, 700) and a second semi-axis of 100.
    const std::vector<uint8_t> bytes =
        CgmWriter().Start(0, 0, 1000, 1000).Element(4, 17, P().Ints({500, 500, 700, 700, 430, 570})).End();
    Cgm cgm(bytes);
    ASSERT_EQ(cgm.status, 0);
    EXPECT_EQ(cgm.At(300, 300), kBlack);
    EXPECT_EQ(cgm.At(390, 210), kBlack); // along the first diameter (up and to the right)
    EXPECT_EQ(cgm.At(210, 210), kWhite); // across it, past the second semi-axis
}

// The records a file's elements leave in the metafile: function and parameter words, after the header.
std::vector<std::pair<uint16_t, std::vector<uint16_t>>> RecordedElements(const std::vector<uint8_t>& bytes) {
    CgmReaderState state;
    FuzzMemoryFile file(bytes.data(), bytes.size());
    state.file = &file;
    uint32_t got = 0;
    file.Read(state.block.data(), CgmReaderState::kBlockSize, got);
    state.blockValid = got;
    HDC dc = CreateMetaFileA(nullptr);
    while (interpretCgmElement(dc, state) == kCgmGoOn) {
    }
    HMETAFILE metafile = CloseMetaFile(dc);
    std::vector<uint8_t> bits(GetMetaFileBitsEx(metafile, 0, nullptr));
    GetMetaFileBitsEx(metafile, UINT(bits.size()), bits.data());
    DeleteMetaFile(metafile);
    std::vector<std::pair<uint16_t, std::vector<uint16_t>>> records;
    const auto word = [&](size_t at) { return uint16_t(bits[at] | bits[at + 1] << 8); };
    for (size_t at = 18; at + 6 <= bits.size();) {
        const size_t words = size_t(word(at)) | size_t(word(at + 2)) << 16;
        if (words < 3 || at + words * 2 > bits.size())
            break;
        std::vector<uint16_t> parameters;
        for (size_t k = 3; k < words; ++k)
            parameters.push_back(word(at + k * 2));
        records.emplace_back(word(at + 4), parameters);
        at += words * 2;
    }
    return records;
}

TEST(CgmImport, FilledShapesTakeTheirPenByTheEdgeRuleAndDeleteWhatTheyMade) {
    // A solid interior without edges: no pen; a hollow one: the edge style in the fill colour; visible edges:
    // the edge pen.
    const std::vector<uint8_t> bytes = CgmWriter()
                                           .Start(0, 0, 1000, 1000)
                                           .Element(4, 11, P().Ints({0, 0, 10, 10}))
                                           .Element(5, 22, P().Int(4))
                                           .Element(5, 23, P().Byte(255).Byte(0).Byte(0))
                                           .Element(5, 27, P().Int(2))
                                           .Element(4, 11, P().Ints({0, 0, 10, 10}))
                                           .Element(5, 30, P().Int(1))
                                           .Element(5, 29, P().Byte(0).Byte(0).Byte(255))
                                           .Element(4, 11, P().Ints({0, 0, 10, 10}))
                                           .End();
    // The pen each rectangle is drawn with is the last one made before it; each primitive deletes what it
    // made: three pens and the solid brush (a hollow brush is the stock one, and so are the objects selected
    // back after the first primitive).
    std::vector<std::vector<uint16_t>> pens;
    std::vector<uint16_t> lastPen;
    int deleted = 0;
    for (const auto& [function, parameters] : RecordedElements(bytes)) {
        if (function == META_CREATEPENINDIRECT)
            lastPen = parameters;
        else if (function == META_RECTANGLE)
            pens.push_back(lastPen);
        deleted += function == META_DELETEOBJECT;
    }
    ASSERT_EQ(pens.size(), 3u);
    EXPECT_EQ(pens[0][0], PS_NULL);
    EXPECT_EQ(pens[1][0], PS_DASH);
    EXPECT_EQ(uint32_t(pens[1][3] | pens[1][4] << 16), 0x020000FFu); // the fill colour, palette-relative
    EXPECT_EQ(pens[2][0], PS_DASH);
    EXPECT_EQ(uint32_t(pens[2][3] | pens[2][4] << 16), 0x02FF0000u); // the edge colour
    EXPECT_EQ(deleted, 4);
}

TEST(EllipsePolygon, OutlineRunsAnticlockwiseFromBelowTheCentreAndIsSymmetric) {
    const POINT c{1000, 1000};
    std::vector<POINT> points;
    ASSERT_EQ(
        polygoniseEllipse(c, POINT{1300, 1000}, POINT{1000, 900}, POINT{}, POINT{}, kEllipseOutline, points),
        0);
    ASSERT_EQ(points.size() % 4, 0u);
    const size_t n = points.size() / 4;
    EXPECT_EQ(n, 301u); // columns 0 to 300
    EXPECT_EQ(points[0].x, 1000);
    EXPECT_EQ(points[0].y, 1100);
    EXPECT_GT(points[1].x, points[0].x);
    for (size_t i = 0; i < 2 * n; ++i) {
        EXPECT_EQ(points[i + 2 * n].x, 2 * c.x - points[i].x);
        EXPECT_EQ(points[i + 2 * n].y, 2 * c.y - points[i].y);
    }

    // The arc from the right (vector (1, 0)) up to the top (vector (0, 1)).
    ASSERT_EQ(polygoniseEllipse(c, POINT{1300, 1000}, POINT{1000, 900}, POINT{1, 0}, POINT{0, 1}, kEllipseArc,
                                points),
              0);
    EXPECT_NEAR(points.front().x, 1300, 1);
    EXPECT_NEAR(points.front().y, 1000, 2);
    EXPECT_NEAR(points.back().x, 1000, 2);
    EXPECT_NEAR(points.back().y, 900, 1);
    ASSERT_EQ(polygoniseEllipse(c, POINT{1300, 1000}, POINT{1000, 900}, POINT{1, 0}, POINT{0, 1}, kEllipsePie,
                                points),
              0);
    EXPECT_EQ(points.front().x, c.x);
    EXPECT_EQ(points.front().y, c.y);

    // Degenerate ellipses: no first diameter, no second one.
    EXPECT_EQ(polygoniseEllipse(c, c, POINT{1000, 900}, POINT{}, POINT{}, kEllipseOutline, points), 101);
    EXPECT_EQ(polygoniseEllipse(c, POINT{1300, 1000}, c, POINT{}, POINT{}, kEllipseOutline, points), 101);
}

} // namespace
