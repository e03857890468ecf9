// The player's dialogs end to end on the headless backend: the start-up, chapter and exit passwords
// answered from the script, and the printing dialog.
#include "events/QRVActionKinds.h"
#include "events/QRVObjectAction.h"
#include "model/QRVPlayerPublication.h"
#include "model/QRVVariable.h"
#include "model/QRVVariableList.h"
#include "platform/dialogs/WinDialogs.h"
#include "player/QRVPlayerApp.h"
#include "player/QRVPlayerView.h"
#include "support/builder/ModelWriters.h"
#include "support/builder/PageWriters.h"
#include "support/builder/PublicationBuilder.h"
#include "support/headless/Harness.h"
#include "support/player/LoadedPlayerApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using qrvbuild::PublicationPropertiesFields;

class DialogApp : public LoadedPlayerApp {
public:
    QRVObjectCode ShownPage() const { return ShownPageCode(); }
    std::string ChapterPassword() {
        QRVVariable* variable = GetVariableList()->Find("CHAPTER_PASSWORD");
        // A missing variable and one without a value both read as "", so callers cannot tell them
        // apart.
        return variable && variable->GetValue() ? variable->GetValue() : "";
    }
};

// Chapter 1 (pages 1, 2) is open to everyone; chapter 2 (page 3) only to "gold".
class PasswordTest : public ::testing::Test {
protected:
    PasswordTest() {
        m_properties.fullScreen = false;
        m_properties.hasPasswords = true;
        // An entry pairs a password with the chapters it opens. Chapter 1 is open to everyone
        // because the empty password lists it; "gold" has to list it again along with chapter 2.
        m_properties.passwords = {{"", {{0, 2, 1}}}, {"gold", {{0, 2, 1}, {0, 2, 2}}}};
    }

    // The record is built from m_properties as it is at this moment, so a test must change the
    // fields before it calls Write.
    std::string Write() {
        qrvbuild::PublicationBuilder builder;
        qrvbuild::FolderBuilder& publication = qrvbuild::AddPublicationFolder(builder.Root(), 24);
        qrvbuild::AddPublicationProperties(publication, m_properties,
                                           qrvbuild::PublicationPropertiesData(m_properties));
        const qrvbuild::FieldWriter chapter =
            qrvbuild::ChapterPropertiesData(qrvbuild::ChapterPropertiesFields());
        qrvbuild::FolderBuilder& first = qrvbuild::AddChapter(publication, 1, chapter, {});
        qrvbuild::FolderBuilder& second = qrvbuild::AddChapter(publication, 2, chapter, {});
        for (int32_t page : {1, 2})
            qrvbuild::AddPage(first, page, qrvbuild::PageData(qrvbuild::PageFields()),
                              qrvbuild::PageFolderParts());
        // Pages are numbered through the whole publication and not per chapter, so the only page
        // of chapter 2 is page 3.
        qrvbuild::AddPage(second, 3, qrvbuild::PageData(qrvbuild::PageFields()), qrvbuild::PageFolderParts());
        const auto directory = std::filesystem::path(::testing::TempDir()) / "qrv_player_dialogs";
        std::filesystem::create_directories(directory);
        const std::string path =
            (directory /
             (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".qrv"))
                .string();
        EXPECT_TRUE(builder.WriteFile(path));
        return path;
    }

    static KHarnessOptions Script(const std::string& script) {
        KHarnessOptions options;
        options.script = script;
        return options;
    }

    static size_t PasswordDialogs(const KHeadlessHarness& harness) {
        size_t n = 0;
        // Counts each opening, so a dialog shown again after a refusal counts twice. The
        // comparison adds 0 or 1.
        for (const std::string& line : harness.LogLinesOf("dialog_open"))
            n += line.find("\"caption\":\"Password\"") != std::string::npos;
        return n;
    }

    static size_t IncorrectPasswordBoxes(const KHeadlessHarness& harness) {
        size_t n = 0;
        // The text, caption and icon are matched as one run, so the count depends on the log
        // writing these three fields next to each other in this order.
        for (const std::string& line : harness.LogLinesOf("message_box"))
            n += line.find("\"text\":\"Incorrect Password\",\"caption\":\"\",\"icon\":\"warning\"") !=
                 std::string::npos;
        return n;
    }

    // Whether a window other than a dialog or message box came up: the view of the first page.
    static bool ViewsShown(const KHeadlessHarness& harness) {
        // "#32770" is the window class that Windows gives to dialogs and message boxes.
        for (const std::string& line : harness.LogLinesOf("window_show"))
            if (line.find("\"class\":\"#32770\"") == std::string::npos)
                return true;
        return false;
    }

    static void ExpectNoPasswordInLog(const KHeadlessHarness& harness, const std::string& password) {
        // Looks through every kind of log line, as a typed password could turn up in any of them,
        // such as the answer or the dialog's text.
        for (const std::string& line : harness.LogLines())
            EXPECT_EQ(line.find(password), std::string::npos) << line;
    }

    PublicationPropertiesFields m_properties;
};

TEST_F(PasswordTest, StartUpPasswordAcceptedRefusedOrCancelled) {
    // The first row types "Gold" for the stored "gold" and is accepted, so case is ignored. In the
    // second row "lead" is refused, the second answer closes the message box, and "gold" is
    // accepted in a second dialog: two dialogs, one refusal.
    const struct {
        const char* script;
        size_t dialogs;
        size_t refusals;
        bool firstPageShown;
    } cases[] = {
        {"0 answer OK Gold\n1000 end\n", 1, 0, true},
        // The message box after the refusal takes an answer of its own.
        {"0 answer OK lead\n0 answer OK\n0 answer OK gold\n1000 end\n", 2, 1, true},
        // Nothing typed is a cancellation too.
        {"0 answer OK\n1000 end\n", 1, 0, false},
        {"0 answer CANCEL\n1000 end\n", 1, 0, false},
    };
    // With 0 the password is asked for at start-up; the next test sets 1 and sees no dialog there.
    m_properties.askAtChapter = 0;
    const std::string path = Write();
    for (const auto& c : cases) {
        // A new harness and app for each row, so that the log, clock and script start afresh. The
        // publication file is the same for all.
        KHeadlessHarness harness(Script(c.script));
        DialogApp app;
        // Cancelling the password is a normal end too, with the same exit code as a full run.
        EXPECT_EQ(app.Run(path.c_str()), QRVPlayerApp::kExitNormal);
        EXPECT_EQ(PasswordDialogs(harness), c.dialogs) << c.script;
        EXPECT_EQ(IncorrectPasswordBoxes(harness), c.refusals) << c.script;
        // A cancelled password ends the run at once, before any page is shown.
        EXPECT_EQ(harness.Now() >= 1000, c.firstPageShown) << c.script;
        EXPECT_EQ(ViewsShown(harness), c.firstPageShown) << c.script;
        // The variable keeps the password as it was typed: "Gold" in the first row, "gold" after
        // the refusal, and nothing when the dialog was cancelled.
        EXPECT_EQ(app.ChapterPassword(), c.firstPageShown ? (c.refusals ? "gold" : "Gold") : "") << c.script;
        // "old" is the part that "Gold" and "gold" share, so one case-sensitive search covers both
        // spellings.
        ExpectNoPasswordInLog(harness, "old");
    }
}

TEST_F(PasswordTest, WithoutAStartUpPasswordTheDialogIsNotAsked) {
    m_properties.askAtChapter = 1;
    const std::string path = Write();
    KHeadlessHarness harness(Script("1000 end\n"));
    DialogApp app;
    app.Run(path.c_str());
    EXPECT_EQ(PasswordDialogs(harness), 0u);
    // The run gets as far as showing a page with no password given.
    EXPECT_TRUE(ViewsShown(harness));
}

TEST_F(PasswordTest, ChapterPasswordIsAskedOnceAndARefusalShowsTheFailurePage) {
    // Page 2 is in the open chapter, so it can be shown after a refusal without a further
    // password.
    m_properties.passwordFailurePage = {0, 4, 2};
    const std::string path = Write();
    // The answers are used in order: the first dialog is cancelled and the second gets "gold".
    KHeadlessHarness harness(Script("0 answer CANCEL\n10 answer OK gold\n"));
    DialogApp app;
    ASSERT_TRUE(app.Load(path));
    EXPECT_EQ(app.Goto(1), 1);
    EXPECT_EQ(PasswordDialogs(harness), 0u) << "the open chapter needs no password";
    // Returns 1 although the password was cancelled, because a page is shown all the same: the
    // failure page.
    EXPECT_EQ(app.Goto(3), 1);
    EXPECT_EQ(app.ShownPage(), QRVObjectCode(0, 4, 2)) << "cancelled: the failure page";
    EXPECT_EQ(IncorrectPasswordBoxes(harness), 0u) << "a chapter refusal shows no message";
    EXPECT_EQ(app.Goto(3), 1);
    EXPECT_EQ(app.ShownPage(), QRVObjectCode(0, 4, 3));
    EXPECT_EQ(app.ChapterPassword(), "gold");
    // Leaves chapter 2 so that the next goto has to enter it anew.
    EXPECT_EQ(app.Goto(1), 1);
    EXPECT_EQ(app.Goto(3), 1);
    // One dialog was cancelled and one accepted; the last goto to page 3 added none.
    EXPECT_EQ(PasswordDialogs(harness), 2u) << "the accepted password opens the chapter from then on";
    ExpectNoPasswordInLog(harness, "gold");
}

TEST_F(PasswordTest, ExitPasswordRefusedThenAccepted) {
    m_properties.flags = 0x40;
    m_properties.exitPassword = "bye";
    const std::string path = Write();
    // Four answers for three requests: the second request takes two of them, "nope" for the dialog
    // and OK for the message box that follows.
    KHeadlessHarness harness(Script("0 answer CANCEL\n0 answer OK nope\n0 answer OK\n0 answer OK bye\n"));
    DialogApp app;
    ASSERT_TRUE(app.Load(path));
    QRVObjectAction quit;
    EXPECT_EQ(app.RequestExit(quit), 0) << "cancelled";
    EXPECT_EQ(IncorrectPasswordBoxes(harness), 0u) << "nothing typed, nothing said";
    // A wrong exit password ends the request after the message, whereas the start-up asks again.
    // The user has to request the exit once more.
    EXPECT_EQ(app.RequestExit(quit), 0);
    EXPECT_EQ(IncorrectPasswordBoxes(harness), 1u);
    EXPECT_EQ(app.RequestExit(quit), 1);
    MSG msg;
    // Only the third request may post the quit. The two refused ones leave the run going.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == WM_QUIT);
    EXPECT_EQ(PasswordDialogs(harness), 3u);
}

TEST_F(PasswordTest, PrintingDialogIsReplacedAndItsCancelClearsTheFlag) {
    const std::string path = Write();
    KHeadlessHarness harness;
    DialogApp app;
    ASSERT_TRUE(app.Load(path));
    // Set by hand to stand for a running print job, so that the cancel below has something to
    // clear.
    app.SetPrintingFlag();
    HWND first = app.ShowPrintingDialog();
    ASSERT_TRUE(first);
    EXPECT_FALSE(IsWindowVisible(first)) << "made hidden: the printer shows it when a job asks";
    // The first handle is no longer valid after this call; only the second may be used.
    HWND second = app.ShowPrintingDialog();
    EXPECT_FALSE(IsWindow(first)) << "a second job replaces the dialog";
    char caption[32] = {};
    GetWindowTextA(second, caption, sizeof caption);
    EXPECT_STREQ(caption, "Printing");
    // The first press clears the flag and hides the dialog. The second finds both already done and
    // must change nothing.
    for (int press = 0; press < 2; ++press) {
        // Also after the job has ended and the flag is already clear.
        SendMessageA(second, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        EXPECT_EQ(app.GetPrintingFlag(), 0);
        EXPECT_FALSE(IsWindowVisible(second));
    }
    // Cancel only hides the window, so it still exists until this call destroys it.
    app.ClosePrintingDialog();
    EXPECT_FALSE(IsWindow(second));
}

} // namespace
