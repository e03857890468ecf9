// Bookmarks: marked pages kept between runs in the user's private data directory, and the bookmarks
// dialog over a copy of the list.
#include "ServicesRun.h"

#include "platform/WinUser.h"
#include "player/QRVBookmarkDlg.h"
#include "player/QRVPlayerDialogTemplates.h"
#include "services/QRVBookmarks.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Bookmarks = QRVBookmarks;

// Every test works in a data directory of its own, named after the test, and XDG_DATA_HOME points
// there, so the bookmark files of a run land where File looks. A test starts a Run, sends it
// actions as a page would, and reads the list or the page shown. Ending one Run and starting
// another on the same publication tests what the file carries over.
class BookmarksTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_data =
            fs::path(::testing::TempDir()) /
            (std::string("bookmarks_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder is emptied before the test rather than after it: a file left by an earlier
        // execution would otherwise be loaded as this test's bookmarks.
        fs::remove_all(m_data);
        const char* saved = std::getenv("XDG_DATA_HOME");
        // An unset variable and an empty one are both stored as "", and TearDown unsets the
        // variable in either case.
        m_saved = saved ? saved : "";
        setenv("XDG_DATA_HOME", m_data.string().c_str(), 1);
    }
    void TearDown() override {
        if (m_saved.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", m_saved.c_str(), 1);
    }

    // Only builds the path. The name has to be the one given to WriteServicesPublication, because
    // the player names the file after the publication.
    fs::path File(const std::string& name) const {
        return m_data / "qrvplayer" / "bookmarks" / (name + ".bmk");
    }
    // Binary mode keeps 0x0D and 0x0A as they are on disk. A file that cannot be opened reads as
    // an empty string.
    std::string FileBytes(const std::string& name) const {
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void PutFile(const std::string& name, const std::string& bytes) const {
        fs::create_directories(File(name).parent_path());
        // The stream is a temporary, so it is closed and its bytes are written out by the end of
        // this statement, before a Run can read the file.
        std::ofstream(File(name), std::ios::binary) << bytes;
    }

    // One run: the publication loaded, its first page shown, the actions delivered from page `from`.
    struct Run {
        // Declared before the app, so it is built first and destroyed last; the app lives entirely
        // inside the harness.
        KHeadlessHarness harness;
        ServicesApp app;
        Run(const std::string& path) {
            EXPECT_TRUE(app.Load(path));
            // Page 1 is the starting point that tests compare with: ShownPage() still being 1
            // means that no bookmark was visited.
            app.Goto(1);
        }
        // For kAdd, `from` is the page that gets marked: Send(kAdd, 3) gives the entry (0,4,3).
        // Tests leave it at 1 for the other actions.
        void Send(uint32_t code, int32_t from = 1) {
            QRVBookmarkAction action =
                ServiceAction<QRVBookmarkAction>(Bookmarks::kReceiverNumber, code, from);
            app.DeliverAction(action);
        }
        const Bookmarks& Marks() { return app.GetPublication()->GetBookmarks(); }
    };

    fs::path m_data;
    std::string m_saved;
};

// Takes ints so that values above 127 need no cast at the call, and appends byte by byte so that
// zeros are kept, which a plain string literal would end at.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values)
        bytes += char(v);
    return bytes;
}

// An entry takes eight bytes, low byte first: page 10 is 00 00 04 00 0A 00 00 00. With the four
// bytes of the count and one 0x0D put in before the 0x0A of page 10, the file has 4 + 3 * 8 + 1 =
// 29 bytes. Page 26 gives 0x1A and page 13 a lone 0x0D, and both are stored unchanged.
TEST_F(BookmarksTest, TheFileKeepsEntriesWhoseBytesLookLikeLineEndsOrTheEndOfAFile) {
    const std::string path = WriteServicesPublication("tour", {.pages = 30, .flags = 0x130});
    {
        Run run(path);
        for (int32_t page : {10, 26, 13})
            run.Send(Bookmarks::kAdd, page);
    }
    // Count 3, then (0,4,10), (0,4,26), (0,4,13); each 0x0A byte stored as 0x0D 0x0A.
    EXPECT_EQ(FileBytes("tour"), Bytes({3, 0, 0,    0, 0, 0, 4, 0, 0x0D, 0x0A, 0,    0, 0, 0, 0,
                                        4, 0, 0x1A, 0, 0, 0, 0, 0, 4,    0,    0x0D, 0, 0, 0}));
    struct stat st {};
    ASSERT_EQ(::stat(File("tour").parent_path().c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the bookmarks folder is the user's alone";

    Run again(path);
    again.Send(Bookmarks::kGotoCurrent);
    ASSERT_EQ(again.Marks().GetList().size(), 3u);
    EXPECT_EQ(again.Marks().GetList()[0].m_pageCode, QRVObjectCode(0, 4, 10));
    EXPECT_EQ(again.Marks().GetList()[1].m_pageCode, QRVObjectCode(0, 4, 26));
    // Adding had left the last entry current in the first run. The file holds only the count and
    // the entries, so that position does not carry over.
    EXPECT_EQ(again.app.ShownPage(), 10) << "a new run starts at the first entry";
}

// The pair 0D 0A has to be read back as one 0x0A. Taken literally, the count would be 0x0A0D, or
// 2573, and every entry would start one byte off. The count of 10 promises more than the file
// holds, so reading stops after the second entry; the three bytes of the next one are dropped.
TEST_F(BookmarksTest, ACountOfTenAndAShortFileGiveTheEntriesThatAreWhole) {
    // Count 10 (stored as 0D 0A 00 00 00) with two whole entries and half of a third.
    PutFile("short", Bytes({0x0D, 0x0A, 0, 0, 0, 0, 0, 4, 0, 2, 0, 0, 0, 0, 0, 4, 0, 3, 0, 0, 0, 0, 0, 4}));
    Run run(WriteServicesPublication("short", {.flags = 0x130}));
    run.Send(Bookmarks::kGotoCurrent);
    ASSERT_EQ(run.Marks().GetList().size(), 2u);
    EXPECT_EQ(run.Marks().GetList()[1].m_pageCode, QRVObjectCode(0, 4, 3));
    EXPECT_EQ(run.app.ShownPage(), 2);
}

// The flags lack the 0x100 that the other publications here have. Without it the list never grows
// past one entry: page 2 is replaced by page 3 and the index stays 0.
TEST_F(BookmarksTest, WithOneBookmarkEachAdditionReplacesTheLast) {
    Run run(WriteServicesPublication("single", {.flags = 0x30}));
    run.Send(Bookmarks::kAdd, 2);
    run.Send(Bookmarks::kAdd, 3);
    ASSERT_EQ(run.Marks().GetList().size(), 1u);
    EXPECT_EQ(run.Marks().GetList()[0].m_pageCode, QRVObjectCode(0, 4, 3));
    EXPECT_EQ(run.Marks().GetCurrentIndex(), 0);
    run.Send(Bookmarks::kGotoNext);
    run.Send(Bookmarks::kShowDialog);
    EXPECT_EQ(run.app.ShownPage(), 1) << "next, previous and the dialog need several bookmarks";
    EXPECT_TRUE(run.harness.LogLinesOf("dialog_open").empty());
    run.Send(Bookmarks::kGotoCurrent);
    EXPECT_EQ(run.app.ShownPage(), 3);
}

// Adding 2 and 3 gives [2, 3] with index 1, and the second 2 changes neither. Previous then goes
// to index 0, a further previous stays there, and next returns to index 1, page 3.
TEST_F(BookmarksTest, NextPreviousAndDuplicatesMoveThroughTheList) {
    Run run(WriteServicesPublication("walk", {.flags = 0x130}));
    for (int32_t page : {2, 3, 2})
        run.Send(Bookmarks::kAdd, page);
    EXPECT_EQ(run.Marks().GetList().size(), 2u) << "a page already marked is not added again";
    EXPECT_EQ(run.Marks().GetCurrentIndex(), 1) << "nor does it move the current entry";
    run.Send(Bookmarks::kGotoPrevious);
    EXPECT_EQ(run.app.ShownPage(), 2);
    run.Send(Bookmarks::kGotoPrevious);
    EXPECT_EQ(run.app.ShownPage(), 2) << "nothing before the first entry";
    run.Send(Bookmarks::kGotoNext);
    EXPECT_EQ(run.app.ShownPage(), 3);
}

TEST_F(BookmarksTest, ClearingLastsIntoTheNextRun) {
    const std::string path = WriteServicesPublication("cleared", {.flags = 0x130});
    {
        Run run(path);
        run.Send(Bookmarks::kAdd, 2);
    }
    // Without this check the later test for a missing file would also pass if the first run had
    // never written one.
    ASSERT_TRUE(fs::exists(File("cleared")));
    {
        Run run(path);
        run.Send(Bookmarks::kClear);
        for (uint32_t code : {Bookmarks::kGotoNext, Bookmarks::kGotoPrevious, Bookmarks::kGotoCurrent})
            run.Send(code);
        EXPECT_EQ(run.app.ShownPage(), 1) << "after a clear nothing is visited";
    }
    // Clearing removes the file instead of leaving one with a count of 0.
    EXPECT_FALSE(fs::exists(File("cleared")));
    Run run(path);
    run.Send(Bookmarks::kGotoCurrent);
    EXPECT_TRUE(run.Marks().GetList().empty());
}

// The Run is built and destroyed within one pair of braces with no action sent. A list that was
// never loaded must not be saved over the entry on disk as an empty one.
TEST_F(BookmarksTest, ARunWithoutBookmarkActionsLeavesTheFileAlone) {
    PutFile("untouched", Bytes({1, 0, 0, 0, 0, 0, 4, 0, 2, 0, 0, 0}));
    { Run run(WriteServicesPublication("untouched", {.flags = 0x130})); }
    EXPECT_EQ(FileBytes("untouched"), Bytes({1, 0, 0, 0, 0, 0, 4, 0, 2, 0, 0, 0}));
}

// The folder is cut off at either kind of slash, and only the last extension goes, whatever its
// case: Big.Tour.QRV keeps its inner dot.
TEST_F(BookmarksTest, TheFileIsNamedAfterThePublication) {
    EXPECT_EQ(Bookmarks::FilePathFor("C:\\pubs\\tour.qrv"), File("tour").string());
    EXPECT_EQ(Bookmarks::FilePathFor("/media/disc/Big.Tour.QRV"), File("Big.Tour").string());
}

// These tests drive the dialog through window messages, as a user's clicks would. The dialog edits
// a copy of the list that the request points to, so each test holds on to its own list and checks
// when, or whether, changes reach it.
class BookmarkDialogTest : public BookmarksTest {
protected:
    // The dialog over the list, modeless so that the test can press its buttons.
    HWND Open(QRVBookmarkDlg& dialog) {
        HWND window = dialog.Create();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(window);
        return window;
    }
    static void Press(HWND dialog, int id) {
        // The button's id goes in the low word and BN_CLICKED in the high word. SendMessageA
        // returns after the dialog has handled the click, so the result can be checked on the next
        // line.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    static void Select(HWND dialog, int row) {
        SendMessageA(GetDlgItem(dialog, QRVPlayerDialogTemplates::kBookmarkList), LB_SETCURSEL, WPARAM(row),
                     0);
    }
    static std::vector<std::string> Rows(HWND dialog) {
        HWND list = GetDlgItem(dialog, QRVPlayerDialogTemplates::kBookmarkList);
        std::vector<std::string> rows;
        const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // LB_GETTEXT is given no buffer size, so a row has to fit in 63 characters and the
            // terminator.
            char text[64] = {};
            SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            rows.emplace_back(text);
        }
        return rows;
    }
    // Keeps the order and does not check that the pages exist, so a test can put in an entry for a
    // missing page.
    static Bookmarks::BookList List(std::initializer_list<int32_t> pages) {
        Bookmarks::BookList list;
        for (int32_t page : pages)
            list.push_back({QRVObjectCode(0, 4, page)});
        return list;
    }
};

// The working copy goes from [2, 9, 3] to [2, 9, 3, 4] with Add, and to [2, 3, 4] when row 1 is
// deleted. The caller's list changes only at OK.
TEST_F(BookmarkDialogTest, AddDeleteAndOkHandBackTheWorkingCopy) {
    Run run(WriteServicesPublication("dialog", {.pages = 4, .flags = 0x130}));
    Bookmarks::BookList list = List({2, 9, 3});
    // The request holds the address of the list, so the list must outlive the dialog. Its first
    // page code is the page that Add marks, here page 4.
    QRVBookmarkDialogRequest request{&list, QRVObjectCode(0, 4, 4), QRVObjectCode(0, 3, 1),
                                     run.app.GetPublication()};
    QRVBookmarkDlg dialog(HINSTANCE(), HWND(), request);
    HWND window = Open(dialog);
    // A missing page keeps an empty row instead of being skipped, so row numbers match list
    // positions.
    EXPECT_EQ(Rows(window), (std::vector<std::string>{"Page 2", "", "Page 3"})) << "page 9 does not exist";

    Press(window, QRVPlayerDialogTemplates::kBookmarkAdd);
    // Page 4 is now in the working copy, so it cannot be added again.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, QRVPlayerDialogTemplates::kBookmarkAdd)));
    Select(window, 1);
    Press(window, QRVPlayerDialogTemplates::kBookmarkDelete);
    EXPECT_EQ(Rows(window), (std::vector<std::string>{"Page 2", "Page 3", "Page 4"}));
    EXPECT_EQ(list, List({2, 9, 3})) << "the caller's list waits for OK";
    Press(window, IDOK);
    EXPECT_EQ(list, List({2, 3, 4}));
}

TEST_F(BookmarkDialogTest, CancelAfterDeletingKeepsTheList) {
    Run run(WriteServicesPublication("cancel", {.flags = 0x130}));
    Bookmarks::BookList list = List({1, 2});
    QRVBookmarkDialogRequest request{&list, QRVObjectCode(0, 4, 1), QRVObjectCode(0, 3, 1),
                                     run.app.GetPublication()};
    QRVBookmarkDlg dialog(HINSTANCE(), HWND(), request);
    HWND window = Open(dialog);
    Select(window, 0);
    Press(window, QRVPlayerDialogTemplates::kBookmarkDelete);
    Press(window, IDCANCEL);
    EXPECT_EQ(list, List({1, 2}));
}

// Page 7 does not exist but still takes up row 0, so row 1 has to lead to the second entry, page
// 3.
TEST_F(BookmarkDialogTest, GotoVisitsTheChosenRowAndCloses) {
    Run run(WriteServicesPublication("visit", {.flags = 0x130}));
    Bookmarks::BookList list = List({7, 3});
    QRVBookmarkDialogRequest request{&list, QRVObjectCode(0, 4, 1), QRVObjectCode(0, 3, 1),
                                     run.app.GetPublication()};
    QRVBookmarkDlg dialog(HINSTANCE(), HWND(), request);
    HWND window = Open(dialog);
    Select(window, 1);
    Press(window, QRVPlayerDialogTemplates::kBookmarkGoto);
    EXPECT_EQ(run.app.ShownPage(), 3) << "the row's own entry, past the missing page before it";
    MSG msg;
    // Nothing else in this test dispatches posted messages, so the queue is emptied before the
    // window is checked. PeekMessageA returns zero when the queue is empty, where GetMessageA
    // would wait.
    while (PeekMessageA(&msg, HWND(), 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_FALSE(IsWindowVisible(window)) << "Goto ends the dialog with OK";
}

TEST_F(BookmarkDialogTest, ClearAllAsksFirst) {
    KHarnessOptions options;
    // The answers are used in order: the first press of Clear All gets CANCEL and leaves both
    // rows, the second gets OK.
    options.script = "0 answer CANCEL\n0 answer OK\n";
    {
        KHeadlessHarness harness(options);
        ServicesApp app;
        ASSERT_TRUE(app.Load(WriteServicesPublication("clear", {.flags = 0x130})));
        Bookmarks::BookList list = List({1, 2});
        QRVBookmarkDialogRequest request{&list, QRVObjectCode(0, 4, 1), QRVObjectCode(0, 3, 1),
                                         app.GetPublication()};
        QRVBookmarkDlg dialog(HINSTANCE(), HWND(), request);
        HWND window = dialog.Create();
        Press(window, QRVPlayerDialogTemplates::kBookmarkClearAll);
        EXPECT_EQ(Rows(window).size(), 2u) << "cancelled";
        Press(window, QRVPlayerDialogTemplates::kBookmarkClearAll);
        EXPECT_TRUE(Rows(window).empty());
        const std::vector<std::string> boxes = harness.LogLinesOf("message_box");
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_NE(boxes[0].find(
                      "\"text\":\"Are you sure you want to clear all bookmarks ?\",\"caption\":\"Warning\","
                      "\"icon\":\"question\""),
                  std::string::npos)
            << boxes[0];
        Press(window, IDOK);
        EXPECT_TRUE(list.empty());
    }
}

TEST_F(BookmarkDialogTest, TheDialogActionRunsModallyAndOkReplacesTheList) {
    KHarnessOptions options;
    // The answer is queued beforehand because a modal dialog does not return to the test until it
    // ends, which leaves no chance to press a button.
    options.script = "0 answer OK\n";
    KHeadlessHarness harness(options);
    ServicesApp app;
    ASSERT_TRUE(app.Load(WriteServicesPublication("modal", {.flags = 0x130})));
    app.Goto(1);
    QRVBookmarkAction add = ServiceAction<QRVBookmarkAction>(Bookmarks::kReceiverNumber, Bookmarks::kAdd, 2);
    app.DeliverAction(add);
    QRVBookmarkAction show =
        ServiceAction<QRVBookmarkAction>(Bookmarks::kReceiverNumber, Bookmarks::kShowDialog, 1);
    app.DeliverAction(show);
    ASSERT_EQ(harness.LogLinesOf("dialog_open").size(), 1u);
    EXPECT_NE(harness.LogLinesOf("dialog_open")[0].find("Bookmarks"), std::string::npos);
    // The action came from page 1 while only page 2 was marked. The list keeps one entry, so
    // opening the dialog and pressing OK adds nothing by itself.
    EXPECT_EQ(app.GetPublication()->GetBookmarks().GetList().size(), 1u);
}

} // namespace
