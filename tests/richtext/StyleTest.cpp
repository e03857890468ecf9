/*
 * Checks text styles by themselves and as they are read from a file. A style keeps its own fields,
 * a mask of those it defines and a parent; a getter takes the nearest style up the chain that
 * defines the attribute. The first cases cover lookup, tag ids, comparison, tab stops and copying,
 * and one then covers the styles that an engine derives and finds again. The last ones write a
 * style record into a built publication and read it back, whole or cut short.
 */
#include "qrvfile/BuiltFile.h"
#include "qrvfile/QRVFileException.h"
#include "richtext/RichTextTestUtil.h"
#include "support/builder/TextWriters.h"

#include <string>

using TextStyle = KXRichText::TextStyle;

namespace {

std::string Face(const TextStyle& style) {
    KXString face;
    style.GetFace(face);
    // The buffer may be null, and a std::string must not be made from a null pointer.
    return face.GetBuffer() ? face.GetBuffer() : "";
}

} // namespace

TEST(TextStyleTest, GettersResolveAlongTheChainAndFallBackToTheOwnField) {
    // false makes styles that define nothing, so what the getters find comes from the setters
    // below.
    TextStyle root(false), middle(false), leaf(false);
    root.SetSize(20);
    root.SetBold(true);
    middle.SetParent(&root);
    middle.SetSize(14);
    leaf.SetParent(&middle);

    int32_t value = 0;
    EXPECT_TRUE(leaf.GetSize(value));
    EXPECT_EQ(value, 14); // the nearest definer wins
    EXPECT_TRUE(leaf.GetBold(value));
    EXPECT_EQ(value, 1);
    // Nothing in the chain defines italic or the face: false, with the style's own (constructor) value.
    EXPECT_FALSE(leaf.GetItalic(value));
    EXPECT_EQ(value, 0);
    KXString face;
    EXPECT_FALSE(leaf.GetFace(face));
    EXPECT_EQ(Face(leaf), "Times New Roman");
    // Both variables start with values other than those expected, so the getter has to write them
    // even though it answers false.
    COLORREF colour = 1;
    bool none = false;
    EXPECT_FALSE(leaf.GetShadow(colour, none));
    EXPECT_EQ(colour, 0x969696u);
    EXPECT_TRUE(none);
    EXPECT_FALSE(leaf.IsComplete());
    EXPECT_TRUE(TextStyle(true).IsComplete());
}

TEST(TextStyleTest, TagIdsUnionAlongTheChainUnlessHiddenByAnEmptySetOrTheExclusiveFlag) {
    TextStyle root(false), child(false);
    KXRichText::IdSet ids;
    ids.Add(1);
    root.SetTagIds(ids);
    child.SetParent(&root);
    KXRichText::IdSet own;
    own.Add(2);
    child.SetTagIds(own);

    KXRichText::IdSet out;
    EXPECT_TRUE(child.GetTagIds(out));
    EXPECT_EQ(out.GetCount(), 2);
    EXPECT_TRUE(out.Contains(1) && out.Contains(2));

    child.SetTagIdsExclusive(true);
    // The flag cuts off the ids of the parent. The count also shows that the getter replaces what
    // the set held, since it still had two ids from the call before.
    EXPECT_TRUE(child.GetTagIds(out));
    EXPECT_EQ(out.GetCount(), 1);
    EXPECT_TRUE(out.Contains(2));

    TextStyle hiding(false);
    hiding.SetParent(&root);
    // A set that is defined but empty differs from one not defined: it hides the root's id, and
    // the getter still answers true.
    hiding.SetTagIds(KXRichText::IdSet());
    EXPECT_TRUE(hiding.GetTagIds(out));
    EXPECT_EQ(out.GetCount(), 0);

    TextStyle bare(false);
    EXPECT_FALSE(bare.GetTagIds(out));
}

TEST(TextStyleTest, EqualityAndIntersectionCompareOnlyWhatBothDefine) {
    struct Case {
        const char* name;
        void (*left)(TextStyle&);
        void (*right)(TextStyle&);
        bool equal;
        uint32_t bit;     // the attribute the intersection is about
        bool keptDefined; // whether the intersection leaves it defined
    };
    // An undefined attribute matches anything, so equality is not transitive: bold equals
    // undefined and undefined equals plain, yet bold differs from plain. A background is compared
    // with its "none" flag, a face with regard to case, and tab stops by kind as well as position.
    // The intersection keeps an attribute that one side alone defines and drops one on which the
    // two disagree.
    const Case cases[] = {
        {"bold against undefined", [](TextStyle& s) { s.SetBold(true); }, [](TextStyle&) {}, true,
         TextStyle::kBold, true},
        {"bold against plain", [](TextStyle& s) { s.SetBold(true); }, [](TextStyle& s) { s.SetBold(false); },
         false, TextStyle::kBold, false},
        {"white background against none", [](TextStyle& s) { s.SetBackground(0xFFFFFF, false); },
         [](TextStyle& s) { s.SetBackground(0xFFFFFF, true); }, false, TextStyle::kBackground, false},
        {"same background", [](TextStyle& s) { s.SetBackground(0x00FF00, false); },
         [](TextStyle& s) { s.SetBackground(0x00FF00, false); }, true, TextStyle::kBackground, true},
        {"faces differ in case", [](TextStyle& s) { s.SetFace("Arial"); },
         [](TextStyle& s) { s.SetFace("arial"); }, false, TextStyle::kFace, false},
        {"equal tab positions, other kinds",
         [](TextStyle& s) {
             KXRichText::TabStopList t;
             t.Insert(0, 40);
             s.SetTabStops(t);
         },
         [](TextStyle& s) {
             KXRichText::TabStopList t;
             t.Insert(1, 40);
             s.SetTabStops(t);
         },
         false, TextStyle::kTabStops, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextStyle a(false), b(false);
        c.left(a);
        c.right(b);
        // Compared first, because Intersect changes the left style.
        EXPECT_EQ(a == b, c.equal);
        a.Intersect(b);
        EXPECT_EQ((a.GetDefinedMask() & c.bit) != 0, c.keptDefined);
    }
}

TEST(TextStyleTest, IntersectingDifferentTagIdsUndefinesThemAndCollectsBoth) {
    TextStyle a(false), b(false);
    KXRichText::IdSet one, two;
    one.Add(1);
    two.Add(2);
    a.SetTagIds(one);
    b.SetTagIds(two);
    a.Intersect(b);
    EXPECT_EQ(a.GetDefinedMask() & TextStyle::kTagIds, 0u);
    // The own set is read directly: it holds the ids of both sides although its mask bit is now
    // clear.
    EXPECT_TRUE(a.GetOwnTagIds().Contains(1) && a.GetOwnTagIds().Contains(2));
}

TEST(TextStyleTest, TabStopsKeepAscendingOrderAndAnEqualPositionGoesFirst) {
    KXRichText::TabStopList stops;
    stops.Insert(0, 100);
    stops.Insert(1, 50);
    // Shares position 100 with the first stop and goes in before it, which leaves the kinds in the
    // order 1, 2, 0.
    stops.Insert(2, 100);
    int32_t kind = 0, position = 0;
    ASSERT_EQ(stops.GetCount(), 3);
    stops.GetAt(0, kind, position);
    EXPECT_EQ(position, 50);
    stops.GetAt(1, kind, position);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(position, 100);
    stops.GetAt(2, kind, position);
    EXPECT_EQ(kind, 0);
}

TEST(TextStyleTest, AssignTakesResolvedValuesAndTheNamedRootAsParent) {
    TextStyle root(true);
    TextStyle middle(false);
    middle.SetParent(&root);
    middle.SetItalic(true);
    TextStyle copy(middle);
    // The copy skips the middle style: its italic is taken over as a value, and the parent becomes
    // the root.
    EXPECT_EQ(copy.GetParent(), &root);
    EXPECT_EQ(copy.GetName().GetLength(), 0);
    int32_t italic = 0;
    EXPECT_TRUE(copy.GetItalic(italic));
    EXPECT_EQ(italic, 1);
    // The defined bits follow the source's chain: everything, since the root defines all.
    EXPECT_EQ(copy.GetDefinedMask() & TextStyle::kAllAttributes, TextStyle::kAllAttributes);
}

TEST_F(RichTextTest, DerivedStylesDefineWhatTheChainOverridesAboveItsRoot) {
    TextStyle over(false);
    over.SetParent(text.GetDefaultStylePointer());
    over.SetUnderline(true);
    over.SetTagIdsExclusive(true);
    const TextStyle* derived = text.AddDerivedStyle(over);
    // The mask shows underline alone; neither what the default style supplies nor the exclusive
    // flag adds a bit.
    EXPECT_EQ(derived->GetDefinedMask(), TextStyle::kUnderline);
    EXPECT_EQ(derived->GetParent(), text.GetDefaultStylePointer());
    EXPECT_EQ(text.FindEqualStyle(over), derived);
    // A style equal to the default finds the default first.
    TextStyle plain(false);
    plain.SetParent(text.GetDefaultStylePointer());
    // A style with no overrides must lead back to the default, not to the underlined style added
    // above.
    EXPECT_EQ(text.FindEqualStyle(plain), text.GetDefaultStylePointer());
}

// ---- The stored record ----

class StyleRecordTest : public BuiltFileTest {
protected:
    // Reads the record as a text object's properties would; answers whether it ended early.
    bool Read(const qrvbuild::FieldWriter& fields, TextStyle& style) {
        qrvbuild::PublicationBuilder builder;
        builder.Root().Data(fields);
        auto file = Open(builder);
        OpenTopLevel(*file, 0);
        // A record that ends early raises the non-fatal exception, which becomes the answer true;
        // any other kind goes on to fail the test.
        try {
            style.Read(*file);
        } catch (const QRVFileNonFatalException&) {
            return true;
        }
        return false;
    }
};

TEST_F(StyleRecordTest, FieldsFollowTheMaskWithTheFirstLineIndentBeforeTheOthers) {
    qrvbuild::StyleRecord record;
    record.mask = 0x8000 | 0x2000 | 0x4000 | 0x20 | 0x400 | 0x10000 | 0x20000;
    // 0x10000 is in the mask too and gives a value; 0x1 is not in the mask and must have no
    // effect.
    record.valueBits = 0x10000 | 0x1;
    record.face = "";
    // Three different numbers, so that indents read in the wrong order would show up.
    record.firstIndent = 11;
    record.leftIndent = 22;
    record.rightIndent = 33;
    record.tabStops = {{3, 90}, {1, 40}};
    TextStyle style(false);
    EXPECT_FALSE(Read(qrvbuild::StyleRecordFields(record), style));
    int32_t value = 0;
    EXPECT_TRUE(style.GetFirstIndent(value));
    EXPECT_EQ(value, 11);
    EXPECT_TRUE(style.GetLeftIndent(value));
    EXPECT_EQ(value, 22);
    EXPECT_TRUE(style.GetRightIndent(value));
    EXPECT_EQ(value, 33);
    KXString face;
    // An empty face still counts as defined, so the getter answers true with a length of 0.
    EXPECT_TRUE(style.GetFace(face));
    EXPECT_EQ(face.GetLength(), 0);
    EXPECT_TRUE(style.GetBullet(value));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(style.GetBold(value)); // a value bit without its mask bit defines nothing
    // A count of 0 leaves tag ids defined and empty.
    KXRichText::IdSet ids;
    EXPECT_TRUE(style.GetTagIds(ids));
    EXPECT_EQ(ids.GetCount(), 0);
    KXRichText::TabStopList stops;
    EXPECT_TRUE(style.GetTabStops(stops));
    int32_t kind = 0, position = 0;
    stops.GetAt(0, kind, position);
    EXPECT_EQ(position, 40); // inserted in position order
}

TEST_F(StyleRecordTest, ARecordCutShortKeepsWhatWasReadAndSaysSo) {
    qrvbuild::StyleRecord record;
    record.mask = 0x40 | 0x80 | 0x800;
    record.size = 18;
    record.colour = 0x0000FF;
    record.alignment = 2;
    const qrvbuild::FieldWriter full = qrvbuild::StyleRecordFields(record);
    TextStyle style(false);
    // Boundary 3 is the end of the fourth field, so the alignment is the part that is missing.
    EXPECT_TRUE(Read(full.Truncated(full.Boundaries()[3]), style)); // mask, bits, size, colour
    int32_t size = 0, alignment = 0;
    COLORREF colour = 0;
    EXPECT_TRUE(style.GetSize(size));
    EXPECT_EQ(size, 18);
    EXPECT_TRUE(style.GetColor(colour));
    EXPECT_EQ(colour, 0x0000FFu);
    style.GetAlignment(alignment);
    // The 2 of the record was never read, so the style's own starting value is what comes back.
    EXPECT_EQ(alignment, 0);
}

TEST_F(StyleRecordTest, AFaceLongerThanALogicalFontHoldsIsCutForTheFont) {
    // 16 and 24 characters make 40, more than the 32 that lfFaceName holds with its terminating
    // null.
    const std::string face = std::string("DejaVu Sans Mono") + std::string(24, 'x');
    qrvbuild::StyleRecord record;
    record.mask = 0x20;
    record.face = face;
    TextStyle style(false);
    EXPECT_FALSE(Read(qrvbuild::StyleRecordFields(record), style));
    EXPECT_EQ(Face(style), face); // the style keeps it whole
    KTestPlayer app;
    KProbeText text;
    text.SetDefaultStyle(style);
    text.SetSize(100, 100);
    text.GetLineCount();
    const LOGFONTA& font = text.GetFirstLine()->m_FirstRun->m_Font->m_LogFont;
    // 31 characters and the terminating null fill the field; the cut happens in the font, not in
    // the style.
    EXPECT_EQ(std::string(font.lfFaceName), face.substr(0, 31));
    // RichTextTest does this in its TearDown; this case runs on another fixture and has to empty
    // the cache itself.
    KXRichText::FreeFontCache();
}
