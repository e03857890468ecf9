// Photo CD pictures through the access library beside the program: every image pac of the suite against
// its reference decoding, upright; files the library cannot read, and a library anywhere but in the
// program's directory, give 201.
#include "platform/WinShell.h"
#include "render/KXImageLoader.h"
#include "render/PictureTestUtil.h"
#include "render/QRVPhotoCdDecoder.h"
#include "render/QRVPhotoCdImport.h"
#include "support/pictures/PictureWriters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each test feeds picture files to KXImageLoader or directly to loadPhotoCdImage and checks the
// return value together with the status: 1 goes with a picture, 0 with status 201. Good pictures
// are drawn to RGBA and compared with a PNG of the same name. Broken ones are made from a good
// file in memory and written to the temporary directory. The last test changes the working
// directory and the program directory, which the whole process shares, so it has to put both back.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

TEST(PhotoCd, EveryImagePacEqualsItsReferenceUpright) {
    for (const char* name : {"bars", "grad", "plasma", "portrait"}) {
        KXImageLoader loader;
        const std::string path = TestDataPath(std::string("photocd/") + name + ".pcd");
        ASSERT_EQ(loader.LoadFile(path.c_str()), 1) << name << " status " << loader.GetStatus();
        const BITMAPINFOHEADER* header = loader.GetPicture();
        EXPECT_EQ(header->biBitCount, 24);
        ReferenceImage reference;
        ASSERT_TRUE(ReadReferencePng(TestDataPath(std::string("photocd/") + name + "-base.png"), reference));
        // Each channel may differ from the reference by up to 16, so this finds wrong colours,
        // shifts and turns, not rounding.
        ExpectSamePicture(DrawPackedDib(header), reference, 16);
        if (std::string(name) == "portrait") {
            // The portrait picture has to come out taller than wide. The positive height also pins
            // the DIB as bottom-up.
            EXPECT_EQ(header->biWidth, 512);
            EXPECT_EQ(header->biHeight, 768);
        }
    }
}

TEST(PhotoCd, FilesTheLibraryCannotReadGive201) {
    const std::vector<uint8_t> good = ReadBytes(TestDataPath("photocd/grad.pcd"));
    // A file that cannot be opened reads as an empty vector, and the iterator arithmetic below
    // needs at least 4096 bytes.
    ASSERT_FALSE(good.empty());
    std::vector<uint8_t> cut(good.begin(), good.end() - 4096), foreign = good;
    foreign[2048] = 'X';
    const std::string dir = ::testing::TempDir();
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {{"cut.pcd", cut}, {"foreign.pcd", foreign}, {"empty.pcd", {}}};
    for (const auto& c : cases) {
        const std::string path = dir + "/" + c.name;
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        KXImageLoader loader;
        EXPECT_EQ(loader.LoadFile(path.c_str()), 0) << c.name;
        EXPECT_EQ(loader.GetStatus(), 201) << c.name;
        // The cut file still begins like a good one, so the check has to take the length into
        // account as well as the leading bytes.
        EXPECT_FALSE(isPhotoCdImagePac(c.bytes.data(), c.bytes.size())) << c.name;
    }
    KXImageLoader loader;
    EXPECT_EQ(loader.LoadFile((dir + "/missing.pcd").c_str()), 0);
    EXPECT_EQ(loader.GetStatus(), 201);
}

TEST(PhotoCd, OnlyTheProgramsDirectoryIsSearchedForTheLibrary) {
    // A copy of the library beside the picture, which is also the working directory: when the program's
    // directory has none, none is loaded.
    namespace fs = std::filesystem;
    const fs::path publication = fs::path(::testing::TempDir()) / "publication";
    const fs::path program = fs::path(::testing::TempDir()) / "program";
    fs::create_directories(publication);
    fs::create_directories(program);
    const fs::path here = fs::path(QRV_PROGRAM_DIR);
    // Overwriting lets the test run again over the directories left by an earlier run; without it
    // copy_file throws when the target exists.
    fs::copy_file(here / "pcdlib32.so", publication / "pcdlib32.so", fs::copy_options::overwrite_existing);
    fs::copy_file(TestDataPath("photocd/grad.pcd"), publication / "grad.pcd",
                  fs::copy_options::overwrite_existing);
    const fs::path previous = fs::current_path();
    fs::current_path(publication);
    SetProgramDirectoryForTesting(program.string());
    HGLOBAL picture{};
    uint16_t status = 0;
    EXPECT_EQ(loadPhotoCdImage((publication / "grad.pcd").string().c_str(), picture, status), 0);
    EXPECT_EQ(status, 201);
    // The bare name resolves through the working directory, where both picture and library lie, so
    // the 201 is not due to a missing picture.
    EXPECT_EQ(loadPhotoCdImage("grad.pcd", picture, status), 0);
    EXPECT_EQ(status, 201);
    // Both settings must be restored before the last load, which expects the library to be found
    // again, and before other tests run in this process.
    SetProgramDirectoryForTesting(std::string());
    fs::current_path(previous);
    // The same picture with the library in its place.
    EXPECT_EQ(loadPhotoCdImage((publication / "grad.pcd").string().c_str(), picture, status), 1);
    EXPECT_EQ(status, 0);
    // After a successful load the caller owns the picture and frees it.
    GlobalFree(picture);
}

} // namespace
