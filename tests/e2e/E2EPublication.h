// Small publications for the end-to-end tests: chapters of plain coloured pages whose auto-start events
// carry the actions under test, and the readings of a run's log and shots.
#pragma once

#include "e2e/PlayerProcess.h"
#include "support/builder/EventRecords.h"
#include "support/builder/ModelWriters.h"
#include "support/builder/PageEventWriters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct KSurface;

namespace e2e {

// Pages smaller than the window, so that the margins around them show the page's colour.
constexpr int32_t kPageWidth = 200;
constexpr int32_t kPageHeight = 100;

struct Page {
    int32_t number = 1;
    uint32_t colour = 0xFFFFFFFF;
    int32_t autoAdvanceMs = -1;
    qrvbuild::CodeFields autoAdvanceTarget{-1, -1, -1};
    qrvbuild::PageBehaviour behaviour;
    // The page's design rectangle.
    int32_t left = 0, top = 0, right = kPageWidth, bottom = kPageHeight;
    // The channels entering the page stops: 1 wave, 2 MIDI, 4 CD audio.
    uint8_t soundStopFlags = 0;
    // Writes the page's objects into its folder; none when empty.
    std::function<void(qrvbuild::FolderBuilder&)> objects;
};

struct Chapter {
    int32_t number = 1;
    bool ownWindow = false;
    std::string title = "Chapter";
    std::vector<Page> pages;
    // The chapter's size: as large as its pages, which keep their size in any window.
    int32_t width = kPageWidth, height = kPageHeight;
    // The size of the chapter's own window, and its window style bits.
    int32_t windowWidth = 300, windowHeight = 200;
    uint32_t extraStyle = 0;
};

struct Publication {
    qrvbuild::PublicationPropertiesFields properties;
    std::vector<Chapter> chapters;
    // Media stored in the compiled file: top-level folder number and its data.
    std::map<uint32_t, std::vector<uint8_t>> media;
    // Whether the publication asks for its container library beside the player.
    bool containerLibrary = false;

    // The compiled file; false when it could not be written.
    bool Write(const std::string& path) const;
};

// Actions of the auto-start events, each after its delay.
qrvbuild::PageAction Beep(uint32_t delay);
qrvbuild::PageAction Goto(const qrvbuild::CodeValue& page, uint32_t delay);
qrvbuild::PageAction Exit(uint32_t delay);
// Action 900 to the printer: prints the page (or, with bit 28, the text file) as the flags ask.
qrvbuild::PageAction Print(const qrvbuild::CodeValue& page, uint32_t flags, uint32_t delay,
                           const std::string& textFile = {});
// Action 104 to the view (0,3,number): the view closes its window.
qrvbuild::PageAction CloseView(int32_t number, uint32_t delay);
// Adds the points to SCORE_VALUE, correct to SCORE_CORRECT and one to SCORE_TOTAL.
qrvbuild::PageAction ScoreAnswer(int32_t points, uint32_t delay, uint8_t correct = 0);
// Sets the question's points; the question counts once in SCORE_TOTAL, and as correct while its points
// are above 0.
qrvbuild::PageAction ScoreQuestion(const std::string& question, int32_t points, uint32_t delay);
qrvbuild::PageAction ResetScore(uint32_t delay);
// A store-information action, carried out by the score manager.
qrvbuild::PageAction StoreInfo(const qrvbuild::StoreInfoValues& values, uint32_t delay);
// A condition on a variable: operator 2 equal, 3 not equal.
qrvbuild::FieldWriter VariableCondition(uint8_t op, const std::string& name, const std::string& value);
// A condition that holds while the expression is true.
qrvbuild::FieldWriter ExpressionCondition(const std::string& expression);

constexpr uint8_t kEqual = 2, kNotEqual = 3;

// A page of the given colour whose events all run when it is entered.
Page ColouredPage(int32_t number, uint32_t colour, std::vector<qrvbuild::PageEvent> events = {});
qrvbuild::PageEvent Event(std::vector<qrvbuild::PageAction> actions);
// An event whose action is delivered only when the variable holds the value as it falls due.
qrvbuild::PageEvent EventWhen(const std::string& variable, int value, qrvbuild::PageAction action,
                              uint8_t op = kEqual);
// An event whose actions are delivered only while the expression holds as each falls due.
qrvbuild::PageEvent EventIf(const std::string& expression, std::vector<qrvbuild::PageAction> actions);

// The page codes that goto resolves in the view.
constexpr qrvbuild::CodeValue kNextPage{0, 0, 8};
constexpr qrvbuild::CodeValue kPreviousPage{0, 0, 9};
constexpr qrvbuild::CodeValue kHistoryBack{0, 0, 10};
constexpr qrvbuild::CodeValue kHistoryForward{0, 0, 11};
constexpr qrvbuild::CodeValue PageCode(int32_t number) {
    return qrvbuild::CodeValue{0, 4, number};
}

// The log lines whose "ev" is ev, and the "t" of each.
std::vector<std::string> LinesOf(const PlayerRun& run, const std::string& ev);
std::vector<long> TimesOf(const PlayerRun& run, const std::string& ev);
// The "t" of the run's last line; -1 without lines.
long LastTime(const PlayerRun& run);

// 0x00bbggrr of a shot's pixel, 0xFFFFFFFF when the shot cannot be read or the pixel lies outside it.
uint32_t ShotPixel(const std::string& pngPath, int x, int y);

// A shot read once, for looking at many of its pixels.
class Shot {
public:
    explicit Shot(const std::string& pngPath);
    ~Shot();
    // As ShotPixel.
    uint32_t Pixel(int x, int y) const;

private:
    std::unique_ptr<KSurface> m_Surface;
};

// A directory of its own for each test, the publication written into it and played by the program.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Plays the publication with the script; the run's log is kept in m_Run.
    void Play(const Publication& publication, const std::string& script);
    // Plays it with a shot of window 0 at each time and answers the colour that each shot shows in the
    // margin around the page.
    std::vector<uint32_t> ColoursAt(const Publication& publication, const std::vector<long>& times,
                                    long endTime);
    std::string ShotPath(const std::string& name) const { return (m_Directory / name).string(); }

    std::filesystem::path m_Directory;
    // Variables ("NAME=value") that the runs get besides the log and the script.
    std::vector<std::string> m_Environment;
    // The player the runs start: the built one, or a copy of it placed elsewhere.
    std::string m_Program = QRV_PLAYER_BINARY;
    PlayerRun m_Run;
};

} // namespace e2e
