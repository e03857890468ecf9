// The PNG suite: every valid file equals its reference decoding on screen, every corrupt one is refused
// with the status that names its fault.
#include "platform/winsys/EventLog.h"
#include "render/KXImageLoader.h"
#include "render/PictureTestUtil.h"
#include "render/QRVPngImport.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Lists the suite's PNG files by folder and sorts them into valid and corrupt by the first letter,
// x standing for corrupt. Valid files go through importPngImage and are compared with a BMP of the
// same name. Corrupt ones go through KXImageLoader, where the status and the single line written
// to the event log are checked.
std::vector<std::string> SuiteFiles() {
    std::vector<std::string> names;
    const std::string folder = TestDataPath("pngsuite/png");
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The names are kept without their ending, since the reference shares the stem.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".png")
            names.push_back(name.substr(0, name.size() - 4));
    }
    closedir(dir);
    // readdir promises no order; sorting makes each run go through the files alike.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PngSuite, ValidFilesEqualTheirReferences) {
    const std::vector<std::string> names = SuiteFiles();
    // A missing folder gives an empty list, and the loop would then compare nothing.
    ASSERT_GT(names.size(), 150u) << "the PNG suite is missing: " << TestDataPath("pngsuite/png");
    int compared = 0;
    for (const std::string& name : names) {
        if (name[0] == 'x')
            continue;
        SCOPED_TRACE(name);
        ReferenceImage reference;
        ASSERT_TRUE(ReadReferenceBmp(TestDataPath("pngsuite/bmp/" + name + ".bmp"), reference));
        HGLOBAL dib{};
        // Here 0 means success, unlike LoadFile, which returns 1.
        ASSERT_EQ(importPngImage(TestDataPath("pngsuite/png/" + name + ".png").c_str(), dib), 0);
        // 16-bit grey references round where the picture keeps the high byte.
        const bool grey16 = name.find("0g16") != std::string::npos || name.find("4a16") != std::string::npos;
        ExpectSamePicture(DrawGlobalDib(dib), reference, grey16 ? 1 : 0);
        GlobalFree(dib);
        ++compared;
    }
    // The exact count catches files that drop out of the suite unnoticed.
    EXPECT_EQ(compared, 161);
}

TEST(PngSuite, CorruptFilesAreRefusedWithTheirStatus) {
    const std::map<std::string, uint16_t> expected = {
        {"xc1n0g08", 551}, {"xc9n2c08", 551}, {"xcrn0g04", 551}, {"xcsn0g01", 557}, {"xd0n2c08", 551},
        {"xd3n2c08", 551}, {"xd9n2c08", 551}, {"xdtn0g01", 202}, {"xhdn0g08", 557}, {"xlfn0g04", 551},
        {"xs1n0g01", 551}, {"xs2n0g01", 551}, {"xs4n0g01", 551}, {"xs7n0g01", 551}};
    std::vector<std::string> log;
    // The capture holds the local list by reference, so it must be removed before the list goes
    // out of scope.
    SetEventLogCapture([&log](const std::string& line) { log.push_back(line); });
    for (const auto& [name, status] : expected) {
        SCOPED_TRACE(name);
        // Emptied for each file, so that the count below covers this load alone.
        log.clear();
        KXImageLoader loader;
        EXPECT_EQ(loader.LoadFile(TestDataPath("pngsuite/png/" + name + ".png").c_str()), 0);
        EXPECT_EQ(loader.GetStatus(), status);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find("\"ev\":\"error\""), std::string::npos) << log[0];
        EXPECT_NE(log[0].find(name + ".png"), std::string::npos) << log[0];
        EXPECT_NE(log[0].find(std::to_string(status)), std::string::npos) << log[0];
    }
    SetEventLogCapture(nullptr);
}

} // namespace
