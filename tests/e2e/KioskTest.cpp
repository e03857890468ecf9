// What a run does around its pages: the cover while it loads, the display mode it asks for, and the
// time-out that sends an unattended kiosk back to its time-out page or ends it.
#include "e2e/E2EPublication.h"
#include "support/pictures/PictureWriters.h"

#include <gtest/gtest.h>

namespace {

using e2e::ColouredPage;

constexpr uint32_t kRed = 0x000000FF, kGreen = 0x0000FF00, kBlue = 0x00FF0000;

// The tests take the publication from Kiosk, change the properties they are about, play it against
// a timed script and then check the run's log lines and the pixels of its shots.
class KioskTest : public e2e::PlayerTest {
protected:
    // Page 1 red, page 2 (the time-out page) green, a time-out of ten seconds.
    static e2e::Publication Kiosk(uint32_t extraFlags = 0, const std::string& exitPassword = "") {
        e2e::Publication publication;
        // Bit 0x40 is set only together with an exit password. Tests pass 0x2 as an extra flag to
        // make the time-out end the run.
        publication.properties.flags = 0x30 | 0x1 | extraFlags | (exitPassword.empty() ? 0u : 0x40u);
        publication.properties.exitPassword = exitPassword;
        publication.properties.timeOutSeconds = 10;
        // The last number of the code is the page, here page 2.
        publication.properties.timeOutPage = {0, 4, 2};
        publication.chapters = {{1, false, "Kiosk", {ColouredPage(1, kRed), ColouredPage(2, kGreen)}}};
        return publication;
    }
    // A cover of 300 x 200 in internal resource 1.
    static std::vector<uint8_t> Cover() {
        // Colour entries are four bytes in the order blue, green, red, unused. Entry 0 is
        // therefore red and entry 1 blue, and since each of the 300 * 200 one-byte pixels is 1,
        // the whole cover is blue.
        InternalPicture picture;
        picture.width = 300;
        picture.height = 200;
        picture.bits = 8;
        picture.coloursUsed = 2;
        picture.colours = {0, 0, 255, 0, 255, 0, 0, 0};
        InternalRect rect{0, 0, 300, 200, false, std::vector<uint8_t>(300 * 200, 1), ""};
        picture.frames = {{{rect}}};
        return WriteInternalPicture(picture);
    }
    // Gives the time of the first log line of the kind that contains the text, or -1 when there is
    // none. An empty text matches any line of that kind. The number is read from just after the
    // "t" key, so the line must have one.
    long FirstTimeOf(const std::string& ev, const std::string& containing) {
        for (const std::string& line : e2e::LinesOf(m_Run, ev))
            if (line.find(containing) != std::string::npos)
                return std::stol(line.substr(line.find("\"t\":") + 4));
        return -1;
    }
};

// The shots lie on both sides of the moment the page should change. A move at 9 s puts the ten
// seconds off until 19 s, hence red at 18.9 s and green at 20.5 s. Keys at 3 s and 6 s would put
// them off until 16 s if they counted, yet the page is already green at 11.5 s.
TEST_F(KioskTest, ThePointerKeepsTheTimeOutAwayButKeysDoNot) {
    const struct {
        const char* name;
        const char* input;
        std::vector<long> shots;
        std::vector<uint32_t> colours;
    } cases[] = {
        {"left alone", "", {9900, 11500}, {kRed, kGreen}},
        {"a move at 9 s", "9000 move 300 300\n", {18900, 20500}, {kRed, kGreen}},
        {"keys only", "3000 key A\n6000 key B\n", {9900, 11500}, {kRed, kGreen}},
    };
    for (const auto& c : cases) {
        std::string script = c.input;
        // The cases reuse the same shot names, so the pixels have to be checked before the next
        // case plays.
        for (size_t i = 0; i < c.shots.size(); ++i)
            script +=
                std::to_string(c.shots[i]) + " shot " + ShotPath("shot" + std::to_string(i) + ".png") + "\n";
        script += "22000 end\n";
        Play(Kiosk(), script);
        for (size_t i = 0; i < c.shots.size(); ++i)
            EXPECT_EQ(e2e::ShotPixel(ShotPath("shot" + std::to_string(i) + ".png"), 2, 2), c.colours[i])
                << c.name << " at " << c.shots[i];
    }
}

// The script would go on until 30 s. A log without script_end, whose last entry falls shortly
// after 10 s, shows that the time-out ended the run and not the script.
TEST_F(KioskTest, TheTimeOutEndsTheRunWhenItsExitBitIsSet) {
    Play(Kiosk(0x2), "30000 end\n");
    EXPECT_TRUE(e2e::LinesOf(m_Run, "script_end").empty());
    EXPECT_GE(e2e::LastTime(m_Run), 10000);
    EXPECT_LE(e2e::LastTime(m_Run), 11500);
}

TEST_F(KioskTest, ACancelledExitPasswordLetsTheRunGoOnAndTheTimeOutComesAgain) {
    // Each answer is given well before its dialog opens: the one from 0 ms serves the dialog at
    // about 10 s, the one from 15 s the dialog at about 20 s. The script ends at 25 s, before a
    // third time-out could fall due, so exactly two dialogs are expected.
    Play(Kiosk(0x2, "key"), "0 answer CANCEL\n15000 answer CANCEL\n25000 end\n");
    const std::vector<long> dialogs = e2e::TimesOf(m_Run, "dialog_open");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_GE(dialogs[0], 10000);
    EXPECT_LE(dialogs[0], 11500);
    EXPECT_GE(dialogs[1], 20000);
    EXPECT_LE(dialogs[1], 21500);
}

TEST_F(KioskTest, AMissingTimeOutPageChangesNothing) {
    e2e::Publication publication = Kiosk();
    // No page has number 77. The shot at 12 s is taken after the time-out was due and must still
    // show page 1.
    publication.properties.timeOutPage = {0, 4, 77};
    Play(publication, "12000 shot " + ShotPath("still.png") + "\n13000 end\n");
    EXPECT_EQ(e2e::ShotPixel(ShotPath("still.png"), 2, 2), kRed);
}

TEST_F(KioskTest, TheCoverShowsCentredForAtLeastTwoSecondsAndGoesWithTheFirstPage) {
    e2e::Publication publication = Kiosk();
    publication.properties.flags = 0x30;
    publication.media[1] = Cover();
    // These shots take in the whole screen, so the pixel positions below are screen positions;
    // (512, 384) is the middle of a 1024 x 768 screen.
    Play(publication, "100 shot " + ShotPath("cover.png") + " screen\n3000 shot " + ShotPath("after.png") +
                          " screen\n4000 end\n");
    const std::vector<std::string> created = e2e::LinesOf(m_Run, "window_show");
    ASSERT_FALSE(created.empty());
    EXPECT_NE(created[0].find("\"class\":\"QRVCOVER\""), std::string::npos) << created[0];
    // Centred on 1024 x 768, the cover starts at (1024 - 300) / 2 = 362 and (768 - 200) / 2 = 284,
    // and ends 300 and 200 further on.
    EXPECT_NE(created[0].find("[362,284,662,484]"), std::string::npos) << created[0];
    const long gone = FirstTimeOf("window_destroy", "QRVCOVER");
    // The lower bound also fails when the cover was never destroyed, because the time is then -1.
    EXPECT_GE(gone, 2000);
    EXPECT_LE(gone, 2200);
    EXPECT_EQ(e2e::ShotPixel(ShotPath("cover.png"), 512, 384), kBlue) << "the cover over the page";
    EXPECT_NE(e2e::ShotPixel(ShotPath("after.png"), 512, 384), kBlue);
}

TEST_F(KioskTest, ASixteenColourCoverWithAShortColourTableShowsOnAnEightBitScreen) {
    // Three colours of sixteen stored (black, blue, red): the left half blue, the right half red.
    InternalPicture picture;
    picture.width = 300;
    picture.height = 200;
    picture.bits = 4;
    picture.coloursUsed = 3;
    picture.colours = {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0};
    std::vector<uint8_t> rows;
    for (int y = 0; y < 200; ++y) {
        // Four bits per pixel put two pixels in a byte: 75 bytes of 0x11 are 150 pixels of colour
        // 1, blue, and 75 bytes of 0x22 are 150 pixels of colour 2, red. Together they fill a row
        // of 300.
        rows.insert(rows.end(), 75, 0x11);
        rows.insert(rows.end(), 75, 0x22);
    }
    picture.frames = {{{InternalRect{0, 0, 300, 200, false, rows, ""}}}};
    e2e::Publication publication = Kiosk();
    publication.properties.flags = 0x30;
    publication.media[1] = WriteInternalPicture(picture);
    // The last number is the colour depth in bits. It has to be in the environment before Play
    // starts the player.
    m_Environment.push_back("QRV_SCREEN=1024x768x8");
    Play(publication, "100 shot " + ShotPath("cover.png") + " screen\n1000 end\n");
    EXPECT_EQ(m_Run.exitStatus, 0);
    // The cover spans 362 to 662 across with its halves meeting at 512, so 400 lies in the blue
    // half and 600 in the red one.
    EXPECT_EQ(e2e::ShotPixel(ShotPath("cover.png"), 400, 384), kBlue);
    EXPECT_EQ(e2e::ShotPixel(ShotPath("cover.png"), 600, 384), kRed);
}

TEST_F(KioskTest, TheStartUpPasswordClosesTheCoverFirst) {
    e2e::Publication publication = Kiosk();
    publication.properties.flags = 0x30;
    publication.properties.hasPasswords = true;
    publication.properties.askAtChapter = 0;
    publication.properties.passwords = {{"gold", {{0, 2, 1}}}};
    publication.media[1] = Cover();
    Play(publication, "0 answer OK gold\n1000 end\n");
    const long gone = FirstTimeOf("window_destroy", "QRVCOVER");
    const std::vector<long> dialogs = e2e::TimesOf(m_Run, "dialog_open");
    // Without this check a cover that was never destroyed would give -1 and still pass the
    // comparison with the dialog's time.
    ASSERT_GE(gone, 0);
    ASSERT_FALSE(dialogs.empty());
    EXPECT_LE(gone, dialogs[0]);
    const auto& lines = m_Run.logLines;
    // Both events may carry the same time, so the order of their log lines decides. Zero stands
    // for not found yet, which keeps the first match of each.
    size_t destroyed = 0, opened = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!destroyed && lines[i].find("window_destroy") != std::string::npos &&
            lines[i].find("QRVCOVER") != std::string::npos)
            destroyed = i;
        if (!opened && lines[i].find("dialog_open") != std::string::npos)
            opened = i;
    }
    EXPECT_LT(destroyed, opened);
}

TEST_F(KioskTest, WithoutACoverResourceThereIsNoCover) {
    Play(Kiosk(), "1000 end\n");
    for (const std::string& line : e2e::LinesOf(m_Run, "window_create"))
        EXPECT_EQ(line.find("QRVCOVER"), std::string::npos);
}

TEST_F(KioskTest, ADisplayModeChangesTheScreenAfterThePasswordAndTheShutdownRestoresIt) {
    e2e::Publication publication = Kiosk();
    publication.properties.flags = 0x30;
    publication.properties.displayModeChange = true;
    publication.properties.displayModeIndex = 9;
    publication.properties.fullScreen = true;
    publication.properties.hasPasswords = true;
    publication.properties.askAtChapter = 0;
    publication.properties.passwords = {{"gold", {{0, 2, 1}}}};
    Play(publication, "0 answer OK gold\n500 shot " + ShotPath("mode.png") + " screen\n1000 end\n");
    const std::vector<std::string> modes = e2e::LinesOf(m_Run, "display_mode");
    // The screen is changed only after the mode has been tested, and the last entry puts back the
    // 1024 x 768 it started with.
    ASSERT_EQ(modes.size(), 3u) << "a test, the change, the restore";
    EXPECT_NE(modes[0].find("\"width\":1600,\"height\":1200,\"request\":\"test\",\"result\":0"),
              std::string::npos)
        << modes[0];
    EXPECT_NE(modes[1].find("\"request\":\"set\",\"result\":0"), std::string::npos) << modes[1];
    EXPECT_NE(modes[2].find("\"width\":1024,\"height\":768,\"request\":\"restore\""), std::string::npos)
        << modes[2];
    // The text "set" occurs in none of the words test, result and restore, so it picks out the
    // request that really changes the mode. That must not come before the password dialog has
    // ended.
    EXPECT_GE(FirstTimeOf("display_mode", "set"), FirstTimeOf("dialog_end", ""));
    // The last pixel of a 1600 x 1200 screen, which the page reaches only if the view covers all
    // of it.
    EXPECT_EQ(e2e::ShotPixel(ShotPath("mode.png"), 1599, 1199), kRed)
        << "the full-screen view covers the mode";

    // The mode number and full screen stay as they were, so this run shows that the switch alone
    // decides whether the display mode is touched, even for a test.
    publication.properties.displayModeChange = false;
    Play(publication, "0 answer OK gold\n1000 end\n");
    EXPECT_TRUE(e2e::LinesOf(m_Run, "display_mode").empty());
}

} // namespace
