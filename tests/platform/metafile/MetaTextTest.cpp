/*
 * Plays hand-built font and text records, one Windows and one enhanced metafile, and compares the
 * pixels with a direct TextOutA call. Both sides must use the same face, height, weight and
 * position, so a change to TestFont needs the same change in the records.
 */
#include "platform/metafile/MetaTestUtil.h"
#include "platform/metafile/MetaWriter.h"

#include <cstring>

namespace {

LOGFONTA TestFont() {
    LOGFONTA lf;
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    std::strcpy(lf.lfFaceName, "Liberation Sans");
    return lf;
}

// The text as the GDI draws it when called directly.
Rows DirectText(int x, int y) {
    KDibDC direct(40, 20);
    direct.Fill(kWhite);
    const LOGFONTA lf = TestFont();
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ previous = SelectObject(direct.dc, font);
    TextOutA(direct.dc, x, y, "Hi", 2);
    SelectObject(direct.dc, previous);
    DeleteObject(font);
    return Picture(direct);
}

// Two characters to a WORD, as the records store them.
std::vector<uint16_t> PackChars(const char* s, size_t bytes) {
    // Rounds up to whole WORDs and leaves the unused tail zero, which ends a face name:
    // "Liberation Sans" has 15 characters and is packed as 16 bytes. The byte count must not be
    // below the string's length.
    std::vector<uint16_t> words((bytes + 1) / 2);
    std::memcpy(words.data(), s, std::strlen(s));
    return words;
}

TEST(MetaText, TextOutRecordDrawsWhatTextOutDraws) {
    KWmfWriter w;
    w.objects = 1;
    const std::vector<uint16_t> font =
        Join({uint16_t(-12), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0}, PackChars("Liberation Sans", 16));
    w.Raw(META_CREATEFONTINDIRECT, font).Record(META_SELECTOBJECT, {0});
    // The position follows the string with y before x, so this is the point (5, 3).
    w.Raw(META_TEXTOUT, Join(Join({2}, PackChars("Hi", 2)), {3, 5}));
    KDibDC played(40, 20);
    played.Fill(kWhite);
    HMETAFILE mf = w.Make();
    ASSERT_TRUE(PlayMetaFile(played.dc, mf));
    DeleteMetaFile(mf);
    const Rows expected = DirectText(5, 3);
    EXPECT_EQ(Picture(played), expected);
    EXPECT_NE(expected, Picture(KDibDC(40, 20))) << "no text was drawn";
}

// Handle 0 is reserved in an enhanced metafile, so the font is object 1 and the table needs two
// entries. The string offset 76 counts from the record's start: 8 bytes of type and size plus 17
// DWORDs before the characters.
TEST(MetaText, ExtTextOutWRecordDrawsWhatTextOutDraws) {
    KEmfWriter w;
    w.handles = 2;
    std::vector<uint32_t> font = {1, uint32_t(-12), 0, 0, 0, FW_NORMAL, 0, 0};
    const char* face = "Liberation Sans";
    std::vector<uint16_t> wide(32, 0);
    for (size_t i = 0; face[i]; ++i)
        wide[i] = uint16_t(face[i]);
    std::vector<uint32_t> faceWords(16);
    std::memcpy(faceWords.data(), wide.data(), 64);
    w.Record(EMR_EXTCREATEFONTINDIRECTW, Join32(font, faceWords)).Record(EMR_SELECTOBJECT, {1});
    // Bounds, graphics mode, scales, reference point, count, string offset, options, rectangle, no advances.
    w.Record(EMR_EXTTEXTOUTW, {0, 0, 0, 0, 1, 0, 0, 5, 3, 2, 76, 0, 0, 0, 0, 0, 0, 'H' | ('i' << 16)});
    KDibDC played(40, 20);
    played.Fill(kWhite);
    HENHMETAFILE mf = w.Make();
    ASSERT_TRUE(PlayEnhMetaFile(played.dc, mf, nullptr));
    DeleteEnhMetaFile(mf);
    EXPECT_EQ(Picture(played), DirectText(5, 3));
}

} // namespace
