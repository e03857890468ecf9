// The BMP suite: good files equal their references, questionable ones match theirs or are refused, bad
// ones are refused or decoded as far as their data goes, and none is read past its end.
#include "render/PictureTestUtil.h"
#include "render/QRVBmpImport.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Returns an empty list when the folder can't be opened, so a caller that needs files has to check
// for that itself. The names come back without their folder.
std::vector<std::string> FolderFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(TestDataPath("bmpsuite/" + folder).c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The length test keeps the subtraction from wrapping round on short names, "." and ".."
        // among them.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".bmp")
            names.push_back(name);
    }
    closedir(dir);
    // readdir promises no order; sorting keeps the sequence of checks and failure messages the
    // same on every machine.
    std::sort(names.begin(), names.end());
    return names;
}

// INDEX.txt: "g/pal8.bmp<TAB>RGBA, the decoders differ by 1 in rounding".
std::map<std::string, std::string> ReferenceIndex() {
    // Keys are paths with their folder, values the notes after the first tab. Lines without a tab
    // are skipped, and an index that can't be opened gives an empty map.
    std::map<std::string, std::string> index;
    std::ifstream in(TestDataPath("bmpsuite/ref/INDEX.txt"));
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            index[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return index;
}

// Turns "g/pal8.bmp" into "ref/g-pal8.png": the slash is at 1 and the length is 10, so the base
// name has 10 - 1 - 5 = 4 characters, the 5 being the slash and ".bmp". An entry must therefore
// have a folder and a four-character extension.
std::string ReferencePath(const std::string& entry) {
    const size_t slash = entry.find('/');
    const std::string base = entry.substr(slash + 1, entry.size() - slash - 5);
    return TestDataPath("bmpsuite/ref/" + entry.substr(0, slash) + "-" + base + ".png");
}

// The ASSERTs leave only this helper, so a caller's loop goes on with its next file.
void ExpectMatchesReference(const std::string& file, const std::string& referenceEntry,
                            const std::string& note, bool mayRefuse) {
    SCOPED_TRACE(file);
    HGLOBAL picture{};
    uint16_t status = 0;
    const int ok = importBmpImage(TestDataPath("bmpsuite/" + file).c_str(), picture, status);
    // A refusal counts as one only if it also sets a status. Without mayRefuse it falls through to
    // the ASSERT below.
    if (!ok && mayRefuse) {
        EXPECT_NE(status, 0);
        return;
    }
    ASSERT_EQ(ok, 1) << "status " << status;
    ReferenceImage reference;
    ASSERT_TRUE(ReadReferencePng(ReferencePath(referenceEntry), reference));
    // The index note decides how strict the comparison is: by default no channel tolerance, with
    // the rounding phrase a tolerance of 1. Rewording these phrases in INDEX.txt changes the
    // result.
    const bool rounding = note.find("differ by 1") != std::string::npos;
    const bool alphaDiffers = note.find("differ on alpha") != std::string::npos;
    ExpectSamePicture(DrawGlobalDib(picture), reference, rounding ? 1 : 0, alphaDiffers);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(picture));
    EXPECT_GT(header->biHeight, 0) << "every packed DIB is bottom-up";
    EXPECT_EQ(header->biSize, 40u);
    GlobalUnlock(picture);
    GlobalFree(picture);
}

TEST(BmpSuite, GoodFilesEqualTheirReferences) {
    const auto index = ReferenceIndex();
    ASSERT_FALSE(index.empty()) << "the BMP suite is missing: " << TestDataPath("bmpsuite");
    const std::vector<std::string> good = FolderFiles("g");
    // A minimum count makes a partly copied suite fail instead of passing on fewer files.
    ASSERT_GE(good.size(), 27u);
    for (const std::string& name : good) {
        const std::string entry = "g/" + name;
        // The bit-field copy of rgb32 shows what rgb32 shows; pal4rle is pal4 run-length coded.
        const std::string reference = name == "rgb32bf.bmp"   ? "g/rgb32.bmp"
                                      : name == "pal4rle.bmp" ? "g/pal4.bmp"
                                                              : entry;
        // The note is looked up under the reference's name, not the file's, so rgb32bf.bmp takes
        // the note of rgb32.bmp. Checking count first keeps at from throwing; no note means an
        // exact match.
        ExpectMatchesReference(entry, reference, index.count(reference) ? index.at(reference) : "", false);
    }
}

TEST(BmpSuite, QuestionableFilesMatchTheirReferenceOrAreRefused) {
    const auto index = ReferenceIndex();
    for (const std::string& name : FolderFiles("q")) {
        const std::string entry = "q/" + name;
        // Files without an index entry are only imported and, if accepted, drawn: either outcome
        // passes.
        if (index.count(entry)) {
            ExpectMatchesReference(entry, entry, index.at(entry), true);
            continue;
        }
        SCOPED_TRACE(entry);
        HGLOBAL picture{};
        uint16_t status = 0;
        if (importBmpImage(TestDataPath("bmpsuite/" + entry).c_str(), picture, status))
            DrawGlobalDib(picture);
        GlobalFree(picture);
    }
}

TEST(BmpSuite, BadAndForeignFilesAreRefusedOrDecodedAsFarAsTheyGo) {
    const std::vector<std::string> mustRefuse = {"badbitcount.bmp", "badheadersize.bmp", "badwidth.bmp",
                                                 "shortfile.bmp",   "rletopdown.bmp",    "reallybig.bmp"};
    for (const std::string folder : {"b", "x"}) {
        const std::vector<std::string> files = FolderFiles(folder);
        ASSERT_FALSE(files.empty());
        for (const std::string& name : files) {
            SCOPED_TRACE(folder + "/" + name);
            HGLOBAL picture{};
            uint16_t status = 0;
            const int ok =
                importBmpImage(TestDataPath("bmpsuite/" + folder + "/" + name).c_str(), picture, status);
            // Everything in "x" must be refused, but in "b" only the listed names; the remaining
            // files there may go either way.
            const bool refuse = folder == std::string("x") ||
                                std::find(mustRefuse.begin(), mustRefuse.end(), name) != mustRefuse.end();
            if (refuse) {
                EXPECT_EQ(ok, 0);
            }
            if (ok) {
                DrawGlobalDib(picture);
            } else {
                // Applies to every refusal, also of files that were free to decode. As an EXPECT
                // it still lets the loop reach GlobalFree.
                EXPECT_TRUE(status == 300 || status == 602) << status;
            }
            GlobalFree(picture);
        }
    }
}

} // namespace
