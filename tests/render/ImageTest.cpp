// Pictures of page objects drawn onto a 24-bit canvas: the four placement modes, sources that do not start
// at the top, keys from the placement or the file, hit tests against the mask, the palette test, and
// placeable metafiles.
#include "render/QRVDIB.h"
#include "render/QRVDIBResourceImage.h"
#include "render/QRVGraphicsContext.h"
#include "render/QRVInternalImage.h"
#include "render/QRVMetaFileImage.h"
#include "render/QRVPalette.h"
#include "resources/QRVExternalResourceIdentifier.h"
#include "resources/ResourceTestApp.h"
#include "support/pictures/PictureWriters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Draws page pictures into an off-screen bitmap and reads single pixels back to see where each one
// landed. A test writes a picture file, opens it as a resource through the fixture, builds an
// image from the resource number and a Placement, locks it and draws it onto a Canvas. The bitmap
// images need Lock before drawing, while the metafile image is ready once constructed. Canvases
// start out in this grey, which the test pictures avoid, so a pixel that still has it was not
// painted.
constexpr uint32_t kBackground = 0x808080;

// A top-down 24-bit section filled with the background, drawn through a graphics context.
struct Canvas {
    int width, height;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
    uint8_t* bits = nullptr;

    // GDI allocates the pixel memory together with the section and returns its address in out, so
    // bits is valid only as long as the bitmap exists.
    Canvas(int w, int h) : width(w), height(h) {
        BITMAPINFOHEADER info{};
        info.biSize = 40;
        info.biWidth = w;
        // A negative height makes the section top-down: row 0 lies first in memory and At needs no
        // flipping.
        info.biHeight = -h;
        info.biPlanes = 1;
        info.biBitCount = 24;
        void* out = nullptr;
        dc = CreateCompatibleDC(HDC());
        bitmap =
            CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &out, HANDLE(), 0);
        bits = static_cast<uint8_t*>(out);
        previous = SelectObject(dc, bitmap);
        // One byte value fills everything, which gives kBackground only because its three channels
        // are equal.
        std::memset(bits, 0x80, Stride() * size_t(h));
    }
    ~Canvas() {
        // The bitmap has to leave the context first, as GDI does not delete a bitmap that is still
        // selected.
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Bytes per row, rounded up to a multiple of four as DIB rows are: 201 pixels take 603 bytes
    // and so 604.
    size_t Stride() const { return (size_t(width) * 3 + 3) & ~size_t(3); }
    // Turns the stored blue, green, red into 0xRRGGBB, the form the tests write colours in.
    // Nothing checks the range, so x and y must lie on the canvas.
    uint32_t At(int x, int y) const {
        const uint8_t* p = bits + Stride() * size_t(y) + size_t(x) * 3;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
};

class ImageTest : public ::testing::Test {
protected:
    // Resource goes through this manager, so it has to exist before a test body runs.
    void SetUp() override { m_App.resourceManager = std::make_unique<QRVResourceManager>(); }

    uint32_t Resource(const std::vector<uint8_t>& bytes, const char* extension, int32_t kind) {
        // The running number keeps the files of one test apart, so a later picture does not
        // replace one that an earlier image still refers to. The count starts at 0 again with each
        // test, as each gets a new fixture.
        const std::string path = ::testing::TempDir() + "/picture" + std::to_string(m_Files++) + extension;
        EXPECT_TRUE(WriteFileBytes(path, bytes));
        return m_App.resourceManager->OpenExternalResource(
            QRVExternalResourceIdentifier(-1, path.c_str(), kind), 4, 0, 0);
    }
    uint32_t Picture(const BmpPicture& bmp) { return Resource(WriteBmp(bmp), ".bmp", 2); }
    static QRVImageLoadParams Placement(int32_t mode, int32_t keepAspect = 0) {
        QRVImageLoadParams params;
        params.m_DrawMode = mode;
        params.m_KeepAspect = keepAspect;
        return params;
    }
    static void Draw(QRVGfxImage& image, Canvas& canvas, const QRVRect& dest, const QRVRect& clip) {
        QRVGraphicsContext context(canvas.dc);
        EXPECT_TRUE(image.Draw(context, dest, clip));
    }

    ResourceTestApp m_App;
    int m_Files = 0;
};

TEST_F(ImageTest, CentredPictureInAnOddGapIsStretchedByOnePixel) {
    // A 100 × 50 picture, red in its first column and blue in its last, centred in 201 × 50.
    QRVDIBResourceImage image(Picture(Bmp24(100, 50,
                                            [](int x, int) {
                                                return x == 0 ? 0xFF0000u : x == 99 ? 0x0000FFu : 0x00FF00u;
                                            })),
                              Placement(kImageCentred));
    ASSERT_TRUE(image.Lock());
    // The gap is 201 - 100 = 101, which has no whole half. The picture is drawn 101 wide over
    // columns 50 to 150, leaving 50 columns of background on either side.
    Canvas canvas(201, 50);
    Draw(image, canvas, QRVRect(0, 0, 201, 50), QRVRect(0, 0, 201, 50));
    EXPECT_EQ(canvas.At(49, 10), kBackground);
    EXPECT_EQ(canvas.At(50, 10), 0xFF0000u);
    EXPECT_EQ(canvas.At(150, 10), 0x0000FFu);
    EXPECT_EQ(canvas.At(151, 10), kBackground);
}

TEST_F(ImageTest, TilesFillTheRectangleAndOnlyTheClipLimitsTheLast) {
    // 30 × 30 tiles with a red corner pixel: 4 across and 2 down over 100 × 40.
    QRVDIBResourceImage image(
        Picture(Bmp24(30, 30, [](int x, int y) { return x == 0 && y == 0 ? 0xFF0000u : 0x0000FFu; })),
        Placement(kImageTiled));
    ASSERT_TRUE(image.Lock());
    // Larger than the 120 × 60 that 4 × 2 tiles cover, so that both their overrun and its end can
    // be seen.
    Canvas wide(130, 70);
    Draw(image, wide, QRVRect(0, 0, 100, 40), QRVRect(0, 0, 130, 70));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(wide.At(30 * i, 30 * j), 0xFF0000u) << i << ", " << j;
    EXPECT_EQ(wide.At(119, 59), 0x0000FFu); // the last tiles run on past the rectangle
    EXPECT_EQ(wide.At(120, 10), kBackground);
    EXPECT_EQ(wide.At(10, 60), kBackground);
    Canvas clipped(130, 70);
    // The clip now equals the rectangle, and the same tiles are cut at column 100.
    Draw(image, clipped, QRVRect(0, 0, 100, 40), QRVRect(0, 0, 100, 40));
    EXPECT_EQ(clipped.At(99, 39), 0x0000FFu);
    EXPECT_EQ(clipped.At(100, 10), kBackground);
}

TEST_F(ImageTest, SourcesBelowThePictureTopStartAtTheirRowInEveryMode) {
    // Row y of the picture has red y: a source from row 10 down starts with red 10.
    const uint32_t resource = Picture(Bmp24(20, 30, [](int, int y) { return uint32_t(y) << 16; }));
    for (int32_t mode : {kImageClipped, kImageStretched, kImageTiled, kImageCentred}) {
        SCOPED_TRACE(mode);
        QRVImageLoadParams params = Placement(mode);
        // Only the top is set; Lock is expected to complete the source from the picture's size,
        // giving 0, 10, 20, 30.
        params.m_Source.top = 10;
        QRVDIBResourceImage image(resource, params);
        ASSERT_TRUE(image.Lock());
        EXPECT_EQ(image.GetParams().m_Source, QRVRect(0, 10, 20, 30));
        Canvas canvas(20, 40);
        // The source and the rectangle are both 20 × 20, so stretching and centring change no
        // pixel. The clip is taller because mode 0 paints rows 10 to 29, beyond the rectangle's
        // bottom.
        Draw(image, canvas, QRVRect(0, 0, 20, 20), QRVRect(0, 0, 20, 40));
        // Mode 0 draws the source at its own place; the others from the rectangle's top.
        const int top = mode == kImageClipped ? 10 : 0;
        EXPECT_EQ(canvas.At(5, top), 10u << 16);
        // Nine rows further down the red has grown by nine, which shows that rows follow in order
        // and unscaled.
        EXPECT_EQ(canvas.At(5, top + 9), 19u << 16);
    }
}

TEST_F(ImageTest, MagentaIsTransparentOnlyWithAKeyColour) {
    const uint32_t resource = Picture(Bmp24(4, 1, [](int x, int) { return x == 1 ? 0xFF00FFu : 0x00FF00u; }));
    for (int32_t transparency : {kImageOpaque, kImageKeyColour}) {
        QRVImageLoadParams params = Placement(kImageClipped);
        params.m_Transparency = transparency;
        QRVDIBResourceImage image(resource, params);
        ASSERT_TRUE(image.Lock());
        Canvas canvas(4, 1);
        Draw(image, canvas, QRVRect(0, 0, 4, 1), QRVRect(0, 0, 4, 1));
        EXPECT_EQ(canvas.At(1, 0), transparency == kImageKeyColour ? kBackground : 0xFF00FFu);
        EXPECT_EQ(canvas.At(2, 0), 0x00FF00u);
        // A keyed pixel is a hole for the mouse as well: the point hits the opaque picture but not
        // the keyed one.
        EXPECT_EQ(image.HitTest(1, 0, QRVRect(0, 0, 4, 1)), transparency == kImageOpaque);
    }
}

TEST_F(ImageTest, TheFilesKeyOverridesThePlacement) {
    BmpPicture b;
    b.width = 3;
    b.height = 1;
    b.bits = 8;
    for (int i = 0; i < 256; ++i)
        b.colours.insert(b.colours.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    b.pixels = {1, 2, 3, 0};
    QRVImageLoadParams params = Placement(kImageClipped);
    params.m_Transparency = kImageKeyColour; // magenta: no pixel of the picture
    QRVDIBResourceImage image(Picture(b), params);
    // The top byte 1 marks a palette index, as in a Windows COLORREF, and the rest is the index,
    // here 2: the middle pixel. It is given before Lock, after which the transparency mode has
    // changed from key colour to palette index.
    image.SetFileKey(0x01000000u | 2);
    ASSERT_TRUE(image.Lock());
    EXPECT_EQ(image.GetKeyColour(), 0x01000002u);
    EXPECT_EQ(image.GetParams().m_Transparency, kImagePaletteIndex);
    Canvas canvas(3, 1);
    Draw(image, canvas, QRVRect(0, 0, 3, 1), QRVRect(0, 0, 3, 1));
    EXPECT_EQ(canvas.At(0, 0), 0x010101u);
    EXPECT_EQ(canvas.At(1, 0), kBackground);
    EXPECT_EQ(canvas.At(2, 0), 0x030303u);
}

TEST_F(ImageTest, HitTestsFollowTheModeAndTheMask) {
    const uint32_t resource =
        Picture(Bmp24(10, 10, [](int x, int) { return x < 5 ? 0xFF00FFu : 0x00FF00u; }));
    QRVImageLoadParams keyed = Placement(kImageClipped);
    keyed.m_Transparency = kImageKeyColour;
    QRVDIBResourceImage masked(resource, keyed);
    QRVDIBResourceImage plain(resource, Placement(kImageClipped));
    QRVDIBResourceImage stretched(resource, Placement(kImageStretched));
    for (QRVDIBResourceImage* image : {&masked, &plain, &stretched})
        ASSERT_TRUE(image->Lock());
    // The rectangle is 20 × 20 but the picture 10 × 10, so in mode 0 only 100 to 109 can hit in
    // either direction, while stretching makes 100 to 119 hit. Right and bottom edges are
    // exclusive.
    const QRVRect dest(100, 100, 120, 120);
    EXPECT_FALSE(plain.HitTest(99, 105, dest));  // left of the picture
    EXPECT_FALSE(plain.HitTest(110, 105, dest)); // past its right edge in mode 0
    EXPECT_TRUE(plain.HitTest(100, 100, dest));
    EXPECT_TRUE(plain.HitTest(109, 109, dest));
    // Points are taken relative to the rectangle: 102 is picture column 2, which is magenta, and
    // 107 is column 7, which is green.
    EXPECT_FALSE(masked.HitTest(102, 105, dest)); // where the mask is black
    EXPECT_TRUE(masked.HitTest(107, 105, dest));
    EXPECT_TRUE(stretched.HitTest(119, 119, dest)); // stretched over the whole rectangle
    EXPECT_FALSE(stretched.HitTest(120, 119, dest));
    EXPECT_FALSE(plain.HitTest(105, 105, QRVRect(100, 100, 100, 120))); // an empty rectangle
}

TEST_F(ImageTest, LockingLoadsOnceAndFailsForWhatIsNoPicture) {
    QRVDIBResourceImage image(Picture(Bmp24(2, 2, [](int, int) { return 0u; })), Placement(kImageStretched));
    EXPECT_EQ(image.GetDIB(), nullptr);
    ASSERT_TRUE(image.Lock());
    ASSERT_TRUE(image.Lock());
    // Two locks are held, so the first Unlock must keep the DIB and the second must free it.
    image.Unlock();
    EXPECT_NE(image.GetDIB(), nullptr);
    image.Unlock();
    EXPECT_EQ(image.GetDIB(), nullptr);
    // If the count went to -1 here, the Lock below would only bring it back to 0.
    image.Unlock(); // never below 0
    EXPECT_EQ(image.GetLockCount(), 0);
    int32_t w = 0, h = 0, bits = 0;
    ASSERT_TRUE(image.Lock());
    image.GetSize(w, h, bits);
    // Packs three checks into one number: 2 × 100 + 2 × 10 + 24 / 24 = 221.
    EXPECT_EQ(w * 100 + h * 10 + bits / 24, 221);

    // The signature is right but the headers are cut off, so the failure comes from loading and
    // not from the kind of resource.
    QRVDIBResourceImage broken(Resource({'B', 'M', 0, 0}, ".bmp", 2), Placement(kImageStretched));
    EXPECT_FALSE(broken.Lock());
    QRVDIBResourceImage sound(Resource(std::vector<uint8_t>(100, 1), ".wav", 5), Placement(kImageStretched));
    EXPECT_FALSE(sound.Lock());
    // A failed Lock leaves no count behind, so it needs no matching Unlock.
    EXPECT_EQ(sound.GetLockCount(), 0);
}

TEST_F(ImageTest, EightBitPicturesMatchThePaletteOverItsCount) {
    BmpPicture b;
    b.width = b.height = 1;
    b.bits = 8;
    // The file's colour table has two entries instead of 256, and the comparison must stop after
    // them.
    b.coloursUsed = 2;
    b.colours = {1, 2, 3, 0, 4, 5, 6, 0};
    b.pixels = {0, 0, 0, 0};
    QRVDIBResourceImage image(Picture(b), Placement(kImageStretched));
    ASSERT_TRUE(image.Lock());
    const RGBQUAD two[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    QRVPalette palette(two, 2);
    m_App.palette = &palette;
    EXPECT_TRUE(image.MatchesPalette());
    // Differs only in the red of the last entry, so a comparison that stopped one entry early
    // would miss it.
    const RGBQUAD other[2] = {{1, 2, 3, 0}, {4, 5, 7, 0}};
    QRVPalette different(other, 2);
    m_App.palette = &different;
    EXPECT_FALSE(image.MatchesPalette());
    // Without a palette in the application every 8-bit picture counts as matching. This also drops
    // the pointer to a local that is about to go.
    m_App.palette = nullptr;
    EXPECT_TRUE(image.MatchesPalette());
}

// A placeable Windows metafile with the bounding box given and one end-of-file record.
std::vector<uint8_t> PlaceableMetafile(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    std::vector<uint8_t> out = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0};
    // Each coordinate is written low byte first. The cast to unsigned before the shift keeps
    // negative values defined: -10 is 0xFFF6 and gives 0xF6, 0xFF.
    for (int16_t v : {left, top, right, bottom}) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(uint16_t(v) >> 8));
    }
    out.insert(out.end(), {96, 0, 0, 0, 0, 0, 0, 0}); // inch, reserved, checksum
    const uint8_t header[18] = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
    out.insert(out.end(), header, header + 18);
    out.insert(out.end(), {3, 0, 0, 0, 0, 0}); // end of file
    return out;
}

TEST_F(ImageTest, PlaceableMetafilesTakeTheirBoundingBox) {
    QRVMetaFileImage image(Resource(PlaceableMetafile(-10, -10, 90, 40), ".wmf", 3),
                           Placement(kImageStretched, 1), false, QRVRect(0, 0, 30, 30));
    EXPECT_TRUE(image.HasMetaFile());
    int32_t w = 0, h = 0, bits = 0;
    // The size is the box itself, 90 + 10 by 40 + 10, with the origin below zero taken into
    // account; the depth is reported as -1.
    image.GetSize(w, h, bits);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    EXPECT_EQ(bits, -1);
    // No test code has called Lock, so the constructor holds this one.
    EXPECT_EQ(image.GetLockCount(), 1);
    Canvas canvas(10, 10);
    QRVGraphicsContext context(canvas.dc);
    EXPECT_TRUE(image.Draw(context, QRVRect(0, 0, 10, 10), QRVRect(0, 0, 10, 10)));

    // An empty box keeps the default size; data too short for a metafile makes none.
    QRVMetaFileImage flat(Resource(PlaceableMetafile(5, 5, 5, 40), ".wmf", 3), Placement(kImageStretched, 1),
                          false, QRVRect(0, 0, 30, 20));
    flat.GetSize(w, h, bits);
    EXPECT_EQ(w * 100 + h, 3020);
    // 30 bytes cannot hold the 22-byte placeable header and the 18-byte metafile header after it.
    // Drawing then returns false.
    QRVMetaFileImage tiny(Resource(std::vector<uint8_t>(30, 0), ".wmf", 3), Placement(kImageStretched), false,
                          QRVRect(0, 0, 30, 20));
    EXPECT_FALSE(tiny.HasMetaFile());
    EXPECT_FALSE(tiny.Draw(context, QRVRect(0, 0, 10, 10), QRVRect(0, 0, 10, 10)));
}

TEST_F(ImageTest, InternalPicturesShowTheirFirstFrame) {
    InternalPicture p;
    p.width = 2;
    p.height = 1;
    p.bits = 24;
    p.frames.resize(2);
    InternalRect rect;
    rect.right = 2;
    rect.bottom = 1;
    // Blue, green, red order: a red pixel, then a blue one.
    rect.data = {0, 0, 255, 255, 0, 0};
    p.frames[0].rects = {rect};
    // The second frame is green throughout, so either pixel would show it if the wrong frame were
    // drawn. The first frame keeps its own copy of the rectangle.
    rect.data = {0, 255, 0, 0, 255, 0};
    p.frames[1].rects = {rect};
    QRVInternalImage image(Resource(WriteInternalPicture(p), ".qrvi", 12), Placement(kImageStretched));
    ASSERT_TRUE(image.Lock());
    EXPECT_EQ(image.GetBitmapInfo()->biWidth, 2);
    Canvas canvas(2, 1);
    Draw(image, canvas, QRVRect(0, 0, 2, 1), QRVRect(0, 0, 2, 1));
    EXPECT_EQ(canvas.At(0, 0), 0xFF0000u);
    EXPECT_EQ(canvas.At(1, 0), 0x0000FFu);
    image.Unlock();
    // The last Unlock frees the decoded picture, so a header pointer fetched earlier must not be
    // kept beyond it.
    EXPECT_EQ(image.GetBitmapInfo(), nullptr);
}

} // namespace
