#include "richtext/RichTextTestUtil.h"

#include <cstring>

namespace {

LOGFONTA Request(const char* face, LONG height) {
    LOGFONTA font;
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    font.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return font;
}

// The character set the item's handle was made with.
BYTE CharsetOf(KXRichText::FontItem* item) {
    LOGFONTA made;
    GetObjectA(item->GetFont(), sizeof made, &made);
    return made.lfCharSet;
}

} // namespace

TEST_F(RichTextTest, EqualRequestsShareOneItemWhateverFollowsTheFaceName) {
    LOGFONTA first = Request(kMono, -16);
    LOGFONTA second = Request(kMono, -16);
    std::memset(second.lfFaceName + std::strlen(kMono) + 1, 'z', 5); // stray bytes after the terminator
    KXRichText::FontItem* a = text.FindOrCreateFont(first);
    const int32_t count = KXRichText::GetFontCacheCount();
    EXPECT_EQ(text.FindOrCreateFont(second), a);
    EXPECT_EQ(KXRichText::GetFontCacheCount(), count);
    LOGFONTA bigger = Request(kMono, -20);
    EXPECT_NE(text.FindOrCreateFont(bigger), a);
    EXPECT_EQ(a->m_Metrics.tmHeight > 0, true);
    // Items are shared by every engine of the process.
    KXRichText other;
    EXPECT_EQ(other.FindOrCreateFont(first), a);
}

TEST_F(RichTextTest, TheCharacterSetIsThePublicationsWhenTheFaceOffersIt) {
    struct Case {
        uint32_t publication;
        BYTE expected;
    };
    // The stand-in for Times New Roman covers Cyrillic (204) but not Thai (222); a value above 255 matches
    // no character set at all.
    for (const Case& c : {Case{204, 204}, Case{222, DEFAULT_CHARSET}, Case{204 + 256, DEFAULT_CHARSET}}) {
        SCOPED_TRACE(c.publication);
        KXRichText::FreeFontCache();
        KXRichText::SetCharacterSet(c.publication);
        LOGFONTA font = Request("Times New Roman", -16);
        EXPECT_EQ(CharsetOf(text.FindOrCreateFont(font)), c.expected);
    }
    KXRichText::SetCharacterSet(0);
}
