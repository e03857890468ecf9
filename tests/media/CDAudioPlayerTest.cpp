// The CD-audio channel over the disc stand-in: ranges of tracks to durations, the one-track rule, the end
// of the disc, replays, and the started and ended notices of the sound manager.
#include "events/RecordingApp.h"
#include "media/QRVCDAudioPlayer.h"
#include "media/QRVSoundManager.h"
#include "model/QRVObject.h"
#include "platform/WinUser.h"
#include "support/builder/SoundWriters.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Plays ranges of tracks through QRVSoundManager on a disc described by a list of track lengths,
// and checks the duration it reports against the notices it sends. CDApp hands the manager out and
// records each delivered action with its time. Run moves the clock and dispatches messages, after
// which Codes gives the order of the notices and PlayedFor the time between them. A test writes
// its tracks before the first play; the fixture starts with an empty directory.
constexpr uint32_t kStarted = QRVSoundManager::kCDAudioStartedNotice;
constexpr uint32_t kEnded = QRVSoundManager::kCDAudioEndedNotice;
constexpr uint32_t kToEnd = QRVCDAudioPlayer::kNoPosition;

// Packs the track into the lowest byte, then minutes, seconds and frames upward: Tmsf(4, 0, 0, 50)
// is 4 | 50 << 24 = 0x32000004. Nothing is masked, so each part must stay below 256.
uint32_t Tmsf(uint32_t track, uint32_t minutes = 0, uint32_t seconds = 0, uint32_t frames = 0) {
    return track | minutes << 8 | seconds << 16 | frames << 24;
}

class Disc : public QRVObject {
public:
    explicit Disc(int32_t number) : QRVObject(QRVObjectCode(2, 2, 0).GetClassWord(), number) {}
    QRVObject* Clone() const override { return new Disc(*this); }
};

class CDApp : public RecordingApp {
public:
    QRVSoundManager* GetSoundManager() override { return m_manager; }
    // Only records the action and does not pass it on; the time is kept for PlayedFor.
    void DeliverAction(QRVObjectAction& action) override {
        m_delivered.push_back({action.GetActionCode(), GetTickCount()});
    }
    QRVSoundManager* m_manager = nullptr;
    struct Delivered {
        uint32_t code;
        DWORD when;
    };
    std::vector<Delivered> m_delivered;
};

class CDAudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_harness = std::make_unique<KHeadlessHarness>();
        m_manager = std::make_unique<QRVSoundManager>();
        m_app.m_manager = m_manager.get();
        m_directory = testing::TempDir() + "disc";
        // The tests share one directory name, so tracks left by an earlier test would give the
        // test without a disc something to play.
        std::filesystem::remove_all(m_directory);
        std::filesystem::create_directories(m_directory);
    }
    // The manager goes before the harness it was made under, in the reverse order of SetUp.
    void TearDown() override {
        m_manager.reset();
        qrvbuild::ForgetCdRomDrive();
        m_harness.reset();
    }
    // Goes in steps of 10 ms and empties the message queue after each, so a notice is stamped
    // close to the time it falls due.
    void Run(DWORD ms) {
        const DWORD end = m_harness->Now() + ms;
        while (TimeBefore(m_harness->Now(), end)) {
            m_harness->Advance(10);
            MSG msg;
            while (PeekMessageA(&msg, HWND(), 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
        }
    }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> codes;
        for (const auto& d : m_app.m_delivered)
            codes.push_back(d.code);
        return codes;
    }
    // The time from the started notice to the ended one, or -1.
    long PlayedFor() const {
        long started = -1;
        for (const auto& d : m_app.m_delivered) {
            if (d.code == kStarted)
                started = static_cast<long>(d.when);
            else if (d.code == kEnded && started >= 0)
                return static_cast<long>(d.when) - started;
        }
        return -1;
    }
    CDApp m_app;
    std::unique_ptr<KHeadlessHarness> m_harness;
    std::unique_ptr<QRVSoundManager> m_manager;
    std::string m_directory;
    Disc m_disc{1};
};

// The first track begins two seconds into the disc: 198 s and 10 frames of track 1 put the start
// of track 2 at 200 s and 10 frames.
TEST_F(CDAudioPlayerTest, ARangeOfTracksLastsFromTrackStartToTrackStartInThirteenMsFrames) {
    // Track 2 starts at 3:20:10 and track 3 at 7:05:40.
    ASSERT_TRUE(qrvbuild::WriteCdTracks(m_directory, {(3 * 60 + 18) * 75 + 10, (3 * 60 + 45) * 75 + 30, 75}));
    // A frame counts as 13 ms: the start is 200000 + 10 * 13 = 200130, the end 425000 + 40 * 13 =
    // 425520, and the difference 225390.
    EXPECT_EQ(m_manager->PlayCDAudio(&m_disc, 0, Tmsf(2), Tmsf(3)), 225390);
}

TEST_F(CDAudioPlayerTest, RangesToDurationsAndTheirPlays) {
    // Ten tracks of one second each: track n starts at (n + 1) s, the disc ends at 12 s.
    ASSERT_TRUE(qrvbuild::WriteCdTracks(m_directory, std::vector<uint32_t>(10, 75)));
    struct Case {
        const char* what;
        // Replays after the first pass, so 1 plays the range twice; -1 plays it without end.
        int32_t loops;
        uint32_t from, to;
        int32_t duration;
        long played; // ms from started to ended
    };
    // In the last case the reported duration uses 13 ms frames, 6325 - 5650 = 675, while the play
    // follows the true 75 frames a second: 50 frames, or 666 ms. Track 99 stands for the end of
    // the disc: 12 s - 3 s = 9 s, twice.
    const Case cases[] = {
        {"from track 3 alone plays track 3", 0, Tmsf(3), kToEnd, 1000, 1000},
        {"from the last track plays to the end of the disc", 0, Tmsf(10), kToEnd, 1000, 1000},
        {"from 0 plays the whole disc", 0, 0, kToEnd, 10000, 10000},
        {"track 99 ends at the end of the disc, on every pass", 1, Tmsf(2), Tmsf(99), 18000, 18000},
        {"from 0 again on the replay", 1, 0, kToEnd, 20000, 20000},
        {"within tracks", 0, Tmsf(4, 0, 0, 50), Tmsf(5, 0, 0, 25), 6325 - 5650, 666},
    };
    for (const Case& c : cases) {
        m_app.m_delivered.clear();
        EXPECT_EQ(m_manager->PlayCDAudio(&m_disc, c.loops, c.from, c.to), c.duration) << c.what;
        Run(static_cast<DWORD>(c.played + 200));
        // One pair of notices for the whole play: a replay adds none.
        EXPECT_EQ(Codes(), (std::vector<uint32_t>{kStarted, kEnded})) << c.what;
        EXPECT_NEAR(PlayedFor(), c.played, 20) << c.what;
    }
    // An endless play has no length to report, so the answer is -1, and it has to be stopped by
    // hand.
    EXPECT_EQ(m_manager->PlayCDAudio(&m_disc, -1, Tmsf(1), kToEnd), -1);
    m_manager->StopCDAudio(nullptr);
}

TEST_F(CDAudioPlayerTest, ANewPlayEndsTheOldOneAndAStopMatchesTheObjectByItsCodes) {
    ASSERT_TRUE(qrvbuild::WriteCdTracks(m_directory, {75, 75}));
    m_manager->PlayCDAudio(&m_disc, -1, Tmsf(1), kToEnd);
    Run(100);
    m_manager->PlayCDAudio(&m_disc, 0, Tmsf(2), kToEnd);
    // No messages were dispatched since the second call, so the old play's end and the new one's
    // start are both delivered inside PlayCDAudio, in that order.
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{kStarted, kEnded, kStarted}));
    // Another object with the same codes is the same instance; one with other codes is not.
    Disc other(2);
    m_manager->StopCDAudio(&other);
    EXPECT_EQ(Codes().size(), 3u);
    Disc copy(1);
    m_manager->StopCDAudio(&copy);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{kStarted, kEnded, kStarted, kEnded}));
    // Longer than the one second of track 2, so a natural end would have shown up by now.
    Run(2000);
    EXPECT_EQ(Codes().size(), 4u) << "a stopped play sends nothing more";
}

TEST_F(CDAudioPlayerTest, WithoutADiscAPlayLastsNothingAndSendsNoNotice) {
    EXPECT_EQ(m_manager->PlayCDAudio(&m_disc, 0, Tmsf(1), kToEnd), 0);
    Run(100);
    EXPECT_TRUE(m_app.m_delivered.empty());
}

} // namespace
