// The publication and its chapters read from builder-made files, the page look-ups across chapters,
// the random pages, the windows and the chapter passwords.
#include "model/QRVPlayerChapter.h"
#include "model/QRVPlayerPage.h"
#include "model/QRVPlayerPublication.h"
#include "model/QRVVariableList.h"
#include "model/QRVWindowPlacement.h"
#include "platform/WinUser.h"
#include "qrvfile/BuiltFile.h"
#include "support/builder/ModelWriters.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using qrvbuild::ChapterPropertiesFields;
using qrvbuild::PublicationPropertiesFields;

// One chapter to be written: its number, the numbers of its pages in order, and its properties,
// which keep the writer's defaults unless a test sets them.
struct ChapterSpec {
    int32_t number;
    std::vector<int32_t> pages;
    ChapterPropertiesFields fields = {};
};

// Page codes have kind 4 and chapter codes kind 2, so page 5 and chapter 5 are different objects.
QRVObjectCode Page(int32_t number) {
    return QRVObjectCode(0, 4, number);
}

class PublicationTest : public BuiltFileTest {
protected:
    // Reads the first top-level folder into a new publication. The file is kept in m_file, so a
    // test can ask for the unreadable records of the latest read; the next read replaces it.
    std::unique_ptr<QRVPlayerPublication> ReadBuilt(const qrvbuild::PublicationBuilder& builder) {
        m_file = Open(builder);
        OpenTopLevel(*m_file, 0, true, true);
        auto publication = std::make_unique<QRVPlayerPublication>(QRVObjectCode(0, 1, 0).GetClassWord(), -1);
        publication->Read(*m_file);
        m_file->CloseFolder();
        return publication;
    }

    // The properties record is passed apart from the fields, so that a test can hand in a
    // shortened one. Chapters are written in the order given, which is the order the page look-ups
    // follow.
    std::unique_ptr<QRVPlayerPublication> ReadPublication(const PublicationPropertiesFields& fields,
                                                          const qrvbuild::FieldWriter& data,
                                                          const std::vector<ChapterSpec>& chapters = {},
                                                          uint32_t colourDepth = 24,
                                                          const std::vector<uint32_t>& palette = {}) {
        qrvbuild::PublicationBuilder builder;
        qrvbuild::FolderBuilder& folder =
            qrvbuild::AddPublicationFolder(builder.Root(), colourDepth, palette);
        qrvbuild::AddPublicationProperties(folder, fields, data);
        for (const ChapterSpec& chapter : chapters)
            qrvbuild::AddChapter(folder, chapter.number, qrvbuild::ChapterPropertiesData(chapter.fields),
                                 chapter.pages);
        return ReadBuilt(builder);
    }

    std::unique_ptr<QRVPlayerPublication> ReadChapters(const std::vector<ChapterSpec>& chapters) {
        PublicationPropertiesFields fields;
        return ReadPublication(fields, qrvbuild::PublicationPropertiesData(fields), chapters);
    }

    std::unique_ptr<QRVCompiledFile> m_file;
    KHeadlessHarness m_harness;
};

// The values differ from what a short record yields, so a field that was not read shows up: the
// time-out is 90 against 600, the exit delay 5 against 30, and askAtChapter 0 against 1.
PublicationPropertiesFields EveryFieldSet() {
    PublicationPropertiesFields f;
    f.caption = false;
    f.title = "Atlas";
    f.frameStyle = 0;
    f.positionX = 10;
    f.positionY = 20;
    f.width = 800;
    f.height = 600;
    f.displayModeChange = true;
    f.fullScreen = false;
    f.windowStyle = 0x10000;
    f.flags = 0x31;
    f.timeOutSeconds = 90;
    f.timeOutPage = {0, 4, 7};
    f.exitPage = {0, 4, 8};
    f.exitDelaySeconds = 5;
    f.exitPassword = "bye";
    f.displayModeIndex = 3;
    f.defaultCursor = {"hand.cur", 1, 1};
    f.busyCursor = {"wait.ani", 2, 1};
    f.defaultPageColour = 0x123456;
    f.characterSet = 2;
    f.hasPasswords = true;
    f.passwords = {{"Key", {{0, 2, 1}}}};
    f.passwordFailurePage = {0, 4, 9};
    f.askAtChapter = 0;
    return f;
}

TEST_F(PublicationTest, AWholeRecordGivesEveryFieldAndTheChaptersWithTheirPages) {
    const PublicationPropertiesFields fields = EveryFieldSet();
    auto publication =
        ReadPublication(fields, qrvbuild::PublicationPropertiesData(fields), {{1, {1, 2}}, {2, {3}}});
    const auto& p = publication->GetPublicationProperties();
    EXPECT_FALSE(p.m_Caption);
    EXPECT_EQ(p.m_Title, "Atlas");
    EXPECT_EQ(p.m_Width, 800);
    EXPECT_EQ(p.m_WindowStyle, 0x10000u);
    EXPECT_EQ(p.m_Flags, 0x31u);
    EXPECT_EQ(p.m_TimeOutPage, Page(7));
    EXPECT_EQ(p.m_ExitPage, Page(8));
    EXPECT_EQ(p.m_ExitPassword, "bye");
    // The second value of each cursor is its location code: 1 for the default cursor and 2 for the
    // busy one.
    EXPECT_EQ(p.m_DefaultCursor.GetPath(), "hand.cur");
    EXPECT_EQ(p.m_DefaultCursor.GetLocationCode(), 1);
    EXPECT_EQ(p.m_BusyCursor.GetPath(), "wait.ani");
    EXPECT_EQ(p.m_BusyCursor.GetLocationCode(), 2);
    EXPECT_EQ(p.m_CharacterSet, 2);
    // The stored text is "Key"; upper case grants as well.
    EXPECT_TRUE(p.m_Passwords.Grants("KEY", QRVObjectCode(0, 2, 1)));
    EXPECT_EQ(publication->GetPasswordFailurePage(), Page(9));
    EXPECT_EQ(p.m_AskAtChapter, 0);
    EXPECT_EQ(publication->GetColourDepth(), 24u);
    // A 24-bit publication has no palette on the harness's usual screen.
    EXPECT_EQ(publication->GetPalette(), nullptr);

    ASSERT_EQ(publication->GetChildCount(), 2);
    EXPECT_EQ(publication->GetFirstChapterCode(), QRVObjectCode(0, 2, 1));
    EXPECT_EQ(publication->GetChapterAt(1)->GetPageCount(), 1);
    EXPECT_EQ(publication->GetChapterAt(0)->GetChapterProperties().m_Title, "Chapter");
    // Every record was accepted, so nothing was dropped silently on the way.
    EXPECT_EQ(m_file->GetUnreadableRecordCount(), 0u);
}

TEST_F(PublicationTest, APropertiesRecordCutAfterEachAppendedFieldGivesTheShortRecordDefaults) {
    const PublicationPropertiesFields fields = EveryFieldSet();
    const qrvbuild::FieldWriter whole = qrvbuild::PublicationPropertiesData(fields);
    // Field indexes: 9 window style ... 19 passwords flag, 20-23 the password list, 24 failure page, 25 ask.
    ASSERT_EQ(whole.Boundaries().size(), 26u);
    // Starts at the window style, so even the shortest record tried here holds fields 0 to 9.
    for (size_t last = 9; last < whole.Boundaries().size(); ++last) {
        auto publication = ReadPublication(fields, whole.Truncated(whole.Boundaries()[last]));
        const auto& p = publication->GetPublicationProperties();
        // Field indexes count from 0, so a record that ends after field 12 has the time-out page
        // but not the exit page at 13.
        auto has = [&](size_t field) { return last >= field; };
        SCOPED_TRACE("record ends after field " + std::to_string(last));
        EXPECT_EQ(p.m_WindowStyle, 0x10000u);
        EXPECT_EQ(p.m_Flags, has(10) ? 0x31u : 0u);
        // A missing time-out becomes 600 seconds, not 0; likewise the exit delay becomes 30.
        EXPECT_EQ(p.m_TimeOutSeconds, has(11) ? 90u : 600u);
        EXPECT_EQ(p.m_TimeOutPage, has(12) ? Page(7) : QRVObjectCode::None());
        EXPECT_EQ(p.m_ExitPage, has(13) ? Page(8) : QRVObjectCode::None());
        EXPECT_EQ(p.m_ExitDelaySeconds, has(14) ? 5u : 30u);
        // Compares yes or no instead of a default text, so nothing is claimed about what the exit
        // password holds when its field is missing.
        EXPECT_EQ(p.m_ExitPassword == "bye", has(15));
        EXPECT_EQ(p.m_DisplayModeIndex, has(16) ? 3 : 0);
        EXPECT_EQ(p.m_DefaultPageColour, has(17) ? 0x123456u : 0u);
        EXPECT_EQ(p.m_CharacterSet, has(18) ? 2 : 0);
        EXPECT_EQ(p.m_HasPasswords, has(19));
        // Field 20 is the count, 21 the text, 22 the code and 23 the end code. The grant holds
        // from 22 on, before the end code is there.
        EXPECT_EQ(p.m_Passwords.Grants("key", QRVObjectCode(0, 2, 1)), has(22));
        EXPECT_EQ(p.m_PasswordFailurePage, has(24) ? Page(9) : QRVObjectCode::None());
        // Without its last field the publication asks at the chapter, so older records keep the
        // prompt.
        EXPECT_EQ(p.m_AskAtChapter, has(25) ? 0 : 1);
    }
}

TEST_F(PublicationTest, ConstructedDefaultsDifferFromThoseOfAShortRecord) {
    QRVPlayerPublication constructed;
    // The escape key's answer follows the flags: a constructed object has 0x30 and exits, while a
    // record without the field gets 0 and does not.
    EXPECT_EQ(constructed.GetPublicationProperties().m_Flags, 0x30u);
    EXPECT_TRUE(constructed.EscapeExits());
    EXPECT_EQ(constructed.GetPublicationProperties().m_AskAtChapter, 1);
    QRVPlayerChapter chapter(QRVObjectCode(0, 2, 0).GetClassWord(), 1);
    // These too are the constructor's values. A chapter read from a short record has 0 for both,
    // as the next test shows.
    EXPECT_EQ(chapter.GetChapterProperties().m_ExtraStyle, 0xCB0000u);
    EXPECT_EQ(chapter.GetChapterProperties().m_WindowWidth, 640);

    // A publication written before the cursors and what follows them: no cursor folders at all.
    PublicationPropertiesFields fields;
    qrvbuild::PublicationBuilder builder;
    qrvbuild::FolderBuilder& folder = qrvbuild::AddPublicationFolder(builder.Root(), 24);
    // Boundary 9 is the end of the window style, so the flags and all that follows are cut off.
    folder.AnonymousRecord(qrvbuild::PublicationPropertiesData(fields).Truncated(
        qrvbuild::PublicationPropertiesData(fields).Boundaries()[9]));
    auto publication = ReadBuilt(builder);
    EXPECT_EQ(publication->GetPublicationProperties().m_Flags, 0u);
    EXPECT_FALSE(publication->EscapeExits());
    // With no cursor read, the location code stays at -1.
    EXPECT_EQ(publication->GetPublicationProperties().m_DefaultCursor.GetLocationCode(), -1);
}

TEST_F(PublicationTest, AChapterRecordCutShortIsDroppedOrTakesTheShortDefaults) {
    ChapterPropertiesFields fields;
    fields.ownWindow = true;
    fields.windowWidth = 300;
    fields.windowHeight = 200;
    fields.extraStyle = 0x1000;
    fields.keepProportions = true;
    const qrvbuild::FieldWriter whole = qrvbuild::ChapterPropertiesData(fields);
    struct Case {
        size_t fields; // how many fields the record keeps
        bool read;
        int32_t windowWidth;
        uint32_t extraStyle;
        bool keepProportions;
    };
    // Fewer than 6 fields drop the chapter. From 6 on it is kept and missing values are 0: the
    // width is there by 9 fields, the extra style at 11 and the proportions flag at 12.
    const Case cases[] = {
        {0, false, 0, 0, false},        {3, false, 0, 0, false},       {5, false, 0, 0, false},
        {6, true, 0, 0, false},         {9, true, 300, 0, false},      {10, true, 300, 0, false},
        {11, true, 300, 0x1000, false}, {12, true, 300, 0x1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("chapter record of " + std::to_string(c.fields) + " fields");
        const size_t size = c.fields == 0 ? 0 : whole.Boundaries()[c.fields - 1];
        PublicationPropertiesFields publicationFields;
        qrvbuild::PublicationBuilder builder;
        qrvbuild::FolderBuilder& folder = qrvbuild::AddPublicationFolder(builder.Root(), 24);
        qrvbuild::AddPublicationProperties(folder, publicationFields,
                                           qrvbuild::PublicationPropertiesData(publicationFields));
        qrvbuild::AddChapter(folder, 1, whole.Truncated(size), {1});
        // A complete chapter behind the shortened one shows that a dropped record does not stop
        // the reading.
        qrvbuild::AddChapter(folder, 2, whole, {2});
        auto publication = ReadBuilt(builder);
        ASSERT_EQ(publication->GetChildCount(), c.read ? 2 : 1);
        EXPECT_EQ(m_file->GetUnreadableRecordCount(), c.read ? 0u : 1u);
        // Once the first chapter is dropped, position 0 holds the second, whose values are not
        // those of the case.
        if (!c.read)
            continue;
        const auto& p = publication->GetChapterAt(0)->GetChapterProperties();
        EXPECT_EQ(p.m_WindowWidth, c.windowWidth);
        EXPECT_EQ(p.m_ExtraStyle, c.extraStyle);
        EXPECT_EQ(p.m_KeepProportions, c.keepProportions);
    }
}

TEST_F(PublicationTest, NextAndPreviousCrossIntoNeighbouringChaptersButNotOverAnEmptyOne) {
    // Chapters 1 and 4 have no pages. They test an empty chapter at the start and one between two
    // full ones.
    auto publication = ReadChapters({{1, {}}, {2, {1, 2}}, {3, {3}}, {4, {}}, {5, {5, 6}}});
    // The search for the first page does pass over an empty chapter, unlike the steps to the next
    // and previous page. The first chapter is still 1, pages or not.
    EXPECT_EQ(publication->GetFirstPageCode(), Page(1));
    EXPECT_EQ(publication->GetFirstChapterCode(), QRVObjectCode(0, 2, 1));
    struct Case {
        int32_t from;
        int32_t next; // 0: none
        int32_t previous;
    };
    // Page 2 leads to 3 in the next chapter. Page 3 has no next page, because chapter 4 is empty
    // and is not skipped, and for the same reason 5 has no previous one. The unknown page 42 has
    // neither.
    const Case cases[] = {{1, 2, 0}, {2, 3, 1}, {3, 0, 2}, {5, 6, 0}, {6, 0, 5}, {42, 0, 0}};
    for (const Case& c : cases) {
        QRVPage* next = publication->FindNextPage(Page(c.from));
        QRVPage* previous = publication->FindPreviousPage(Page(c.from));
        // A null page is turned into the code None, so one comparison covers both a missing page
        // and a wrong one.
        EXPECT_EQ(next ? next->GetCode() : QRVObjectCode::None(),
                  c.next ? Page(c.next) : QRVObjectCode::None())
            << "after " << c.from;
        EXPECT_EQ(previous ? previous->GetCode() : QRVObjectCode::None(),
                  c.previous ? Page(c.previous) : QRVObjectCode::None())
            << "before " << c.from;
    }
    ASSERT_NE(publication->FindPage(Page(5)), nullptr);
    EXPECT_EQ(publication->FindChapterOfPage(Page(5))->GetCode(), QRVObjectCode(0, 2, 5));
    // Chapter 4 exists, but no page has that number.
    EXPECT_EQ(publication->FindPage(Page(4)), nullptr);
    EXPECT_EQ(ReadChapters({{1, {}}})->GetFirstPageCode(), QRVObjectCode::None());
}

TEST_F(PublicationTest, RandomPagesNeverRepeatTheCurrentPageUnlessNothingElseIsThere) {
    // By position: a single page, two pages, five pages, and three pages that share one code.
    auto publication = ReadChapters({{1, {7}}, {2, {1, 2}}, {3, {1, 2, 3, 4, 5}}, {4, {9, 9, 9}}});
    // Draws from the chapter at a position, either by a free pick or by the next page of the
    // shuffled order. Returns the page's number, or 0 when there is none.
    auto draw = [&](int32_t chapter, int32_t current, bool fresh) {
        QRVPage* page = nullptr;
        QRVChapter* c = publication->GetChapterAt(chapter);
        // Moves the clock so that the draws do not all happen at the same moment.
        m_harness.Advance(13);
        bool found =
            fresh ? c->PickRandomPage(Page(current), page) : c->NextShuffledPage(Page(current), page);
        return found ? page->GetCode().m_Number : 0;
    };
    // Even rounds pick freely and odd rounds use the shuffled order. With one page the current one
    // must come back; with two it must be the other.
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(draw(0, 7, i % 2 == 0), 7);
        EXPECT_EQ(draw(1, 1, i % 2 == 0), 2);
    }
    int32_t current = 1;
    for (int i = 0; i < 60; ++i) {
        // Each result becomes the current page of the next draw, so both ways of drawing are mixed
        // in one chain and neither may repeat what the other has just shown.
        const int32_t drawn = draw(2, current, i % 3 == 0);
        EXPECT_NE(drawn, current);
        EXPECT_GE(drawn, 1);
        EXPECT_LE(drawn, 5);
        current = drawn;
    }
    // Pages that all carry the current page's code: the draws end, with that page.
    EXPECT_EQ(draw(3, 9, true), 9);
    EXPECT_EQ(draw(3, 9, false), 9);

    // A page added later is dealt once the order is rebuilt for the new count.
    QRVChapter* two = publication->GetChapterAt(1);
    two->InsertAfter(new QRVPlayerPage(QRVObjectCode(0, 4, 0).GetClassWord(), 3), nullptr);
    bool dealtNew = false;
    // With page 1 current, a draw can only give 2 or 3. The loop ends at the first 3 and gives up
    // after thirty draws.
    for (int i = 0; i < 30 && !dealtNew; ++i)
        dealtNew = draw(1, 1, true) == 3;
    EXPECT_TRUE(dealtNew);
    QRVPage* none = nullptr;
    auto emptyPublication = ReadChapters({{1, {}}});
    // An empty chapter answers false in both ways, and the page pointer has nothing to refer to.
    EXPECT_FALSE(emptyPublication->GetChapterAt(0)->PickRandomPage(Page(1), none));
    EXPECT_FALSE(emptyPublication->GetChapterAt(0)->NextShuffledPage(Page(1), none));
}

TEST_F(PublicationTest, WindowsArePlacedInTheFreeScreenSpace) {
    const int32_t frame = GetSystemMetrics(SM_CXFRAME);
    const int32_t caption = GetSystemMetrics(SM_CYCAPTION);
    PublicationPropertiesFields fields;
    fields.frameStyle = 1;
    // Chosen so that the whole window, frames included, leaves 384 of the 1024 pixels free. Half
    // of that is the expected left edge of 192.
    fields.width = 1024 - 384 - 2 * frame;
    fields.height = 768 - 288 - caption - 2 * frame;
    ChapterPropertiesFields own;
    own.ownWindow = true;
    own.frameStyle = 1;
    own.windowWidth = 400;
    own.windowHeight = 300;
    // A position is a percentage of the free space, so 100 puts the window against the right edge.
    // The vertical position is left alone and gives the top edge.
    own.positionX = 100;
    own.extraStyle = 0x10000;
    auto publication =
        ReadPublication(fields, qrvbuild::PublicationPropertiesData(fields), {{1, {1}}, {3, {2}, own}});
    QRVWindowPlacement main = publication->GetWindowPlacement();
    EXPECT_EQ(main.left, 192);
    EXPECT_EQ(main.top, 143);
    EXPECT_EQ(publication->GetWindowStyle(), 0xCB0000u);

    QRVWindowPlacement placement;
    // A chapter without a window of its own has no placement and answers false.
    EXPECT_FALSE(publication->GetChapterAt(0)->GetWindowPlacement(placement));
    QRVChapter* chapter = publication->GetChapterAt(1);
    ASSERT_TRUE(chapter->HasOwnWindow());
    ASSERT_TRUE(chapter->GetWindowPlacement(placement));
    // The stored size is that of the inside; a frame on each side, and the caption in the height,
    // are added around it.
    EXPECT_EQ(placement.width, 400 + 2 * frame);
    EXPECT_EQ(placement.height, caption + 300 + 2 * GetSystemMetrics(SM_CYFRAME));
    EXPECT_EQ(placement.left, 1024 - placement.width);
    EXPECT_EQ(placement.top, 0);
    // The stored extra style is joined to the styles that the frame style and the own window
    // bring.
    EXPECT_EQ(chapter->GetWindowStyle(),
              WS_POPUP | WS_CAPTION | WS_BORDER | WS_HSCROLL | WS_VSCROLL | 0x10000u);
}

// Stored percentages far outside 0-100 give positions no 32-bit number holds: they come out as the
// processor's out-of-range conversion answers, the smallest 32-bit number.
TEST_F(PublicationTest, PlacementsBeyondThe32BitRangeComeOutAsTheSmallestNumber) {
    for (int32_t percent : {INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(percent);
        // A window of 100 on a screen 1024 wide leaves 924 free. At INT32_MAX percent that is
        // about 19.8 thousand million, far too large, and the result is the smallest number even
        // for a positive overflow.
        const QRVWindowPlacement placement = PlaceInFreeScreenSpace(100, 100, percent, percent);
        EXPECT_EQ(placement.left, INT32_MIN);
        EXPECT_EQ(placement.top, INT32_MIN);
        // The size does not depend on the percentages and comes through unchanged.
        EXPECT_EQ(placement.width, 100);
    }
}

TEST_F(PublicationTest, AnEightBitPublicationKeepsItsColoursAndOtherDepthsFollowTheScreen) {
    PublicationPropertiesFields fields;
    const qrvbuild::FieldWriter data = qrvbuild::PublicationPropertiesData(fields);
    auto eight = ReadPublication(fields, data, {}, 8, {0x0000FF, 0x102030});
    ASSERT_NE(eight->GetPalette(), nullptr);
    // The outer two bytes of each colour change places: 0x102030 in the file becomes 0x302010 in
    // the palette.
    EXPECT_EQ(eight->GetPalette()->GetColours(), (std::vector<uint32_t>{0xFF0000, 0x302010}));
    EXPECT_EQ(ReadPublication(fields, data, {}, 16)->GetPalette(), nullptr);
}

// Plays the user at the password prompt: gives a fixed answer and counts how often it was asked.
// It also supplies the variable list in which the publication keeps the password.
class ScriptedPasswords : public QRVChapterPasswordServices {
public:
    QRVVariableList* GetVariableList() override { return &variables; }
    KXString AskPassword() override {
        ++asked;
        return answer.c_str();
    }
    QRVVariableList variables;
    std::string answer;
    int asked = 0;
};

TEST_F(PublicationTest, AProtectedChapterAsksOnlyWhenTheCurrentPasswordDoesNotGrantIt) {
    PublicationPropertiesFields fields;
    fields.hasPasswords = true;
    // Gold opens chapters 1 and 2, Silver only chapter 3.
    fields.passwords = {{"Gold", {{0, 2, 1}, {0, 2, 2}}}, {"Silver", {{0, 2, 3}}}};
    auto publication =
        ReadPublication(fields, qrvbuild::PublicationPropertiesData(fields), {{1, {1}}, {2, {2}}});
    ScriptedPasswords services;
    EXPECT_FALSE(publication->CheckChapterAccess(QRVObjectCode(0, 2, 1))) << "no services, no access";
    publication->SetPasswordServices(&services);

    services.answer = "";
    EXPECT_FALSE(publication->CheckChapterAccess(QRVObjectCode(0, 2, 1)));
    // A listed password, but not one for chapter 1. It is refused and not kept, so the variable is
    // still empty afterwards.
    services.answer = "silver";
    EXPECT_FALSE(publication->CheckChapterAccess(QRVObjectCode(0, 2, 1)));
    EXPECT_STREQ(services.variables.Find("CHAPTER_PASSWORD")->GetValue(), "");
    services.answer = "gOLD";
    EXPECT_TRUE(publication->CheckChapterAccess(QRVObjectCode(0, 2, 1)));
    // The password is stored as typed, not as listed, and the variable is found whatever the case
    // of its name.
    EXPECT_STREQ(services.variables.Find("chapter_password")->GetValue(), "gOLD");
    EXPECT_EQ(services.asked, 3);
    // The stored "gOLD" also covers chapter 2, so no prompt appears and the count stays at 3.
    EXPECT_TRUE(publication->CheckChapterAccess(QRVObjectCode(0, 2, 2)));
    EXPECT_EQ(services.asked, 3) << "granted by the password already given";

    fields.askAtChapter = 0;
    auto askOnce = ReadPublication(fields, qrvbuild::PublicationPropertiesData(fields), {{3, {3}}});
    askOnce->SetPasswordServices(&services);
    // With askAtChapter at 0 there is no prompt: the stored password alone decides, and "gOLD"
    // does not open chapter 3.
    EXPECT_FALSE(askOnce->CheckChapterAccess(QRVObjectCode(0, 2, 3)));
    EXPECT_EQ(services.asked, 3);

    fields.hasPasswords = false;
    auto open = ReadPublication(fields, qrvbuild::PublicationPropertiesData(fields), {{3, {3}}});
    // Without the passwords flag the list is not consulted, and access needs no services either.
    EXPECT_TRUE(open->CheckChapterAccess(QRVObjectCode(0, 2, 3)));
}

} // namespace

TEST(PublicationPaletteTest, APaletteScreenGivesOtherDepthsTheDefaultPalette) {
    KHarnessOptions options;
    // The screen depth is the one thing changed here; it must be set before the harness is built
    // from these options.
    options.screen.bitsPerPixel = 8;
    KHeadlessHarness harness(options);
    // Read through a file of its own: the fixture's harness would replace this one.
    qrvbuild::PublicationBuilder builder;
    PublicationPropertiesFields fields;
    qrvbuild::FolderBuilder& folder = qrvbuild::AddPublicationFolder(builder.Root(), 16);
    qrvbuild::AddPublicationProperties(folder, fields, qrvbuild::PublicationPropertiesData(fields));
    const std::string path = ::testing::TempDir() + "/palette_screen.qrv";
    ASSERT_TRUE(builder.WriteFile(path));
    QRVCompiledFile file(new KXWin32File(path.c_str()));
    ASSERT_TRUE(file.Open(false, false));
    OpenTopLevel(file, 0, true, true);
    QRVPlayerPublication publication(QRVObjectCode(0, 1, 0).GetClassWord(), -1);
    publication.Read(file);
    // The publication is 16-bit, which has no palette on the usual screen. On an 8-bit screen it
    // gets the default one instead of colours from the file.
    ASSERT_NE(publication.GetPalette(), nullptr);
    EXPECT_TRUE(publication.GetPalette()->IsDefault());
}
