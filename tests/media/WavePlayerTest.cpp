// The wave channel on the headless device: ranges, loops, the ring over the source's blocks, stops, the
// device's positions and the wave errors where they arise.
#include "events/QRVActionContext.h"
#include "events/RecordingApp.h"
#include "media/QRVSoundManager.h"
#include "media/QRVWavePlayer.h"
#include "media/QRVWaveSource.h"
#include "platform/WinMM.h"
#include "platform/WinUser.h"
#include "platform/mm/AudioMix.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

// 22050 Hz 16-bit mono: 44100 bytes a second, blocks of 2.
class MemorySource : public QRVWaveSource {
public:
    // The data is all zero bytes; only its length matters. At 44100 bytes a second, 441000 bytes
    // last ten seconds and 4410 a tenth of a second.
    explicit MemorySource(uint32_t bytes, uint32_t bufferBytes = 44100)
        : m_data(bytes), m_bufferBytes(bufferBytes) {
        m_format = WAVEFORMATEX{1, 1, 22050, 44100, 2, 16, 0};
    }
    bool Open() override { return m_open = true; }
    void Close() override { m_open = false; }
    // Four buffers, each one second long at the default size, so the whole ring spans four seconds
    // of sound.
    void GetBufferLayout(uint32_t& count, uint32_t& bytes) override {
        count = 4;
        bytes = m_bufferBytes;
    }
    const WAVEFORMATEX* GetFormat() override { return &m_format; }
    uint32_t GetDataLength() override { return static_cast<uint32_t>(m_data.size()); }
    // Lends a pointer straight into m_data and shortens size to what is left: asking for 44100
    // bytes at 440000 of 441000 gives 1000. The position must not pass the end, or the unsigned
    // subtraction wraps.
    int32_t GetBlock(uint32_t position, const uint8_t*& pointer, uint32_t& size) override {
        if (m_refuseBlocks)
            return kNoBlock;
        pointer = m_data.data() + position;
        size = std::min<uint32_t>(size, static_cast<uint32_t>(m_data.size()) - position);
        m_held.insert(m_next);
        return m_next++;
    }
    void ReleaseBlock(int32_t cookie) override { m_held.erase(cookie); }
    // A clone keeps the length alone: its data is zeroed afresh and its buffer size goes back to
    // the default.
    QRVWaveSource* Clone() const override { return new MemorySource(static_cast<uint32_t>(m_data.size())); }

    bool m_open = false;
    bool m_refuseBlocks = false;
    // Cookies lent by GetBlock and not yet given back. An empty set after a play means that no
    // block is still out.
    std::set<int32_t> m_held;

private:
    std::vector<uint8_t> m_data;
    uint32_t m_bufferBytes;
    WAVEFORMATEX m_format;
    int32_t m_next = 1;
};

class SoundApp : public RecordingApp {
public:
    QRVSoundManager* GetSoundManager() override { return m_manager; }
    void DeliverAction(QRVObjectAction& action) override { m_delivered.push_back(action.GetActionCode()); }
    // Thrown as a plain int so that a test can catch the code. The exception unwinds through the
    // player, as the device failure test relies on.
    void ThrowWaveError(uint32_t code) override { throw static_cast<int>(code); }
    QRVSoundManager* m_manager = nullptr;
    std::vector<uint32_t> m_delivered;
};

class WavePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_harness = std::make_unique<KHeadlessHarness>();
        m_manager = std::make_unique<QRVSoundManager>();
        m_app.m_manager = m_manager.get();
    }
    void TearDown() override {
        // The failure setting is not held by the fixture, so it is cleared here even when a test
        // ends early; otherwise the next test would inherit it.
        SetWaveOutFailureForTesting(KWaveCall::None);
        // Reverse of SetUp: the manager goes while the harness under it still exists.
        m_manager.reset();
        m_harness.reset();
    }
    // Moves the clock and dispatches what came due, as the main loop would.
    void Run(DWORD ms) {
        const DWORD end = m_harness->Now() + ms;
        while (TimeBefore(m_harness->Now(), end)) {
            // Steps of 10 ms let a finished buffer be noticed and refilled near its due time. One
            // large jump would let the whole ring run dry before any message is handled.
            m_harness->Advance(10);
            MSG msg;
            while (PeekMessageA(&msg, HWND(), 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            // Tick reports through this variable, but the fixed step makes the answer unnecessary
            // here.
            DWORD next = 0;
            m_manager->GetWavePlayer().Tick(next);
        }
    }
    SoundApp m_app;
    std::unique_ptr<KHeadlessHarness> m_harness;
    std::unique_ptr<QRVSoundManager> m_manager;
};

TEST_F(WavePlayerTest, RangesToBytesAndLengths) {
    struct Case {
        uint32_t from, to;
        bool opens;
        uint32_t startByte, endByte;
        int32_t length;
    };
    // Ten seconds of data: 441000 bytes.
    const Case cases[] = {
        {1500, 0xFFFFFFFF, true, 66150, 441000, 8500},
        {0, 20000, true, 0, 441000, 10000},
        {1001, 2001, true, 44144, 88244, 1000},
        {3000, 2000, false, 0, 0, 0},
        {2000, 2000, false, 0, 0, 0},
        {20000, 0xFFFFFFFF, false, 0, 0, 0},
    };
    // Times are milliseconds at 44.1 bytes each, cut to whole blocks: 1500 gives byte 66150, and
    // 1001 gives 44144.1, so 44144. An end past the data is pulled back to 441000, while a start
    // past it is refused, as are empty and reversed ranges.
    for (const Case& c : cases) {
        auto* source = new MemorySource(441000);
        int32_t handle = 0;
        const int32_t length = m_manager->PlayWave(source, handle, nullptr, 0, c.from, c.to);
        EXPECT_EQ(length != 0, c.opens) << c.from << "-" << c.to;
        if (!c.opens) {
            EXPECT_FALSE(source->m_open) << "a refused range leaves the source closed";
            // A refused source still belongs to the caller. After a successful play the manager
            // owns it and the stop deletes it.
            delete source;
            continue;
        }
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(m_manager->GetWavePlayer().GetStartByte(), c.startByte);
        EXPECT_EQ(m_manager->GetWavePlayer().GetEndByte(), c.endByte);
        m_manager->StopWaveForHandle(handle);
    }
}

TEST_F(WavePlayerTest, LoopsReplayTheRangeAndEndlessLoopsNeverEnd) {
    auto* source = new MemorySource(44100);
    int32_t handle = 0;
    // A loop count of 1 means one replay after the first pass, so one second of data lasts 2000
    // ms.
    EXPECT_EQ(m_manager->PlayWave(source, handle, nullptr, 1, 0, 0xFFFFFFFF), 2000);
    Run(1900);
    EXPECT_TRUE(m_manager->GetWavePlayer().IsPlaying());
    // The position runs on across loops: at 1900 ms it is near 1900, not 900 into the second pass.
    // The margin of 100 ms allows for coarse steps.
    EXPECT_GE(m_manager->GetWavePosition(source), 1800);
    Run(300);
    EXPECT_FALSE(m_manager->GetWavePlayer().IsPlaying());
    // A finished source stays on the channel and answers -2, which is why its m_held can still be
    // read below. An address the channel does not know answers -1.
    EXPECT_EQ(m_manager->GetWavePosition(source), -2);
    EXPECT_EQ(m_manager->GetWavePosition(reinterpret_cast<QRVWaveSource*>(&handle)), -1);
    EXPECT_TRUE(source->m_held.empty()) << "every block goes back";

    auto* endless = new MemorySource(4410);
    // An endless play has no length to report, so it returns -1. One pass is 100 ms, so the five
    // seconds below cover about fifty of them.
    EXPECT_EQ(m_manager->PlayWave(endless, handle, nullptr, -1, 0, 0xFFFFFFFF), -1);
    Run(5000);
    EXPECT_TRUE(m_manager->GetWavePlayer().IsPlaying());
    m_manager->StopAll();
    EXPECT_EQ(m_manager->GetWaveSource(), nullptr);
}

TEST_F(WavePlayerTest, AStopDropsQueuedBufferNoticesAndStaleHandlesChangeNothing) {
    auto* first = new MemorySource(441000);
    int32_t firstHandle = 0;
    m_manager->PlayWave(first, firstHandle, nullptr, 0, 0, 0xFFFFFFFF);
    Run(1000);
    auto* second = new MemorySource(441000);
    int32_t secondHandle = 0;
    m_manager->PlayWave(second, secondHandle, nullptr, 0, 0, 0xFFFFFFFF);
    // The second play replaces the first on the single channel and gets a handle of its own, which
    // makes the first one stale.
    EXPECT_NE(firstHandle, secondHandle);
    m_manager->StopWaveForHandle(firstHandle);
    EXPECT_EQ(m_manager->GetWaveSource(), second);
    // A zero duration would set the volume to 10 at once, so the unchanged 100 shows that the
    // stale handle was turned away.
    m_manager->RampWaveVolumeForHandle(0, 10, firstHandle);
    EXPECT_EQ(m_manager->GetWaveVolume(), 100);
    m_manager->StopWaveForHandle(secondHandle);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, HWND(), MM_WOM_DONE, MM_WOM_DONE, PM_NOREMOVE));
}

TEST_F(WavePlayerTest, ABlockThatCannotBeHadWithNothingQueuedEndsThePlay) {
    auto* source = new MemorySource(441000);
    int32_t handle = 0;
    m_manager->PlayWave(source, handle, nullptr, 0, 0, 0xFFFFFFFF);
    // Set only after PlayWave has queued its first blocks. Those play out, at most four seconds of
    // them, and then nothing is left; without the refusal the ten-second source would still be
    // playing after five.
    source->m_refuseBlocks = true;
    Run(5000);
    EXPECT_FALSE(m_manager->GetWavePlayer().IsPlaying());
    EXPECT_EQ(m_manager->GetWavePosition(source), -2);
}

TEST_F(WavePlayerTest, DeviceFailuresRaiseTheirWaveErrors) {
    struct Case {
        KWaveCall call;
        int code;
    };
    const Case cases[] = {{KWaveCall::Prepare, 2}, {KWaveCall::Write, 1}};
    for (const Case& c : cases) {
        SetWaveOutFailureForTesting(c.call);
        auto* source = new MemorySource(441000);
        int32_t handle = 0;
        int raised = 0;
        try {
            m_manager->PlayWave(source, handle, nullptr, 0, 0, 0xFFFFFFFF);
        } catch (int code) {
            raised = code;
        }
        EXPECT_EQ(raised, c.code);
        // Cleared before StopAll, so that the stop's own device calls run normally.
        SetWaveOutFailureForTesting(KWaveCall::None);
        // The channel kept the source that the error interrupted; the stop deletes it.
        EXPECT_EQ(m_manager->GetWaveSource(), source);
        m_manager->StopAll();
    }
    // A refused open leaves nothing on the channel.
    SetWaveOutFailureForTesting(KWaveCall::Open);
    auto* refused = new MemorySource(441000);
    int32_t handle = 0;
    // Unlike the errors above, a failed open is reported by a zero return and not by an exception.
    // The source is closed again and stays with the caller, hence the delete.
    EXPECT_EQ(m_manager->PlayWave(refused, handle, nullptr, 0, 0, 0xFFFFFFFF), 0);
    EXPECT_FALSE(refused->m_open);
    delete refused;
}

TEST_F(WavePlayerTest, RampsStepOnTheClockAndRelativeChangesClamp) {
    m_manager->SetWaveVolume(0);
    m_manager->RampWaveVolume(2000, 80, nullptr);
    ASSERT_EQ(m_app.m_posted.size(), 1u);
    EXPECT_EQ(m_app.m_posted[0].delay, 100u);
    EXPECT_EQ(m_app.m_posted[0].action->GetActionCode(), QRVSoundManager::kStepWaveAction);
    // Only the clock moves here; the recorded action is handed over by hand. Halfway through 2000
    // ms, a ramp from 0 to 80 stands at 40.
    m_harness->Advance(1000);
    QRVActionContext context(&m_app, nullptr, nullptr, m_manager.get());
    m_manager->HandleAction(*m_app.m_posted[0].action, context);
    EXPECT_EQ(m_manager->GetWaveVolume(), 40);
    m_harness->Advance(1000);
    m_manager->HandleAction(*m_app.m_posted[0].action, context);
    EXPECT_EQ(m_manager->GetWaveVolume(), 80);
    // One post came from starting the ramp and one from the halfway step.
    EXPECT_EQ(m_app.m_posted.size(), 2u) << "the last step posts no other";
    // Zero duration sets at once; the line follows at 80 % of the user's level.
    m_manager->RampWaveVolume(0, 250, nullptr);
    // The requested 250 is cut to the top of the range, and no step is posted for it.
    EXPECT_EQ(m_manager->GetWaveVolume(), 100);
    EXPECT_EQ(m_app.m_posted.size(), 2u);
}

} // namespace
