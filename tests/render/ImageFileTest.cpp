// The picture file front end: the importer chosen by extension, the packed DIB read as a file in pieces,
// seeks at its edges, nested opens, and the statuses and log lines of pictures that are not imported.
#include "platform/winsys/EventLog.h"
#include "qrvfile/QRVFileException.h"
#include "render/KXImageFile.h"
#include "render/KXImageLoader.h"
#include "render/QRVImportContext.h"
#include "resources/QRVExternalResourceIdentifier.h"
#include "resources/QRVFileManager.h"
#include "support/pictures/PictureWriters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Writes small picture files into the test directory, puts them through KXImageLoader and
// KXImageFile, and checks results, statuses and bytes. The fixture supplies the files through
// Write and SmallBmp and collects event log lines in m_Log between SetUp and TearDown. The reading
// test counts on the exact size of SmallBmp's picture, so its layout and those numbers change
// together. The last test starts from a GDI bitmap instead and takes the resulting DIB apart by
// hand.
class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Dir = ::testing::TempDir();
        SetEventLogCapture([this](const std::string& line) { m_Log.push_back(line); });
    }
    // The capture holds a pointer to this fixture, so it is taken off before the fixture goes; a
    // line logged later would otherwise be pushed into a destroyed vector.
    void TearDown() override { SetEventLogCapture(nullptr); }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = m_Dir + "/" + name;
        EXPECT_TRUE(WriteFileBytes(path, bytes));
        return path;
    }
    // An 8-bit picture of 3 × 2 pixels: 40 + 1024 + 4 × 2 bytes as a packed DIB.
    std::vector<uint8_t> SmallBmp() {
        BmpPicture b;
        b.width = 3;
        b.height = 2;
        b.bits = 8;
        for (int i = 0; i < 256; ++i)
            b.colours.insert(b.colours.end(), {uint8_t(i), 0, 0, 0});
        // Rows are padded to four bytes, hence the 0 after every three pixels.
        b.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
        return WriteBmp(b);
    }

    std::string m_Dir;
    std::vector<std::string> m_Log;
};

TEST_F(ImageFileTest, ExtensionsChooseTheImporter) {
    // A dot counts only after the last separator: a.b.png gives png, while the dot in pics.v2
    // belongs to a directory. A dot that begins the name starts no extension, and the case is
    // kept.
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {{"C:\\pics.v2\\picture", ""},
                 {"photo.JPG", "JPG"},
                 {"a.b.png", "png"},
                 {"/home/x.y/picture", ""},
                 {".bmp", ""},
                 {"dir\\.bmp", ""},
                 {"plain", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(KXImageLoader::ExtensionOf(c.path).GetLength()
                      ? KXImageLoader::ExtensionOf(c.path).GetBuffer()
                      : "",
                  std::string(c.extension))
            << c.path;

    const std::string bmp = Write("small.BmP", SmallBmp());
    KXImageLoader loader;
    EXPECT_EQ(loader.LoadFile(bmp.c_str()), 1);
    EXPECT_EQ(loader.GetPicture()->biWidth, 3);
    // A JPEG named .jpeg, or a picture without its extension, is not imported.
    for (const std::string name : {"small.jpeg", "small.gif", "small"}) {
        // The bytes are the same valid bitmap as above, so nothing but the name can cause the
        // refusal.
        const std::string path = Write(name, SmallBmp());
        m_Log.clear();
        EXPECT_EQ(loader.LoadFile(path.c_str()), 0) << name;
        EXPECT_EQ(loader.GetStatus(), 103) << name;
        ASSERT_EQ(m_Log.size(), 1u);
        EXPECT_NE(m_Log[0].find("\"ev\":\"error\""), std::string::npos) << m_Log[0];
        EXPECT_NE(m_Log[0].find(name), std::string::npos) << m_Log[0];
        EXPECT_NE(m_Log[0].find("103"), std::string::npos) << m_Log[0];
    }
}

TEST_F(ImageFileTest, ReadsThePackedDibInPiecesAndSeeksWithinIt) {
    const std::string path = Write("small.bmp", SmallBmp());
    KXImageFile file(path.c_str());
    uint32_t size = 0, time = 0;
    // The size is known before Open and is that of the packed DIB, without the 14-byte file header
    // of a .bmp.
    ASSERT_TRUE(file.GetSizeAndTime(size, time));
    EXPECT_EQ(size, 1072u);
    ASSERT_TRUE(file.Open(KXFile::kRead));
    std::vector<uint8_t> all;
    uint8_t piece[100];
    uint32_t got = 0;
    // 1072 bytes give ten pieces of 100 and one of 72; the next Read returns false and sets got to
    // 0.
    while (file.Read(piece, 100, got)) {
        EXPECT_EQ(got, all.size() + 100 <= 1072 ? 100u : 1072u - all.size());
        all.insert(all.end(), piece, piece + got);
    }
    EXPECT_EQ(got, 0u);
    ASSERT_EQ(all.size(), 1072u);
    EXPECT_EQ(all[0], 40);        // the header comes first
    EXPECT_EQ(all[40 + 1024], 1); // the bottom row first, as the file stores it
    EXPECT_EQ(all[40 + 1024 + 4], 4);

    // The end itself is no position to seek to: 1071 is the last one accepted. From there -1072
    // would lead to -1 and is refused without moving, so -1071 still lands on 0.
    EXPECT_FALSE(file.Seek(1072, KXFile::kFromStart));
    EXPECT_TRUE(file.Seek(1071, KXFile::kFromStart));
    EXPECT_FALSE(file.Seek(-1072, KXFile::kFromCurrent));
    EXPECT_TRUE(file.Seek(-1071, KXFile::kFromCurrent));
    EXPECT_EQ(file.Tell(), 0u);
    // An unknown origin merely fails, but seeking from the end and writing throw.
    EXPECT_FALSE(file.Seek(0, 7));
    EXPECT_THROW(file.Seek(0, KXFile::kFromEnd), QRVFileAssertException);
    uint32_t written = 0;
    EXPECT_THROW(file.Write(piece, 1, written), QRVFileAssertException);

    // A nested open only counts; the last close frees the picture.
    ASSERT_TRUE(file.Open(KXFile::kRead));
    // The file is still open from the first Open above, so this close leaves one open and Read
    // goes on working.
    file.Close();
    EXPECT_TRUE(file.Read(piece, 1, got));
    file.Close();
    EXPECT_THROW(file.Read(piece, 1, got), QRVFileAssertException);
}

TEST_F(ImageFileTest, PicturesThatCannotBeImportedDoNotOpen) {
    // The PNG signature ends in 10; the 11 here spoils it, so the file exists but yields no
    // picture.
    const std::string broken = Write("broken.png", {137, 80, 78, 71, 13, 10, 26, 11});
    KXImageFile file(broken.c_str());
    EXPECT_TRUE(file.Exists());
    EXPECT_FALSE(file.Open(KXFile::kRead));
    EXPECT_EQ(file.GetStatus(), 551);
    KXImageFile missing((m_Dir + "/missing.bmp").c_str());
    EXPECT_FALSE(missing.Exists());
    EXPECT_FALSE(missing.Open(KXFile::kRead));
    uint32_t size = 0, time = 0;
    EXPECT_FALSE(missing.GetSizeAndTime(size, time));
}

TEST_F(ImageFileTest, SameFileNeedsAPictureFileOfTheSamePathAndTime) {
    const std::string path = Write("small.bmp", SmallBmp());
    KXImageFile a(path.c_str()), b(path.c_str());
    // The same bytes under another path: equal contents do not make the same file.
    KXImageFile other(Write("other.bmp", SmallBmp()).c_str());
    EXPECT_TRUE(a.IsSameFile(b));
    EXPECT_FALSE(a.IsSameFile(other));
}

TEST_F(ImageFileTest, TheFileManagerReadsPicturesAsPackedDibs) {
    const std::string path = Write("small.bmp", SmallBmp());
    QRVPlayerFileManager manager;
    std::unique_ptr<KXFile> picture(manager.OpenFile(QRVExternalResourceIdentifier(-1, path.c_str(), 2)));
    ASSERT_NE(dynamic_cast<KXImageFile*>(picture.get()), nullptr);
    ASSERT_TRUE(picture->Open(KXFile::kRead));
    uint8_t header[4];
    uint32_t got = 0;
    ASSERT_TRUE(picture->Read(header, 4, got));
    EXPECT_EQ(header[0], 40);
    picture->Close();
    // With 1 as the last argument instead of 2 the same path must not give a KXImageFile, so the
    // extension alone does not decide.
    std::unique_ptr<KXFile> other(manager.OpenFile(QRVExternalResourceIdentifier(-1, path.c_str(), 1)));
    EXPECT_EQ(dynamic_cast<KXImageFile*>(other.get()), nullptr);
}

TEST_F(ImageFileTest, BitmapsBecomePackedDibs) {
    HDC screen = GetDC(HWND());
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 3, 2);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, 3, 2, WHITENESS);
    SetPixel(dc, 0, 0, RGB(255, 0, 0));
    // GDI wants a bitmap selected out of its device context before its bits are fetched as a DIB.
    SelectObject(dc, previous);
    DeleteDC(dc);
    HGLOBAL dib{};
    ASSERT_EQ(bitmapToPackedDib(bitmap, HPALETTE(), &dib), 0);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    EXPECT_EQ(header->biWidth, 3);
    EXPECT_EQ(header->biHeight, 2);
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(header + 1) + 4 * header->biClrUsed;
    // Rows are rounded up to 32 bits: at 24 bits, 72 + 31 = 103, 103 / 32 = 3, so 12 bytes for 9
    // bytes of pixels.
    const uint32_t stride = ((3 * header->biBitCount + 31) / 32) * 4;
    const uint8_t* top = bits + stride; // bottom-up: the top row is the last
    ASSERT_EQ(header->biBitCount, 24);  // the screen's depth
    // Pixels are stored blue, green, red, so the red of the first pixel is byte 2.
    EXPECT_EQ(top[2], 255);
    EXPECT_EQ(top[0], 0);
    EXPECT_EQ(top[3], 255); // the next pixel is white
    GlobalUnlock(dib);
    GlobalFree(dib);
    EXPECT_EQ(bitmapToPackedDib(HBITMAP(), HPALETTE(), &dib), 101);
    EXPECT_EQ(bitmapToPackedDib(bitmap, HPALETTE(), nullptr), 101);
    DeleteObject(bitmap);
    ReleaseDC(HWND(), screen);
}

} // namespace
