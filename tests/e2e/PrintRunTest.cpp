// Printing in a whole run, to PNG pages in a folder: the "Print" dialog answered by its default or by the
// keyboard, every page of the publication but those of a chapter the held password does not open, and a
// job that the Printing dialog's Cancel or a quit ends while it runs.
#include "e2e/E2EGolden.h"
#include "e2e/E2EPublication.h"
#include "platform/backends/headless/PngWriter.h"
#include "support/builder/DecorationWriters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

class PrintRunTest : public e2e::PlayerTest {
protected:
    void SetUp() override {
        e2e::PlayerTest::SetUp();
        m_Environment.push_back("QRV_PRINTER=png:" + Folder());
    }
    std::string Folder() const { return (m_Directory / "printed").string(); }
    size_t FilesPrinted() const {
        size_t n = 0;
        if (fs::exists(Folder()))
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Folder()))
                ++n;
        return n;
    }
    // Four pages of their colours in three chapters, the second locked to the password the run starts
    // with; the first page prints with the flags half a second after it shows, and with thenPlain once
    // more with flags 0 at 2.5 seconds.
    e2e::Publication FourPages(uint32_t flags, bool thenPlain = false) const {
        e2e::Publication publication;
        publication.properties.fullScreen = false;
        publication.properties.hasPasswords = true;
        publication.properties.askAtChapter = 0;
        publication.properties.passwords = {{"gold", {{0, 2, 1}, {0, 2, 3}}}};
        publication.chapters = {
            {1,
             false,
             "Open",
             {e2e::ColouredPage(
                  1, 0x00FF0000,
                  {{thenPlain ? std::vector<qrvbuild::PageAction>{e2e::Print({0, 4, 1}, flags, 500),
                                                                  e2e::Print({0, 4, 1}, 0, 2500)}
                              : std::vector<qrvbuild::PageAction>{e2e::Print({0, 4, 1}, flags, 500)},
                    {}}}),
              e2e::ColouredPage(2, 0x0000FF00)}},
            {2, false, "Locked", {e2e::ColouredPage(3, 0x000000FF)}},
            {3, false, "Open too", {e2e::ColouredPage(4, 0x00FFFF00)}},
        };
        // Each page is covered by a plain background of its colour, which the printed sheets show.
        for (e2e::Chapter& chapter : publication.chapters)
            for (e2e::Page& page : chapter.pages)
                page.objects = [colour = page.colour](qrvbuild::FolderBuilder& folder) {
                    qrvbuild::BackgroundFields fill;
                    fill.graphical.right = e2e::kPageWidth, fill.graphical.bottom = e2e::kPageHeight;
                    fill.kind = 1, fill.colour = colour;
                    qrvbuild::AddBackground(folder, 1, fill);
                };
        return publication;
    }
};

TEST_F(PrintRunTest, AllFromThePrintDialogPrintsEveryPageTheHeldPasswordOpens) {
    // The start-up password, then in the Print dialog: Tab to "Selection", Down to "All", Enter.
    Play(FourPages(0x20000000u, true), "100 type gold\n200 answer OK\n1500 key TAB\n1600 key DOWN\n"
                                       "1700 key RETURN\n4000 end\n");
    ASSERT_EQ(m_Run.exitStatus, 0);
    const std::vector<std::string> ends = e2e::LinesOf(m_Run, "print_end");
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_NE(ends[0].find("\"pages\":3"), std::string::npos)
        << "pages 1, 2 and 4; the locked chapter left out";
    EXPECT_NE(ends[1].find("\"pages\":1"), std::string::npos) << "the next request prints its page alone";
    EXPECT_EQ(FilesPrinted(), 4u);
    // In the publication's order: each sheet shows its page's colour in the middle.
    const uint32_t colours[] = {0x00FF0000, 0x0000FF00, 0x00FFFF00};
    for (int sheet = 1; sheet <= 3; ++sheet)
        EXPECT_EQ(e2e::ShotPixel(Folder() + "/Quorvane pages " + std::to_string(sheet) + ".png", 1240, 1754),
                  colours[sheet - 1])
            << "sheet " << sheet;
    bool printingShown = false;
    for (const std::string& line : m_Run.logLines)
        printingShown |=
            line.find("window_show") != std::string::npos && line.find("Printing") != std::string::npos;
    EXPECT_TRUE(printingShown) << "a job from the dialog shows that it prints";
    EXPECT_EQ(e2e::LinesOf(m_Run, "dialog_open").size(), 2u)
        << "the password and Print only: rendering the page for the printer runs none of its events";
}

TEST_F(PrintRunTest, ThePrintDialogsDefaultPrintsTheNamedPageAndCancelNothing) {
    Play(FourPages(0x20000000u), "100 type gold\n200 answer OK\n1500 answer OK\n4000 end\n");
    ASSERT_EQ(m_Run.exitStatus, 0);
    EXPECT_EQ(e2e::LinesOf(m_Run, "print_page").size(), 1u) << "the selection: the page named";
    Play(FourPages(0x80000000u), "100 type gold\n200 answer OK\n1500 key ESCAPE\n4000 end\n");
    ASSERT_EQ(m_Run.exitStatus, 0);
    EXPECT_TRUE(e2e::LinesOf(m_Run, "print_page").empty());
    EXPECT_EQ(FilesPrinted(), 1u) << "nothing more";
}

TEST_F(PrintRunTest, ThePrintDialogLooksAsItDid) {
    // A printer named the same on every machine; the dialog is cancelled, so nothing is written there.
    m_Environment = {"QRV_PRINTER=pdf:/tmp/qrv-printed"};
    Play(FourPages(0x20000000u), "100 type gold\n200 answer OK\n1000 shot " + ShotPath("print_dialog.png") +
                                     " 2\n1500 key ESCAPE\n4000 end\n");
    ASSERT_EQ(m_Run.exitStatus, 0);
    // As it first shows: the default printer chosen, "Selection" checked.
    e2e::ExpectShotMatchesGolden(ShotPath("print_dialog.png"), "print_dialog.png");
    EXPECT_TRUE(e2e::LinesOf(m_Run, "print_page").empty());
}

// A job on the default printer that shows the Printing dialog (bit 30) half a second after the page
// shows, and a second one a second later.
e2e::Publication TwoJobs() {
    e2e::Publication publication;
    publication.properties.fullScreen = false;
    publication.chapters = {{1,
                             false,
                             "Jobs",
                             {e2e::ColouredPage(1, 0x00FF0000,
                                                {{{e2e::Print({0, 4, 1}, 0x40000000u, 500)}, {}},
                                                 {{e2e::Print({0, 4, 1}, 0x40000000u, 1500)}, {}}})}}};
    return publication;
}

// When the first job's Printing dialog showed, and the middle of its Cancel button on the screen there.
struct FirstJob {
    long shown = -1;
    long x = -1, y = -1;
};

FirstJob FirstJobOf(const PlayerRun& run) {
    FirstJob job;
    for (const std::string& line : run.logLines) {
        if (job.shown < 0 && line.find("\"window_show\"") != std::string::npos &&
            line.find("\"Printing\"") != std::string::npos)
            std::sscanf(line.c_str(), "{\"t\":%ld", &job.shown);
        // The button's last rectangle, after the dialog moved to the middle of the screen.
        if (job.shown >= 0 && job.x < 0 && line.find("\"window_destroy\"") != std::string::npos &&
            line.find("\"Cancel\"") != std::string::npos) {
            long left, top, right, bottom;
            if (std::sscanf(line.c_str() + line.find("\"rect\":["), "\"rect\":[%ld,%ld,%ld,%ld]", &left, &top,
                            &right, &bottom) == 4)
                job.x = (left + right) / 2, job.y = (top + bottom) / 2;
        }
    }
    return job;
}

TEST_F(PrintRunTest, CancelAtAnyPumpOfAJobLeavesNothingAndTheNextJobPrints) {
    // A run without a click: the job's four message pumps come one virtual millisecond apart from the
    // moment its Printing dialog shows (before the document, after the page starts, after the picture,
    // before the document ends). The click comes from there.
    Play(TwoJobs(), "4000 end\n");
    ASSERT_EQ(m_Run.exitStatus, 0);
    const FirstJob job = FirstJobOf(m_Run);
    ASSERT_GE(job.shown, 0);
    ASSERT_GE(job.x, 0);
    ASSERT_EQ(e2e::TimesOf(m_Run, "print_start").front(), job.shown + 1) << "the first pump comes before it";
    ASSERT_EQ(e2e::TimesOf(m_Run, "print_end").front(), job.shown + 4) << "the fourth pump comes before it";
    ASSERT_EQ(FilesPrinted(), 2u);

    // Input due at the moment the job starts is taken before it, so a click reaches the second pump at
    // the earliest.
    for (long pump = 2; pump <= 4; ++pump) {
        SCOPED_TRACE("Cancel at pump " + std::to_string(pump));
        fs::remove_all(Folder());
        Play(TwoJobs(), std::to_string(job.shown + pump - 1) + " click " + std::to_string(job.x) + " " +
                            std::to_string(job.y) + "\n4000 end\n");
        ASSERT_EQ(m_Run.exitStatus, 0);
        const std::vector<std::string> ends = e2e::LinesOf(m_Run, "print_end");
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_NE(ends[0].find("\"aborted\":true"), std::string::npos) << ends[0];
        EXPECT_NE(ends[1].find("\"aborted\":false"), std::string::npos) << ends[1];
        EXPECT_EQ(FilesPrinted(), 1u) << "the aborted document leaves nothing, even a page it ended";
        EXPECT_TRUE(fs::exists(Folder() + "/Quorvane page 1.png")) << "the cancelled job took no number";
    }
}

TEST_F(PrintRunTest, AQuitDuringAJobEndsItAndThenTheRun) {
    Play(TwoJobs(), "4000 end\n");
    const FirstJob job = FirstJobOf(m_Run);
    ASSERT_GE(job.shown, 0);
    fs::remove_all(Folder());
    // The quit comes in the job's second pump, with the page started.
    Play(TwoJobs(), std::to_string(job.shown + 1) + " end\n4000 key A\n");
    ASSERT_EQ(m_Run.exitStatus, 0);
    const std::vector<std::string> ends = e2e::LinesOf(m_Run, "print_end");
    ASSERT_EQ(ends.size(), 1u) << "the second job never comes";
    EXPECT_NE(ends[0].find("\"aborted\":true"), std::string::npos) << ends[0];
    EXPECT_EQ(FilesPrinted(), 0u);
    EXPECT_EQ(e2e::LinesOf(m_Run, "quit").size(), 2u)
        << "taken by the job's pump, then again by the main loop";
    EXPECT_LT(e2e::LastTime(m_Run), job.shown + 100) << "the run ends right after the job";
}

TEST_F(PrintRunTest, AViewThatClosesWhileItsPictureIsPrintedCancelsTheJob) {
    // The main window's page opens a chapter in a window of its own, whose page prints the window's
    // picture (bit 24) showing the Printing dialog (bit 30).
    e2e::Publication publication;
    publication.properties.fullScreen = false;
    publication.chapters = {
        {1, false, "Main", {e2e::ColouredPage(1, 0x00FF0000, {{{e2e::Goto(e2e::PageCode(2), 100)}, {}}})}},
        {3,
         true,
         "Own",
         {e2e::ColouredPage(2, 0x0000FF00, {{{e2e::Print({0, 4, 2}, 0x41000000u, 500)}, {}}})}}};
    Play(publication, "4000 end\n");
    ASSERT_EQ(m_Run.exitStatus, 0);
    const FirstJob job = FirstJobOf(m_Run);
    ASSERT_GE(job.shown, 0);
    ASSERT_EQ(FilesPrinted(), 1u) << "left open, the window's picture prints";
    int window = -1;
    for (const std::string& line : e2e::LinesOf(m_Run, "window_show"))
        if (line.find("\"title\":\"Own\"") != std::string::npos)
            std::sscanf(line.c_str() + line.find("\"index\":"), "\"index\":%d", &window);
    ASSERT_GE(window, 0);

    fs::remove_all(Folder());
    // Closed in the job's second pump, with the page started.
    Play(publication, std::to_string(job.shown + 1) + " close " + std::to_string(window) + "\n4000 end\n");
    ASSERT_EQ(m_Run.exitStatus, 0);
    const std::vector<std::string> ends = e2e::LinesOf(m_Run, "print_end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NE(ends[0].find("\"aborted\":true"), std::string::npos) << ends[0];
    EXPECT_EQ(FilesPrinted(), 0u);
    EXPECT_EQ(e2e::LinesOf(m_Run, "quit").size(), 1u) << "the main window plays on";
}

} // namespace
