// Effects on the virtual clock: scheduled steps at their planned times, late ticks that skip ever more
// steps, the modal loop's end by time, by Escape and by the close box, and the wave notices it passes on.
#include "FxTestSupport.h"

#include "fx/QRVBlockFX.h"
#include "fx/QRVFadeFX.h"
#include "platform/WinUser.h"
#include "player/QRVUpdateController.h"

namespace fxtest {
namespace {

// Drives effects on the harness clock and checks when each step comes and how a run ends.
// Scheduled tests start an effect through EffectBench and call Tick by hand, reading back the
// step, the increment and the due time that Tick writes; nothing reaches the owner's canvas there
// until Paint is called. Modal tests take the effect from the bench's manager and leave the whole
// run to RunModal, so messages meant for its loop are posted beforehand. The last test gives the
// effect a parent surface as owner and an object that covers just a part of it.
QRVBlockFX::BlockFXProperties* Blocks(uint32_t columns, uint32_t rows, uint32_t duration) {
    auto* record = new QRVBlockFX::BlockFXProperties();
    record->m_Columns = columns;
    record->m_Rows = rows;
    record->m_Duration = duration;
    record->m_Order = 6;
    return record;
}

TEST(FxTimingTest, AScheduledEffectOfNoStepsEndsAtItsFirstTick) {
    EffectBench bench(40, 20);
    auto* fade = new QRVFadeFX::FadeFXProperties();
    fade->m_Steps = 0;
    QRVTimedFX& effect = bench.Start("Fade", fade);
    // Emptied after Start, so that the rectangles checked below come from Tick.
    bench.owner.dirty.clear();
    DWORD due = QRVUpdateController::kNeverDue;
    effect.Tick(due);
    EXPECT_TRUE(effect.IsDone());
    // due went in as kNeverDue and stays so: a finished effect asks for no further tick.
    EXPECT_EQ(due, QRVUpdateController::kNeverDue);
    ASSERT_FALSE(bench.owner.dirty.empty());
    EXPECT_EQ(bench.owner.dirty.back(), QRVRect(0, 0, 40, 20)) << "the finished picture is drawn whole";
}

TEST(FxTimingTest, ScheduledStepsComeAtTheirPlannedTimes) {
    EffectBench bench(100, 100);
    QRVTimedFX& effect = bench.Start("Block", Blocks(10, 10, 500)); // 100 steps, 2 at a time
    const DWORD start = bench.harness.Now();
    DWORD due = 0;
    effect.Tick(due);
    EXPECT_EQ(effect.GetCurrentStep(), 1);
    EXPECT_EQ(due, start + 5) << "step 1 of 100 is planned at 5 of 500 ms";
    bench.harness.Advance(5);
    effect.Tick(due);
    EXPECT_EQ(effect.GetCurrentStep(), 3);
    // Step 1 plus the increment of 2 is step 3, planned at 3 * 500 / 100 = 15 ms. The plan counts
    // from the start of the effect, not from the tick before.
    EXPECT_EQ(due, start + 15);
}

TEST(FxTimingTest, AnAlwaysLateEffectSkipsEverMoreStepsAndEnds) {
    EffectBench bench(100, 100);
    QRVTimedFX& effect = bench.Start("Block", Blocks(100, 100, 10)); // 10000 steps in 10 ms
    int ticks = 0;
    int32_t increment = effect.GetIncrement();
    // The cap of 1000 keeps an effect that never ends from hanging the test; the check of IsDone
    // after the loop then fails.
    while (!effect.IsDone() && ticks < 1000) {
        DWORD due = 0;
        effect.Tick(due);
        ++ticks;
        if (!effect.IsDone()) {
            EXPECT_EQ(due, bench.harness.Now() + 5) << "a late effect comes back in 5 ms";
            // Integer arithmetic: 10 becomes 110 / 10 + 1 = 12. The + 1 matters for increments
            // below 10, where the division alone would give the same number back.
            EXPECT_EQ(effect.GetIncrement(), increment * 11 / 10 + 1);
            increment = effect.GetIncrement();
        }
        // 50 ms is more than the 5 ms asked for and more than the whole 10 ms of the effect, so
        // the next tick is late again.
        bench.harness.Advance(50);
    }
    EXPECT_TRUE(effect.IsDone());
    EXPECT_LT(ticks, 40);
    EXPECT_EQ(bench.Count().fresh, 0) << "a scheduled effect only invalidates; the paint shows it";
}

TEST(FxTimingTest, AModalEffectOfNoDurationDrawsItsLastStepAtOnce) {
    EffectBench bench(60, 40);
    QRVFXManager::FXParams reference;
    reference.Set("Block", Blocks(3, 2, 0));
    std::unique_ptr<QRVFX> effect(
        bench.manager.CreateEffect(reference, &bench.target, nullptr, &bench.owner));
    const DWORD before = bench.harness.Now();
    // The modal run needs no Start or Tick from the caller: it returns when the effect has ended
    // or was cut short.
    effect->RunModal(QRVRect(0, 0, 60, 40), 1, 0);
    EXPECT_TRUE(effect->IsDone());
    EXPECT_LE(bench.harness.Now() - before, 2u);
    EXPECT_EQ(bench.Count().fresh, 60 * 40) << "modal steps paint the owner directly";
}

// A window that counts the wave notices it is sent.
int g_waveNotices = 0;
// Counts the notice and still passes it to DefWindowProcA like any other message.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == 0x3BD)
        ++g_waveNotices;
    return DefWindowProcA(window, message, wParam, lParam);
}

// The class name ties the window to CountingProc. The caller destroys the window.
HWND MakeCountingWindow() {
    WNDCLASSA windowClass;
    windowClass.lpfnWndProc = CountingProc;
    windowClass.lpszClassName = "FX_TEST_COUNTER";
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, "FX_TEST_COUNTER", "", 0, 0, 0, 10, 10, HWND(), HMENU(), HINSTANCE(), nullptr);
}

struct ModalEndCase {
    const char* name;
    // Goes into the publication's m_Flags. In the cases below 0x10 lets Escape end the run and
    // 0x20 lets the close box do so.
    uint32_t flags;
    UINT message;
    WPARAM wParam;
    // True when the message must stop the effect before its last step.
    bool endsEarly;
};

// Cases print as what they test, so that their test names stay the same from run to run.
void PrintTo(const ModalEndCase& c, std::ostream* out) {
    *out << c.name;
}

class ModalEndTest : public ::testing::TestWithParam<ModalEndCase> {};

TEST_P(ModalEndTest, EscapeAndTheCloseBoxEndItOnlyWhereThePublicationLetsThem) {
    const ModalEndCase& param = GetParam();
    EffectBench bench(60, 40);
    QRVPlayerPublication publication;
    static_cast<QRVPublication::QRVPublicationProperties*>(publication.GetProperties())->m_Flags =
        param.flags;
    bench.app.publication = &publication;
    HWND window = MakeCountingWindow();
    g_waveNotices = 0;
    // Both messages are queued before RunModal because it does not return until the run is over;
    // its loop finds the key or the close box first and the notice behind it.
    PostMessageA(window, param.message, param.wParam, 0);
    PostMessageA(window, 0x3BD, 0, 0);
    QRVFXManager::FXParams reference;
    reference.Set("Block", Blocks(3, 2, 200));
    std::unique_ptr<QRVFX> effect(
        bench.manager.CreateEffect(reference, &bench.target, nullptr, &bench.owner));
    effect->RunModal(QRVRect(0, 0, 60, 40), 1, 0);
    // An effect that was cut short never counts as done.
    EXPECT_EQ(effect->IsDone(), !param.endsEarly);
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, HWND(), param.message, param.message, PM_NOREMOVE))
        << "the key or the close box stays queued for the main loop";
    // Checked just for full runs: a loop that stops at the first message need not have come to the
    // notice.
    if (!param.endsEarly) {
        EXPECT_EQ(g_waveNotices, 1) << "wave notices are dispatched inside the loop";
    }
    DestroyWindow(window);
}

// Each message is tried with the flag that lets it end the run and with the other one alone.
// OtherKey sets both flags, 0x10 | 0x20 = 0x30, to show that a key other than Escape ends nothing.
INSTANTIATE_TEST_SUITE_P(Cases, ModalEndTest,
                         ::testing::Values(ModalEndCase{"EscapeExits", 0x10, WM_KEYDOWN, VK_ESCAPE, true},
                                           ModalEndCase{"EscapeKept", 0x20, WM_KEYDOWN, VK_ESCAPE, false},
                                           ModalEndCase{"OtherKey", 0x30, WM_KEYDOWN, 'A', false},
                                           ModalEndCase{"CloseBoxExits", 0x20, WM_SYSCOMMAND, SC_CLOSE, true},
                                           ModalEndCase{"CloseBoxKept", 0x10, WM_SYSCOMMAND, SC_CLOSE,
                                                        false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace fxtest

namespace fxtest {
namespace {

// Built like PictureSurface but without a picture, so what its bitmap shows later was drawn there
// by something else.
class PlainSurface : public QRVBitmapObjectSurface {
public:
    PlainSurface(const QRVRect& bounds, QRVDrawingSurface* parent)
        : QRVBitmapObjectSurface(bounds, false, true, nullptr, parent) {}
    void PaintRect(const QRVRect&) override {}
};

TEST(FxOwnerTest, AnObjectsFadeEndsOnItsPictureInItsParentsBitmap) {
    KHeadlessHarness harness;
    BenchPlayer app;
    QRVPlayerFXManager manager;
    PlainSurface parent(QRVRect(0, 0, 30, 20), nullptr);
    PictureSurface object(QRVRect(3, 2, 27, 18), &parent);
    PlainSurface under(QRVRect(3, 2, 27, 18), nullptr);
    QRVFXManager::FXParams reference;
    reference.Set("Fade", new QRVFadeFX::FadeFXProperties());
    std::unique_ptr<QRVTimedFX> effect(
        static_cast<QRVTimedFX*>(manager.CreateEffect(reference, &object, &under, &parent)));
    effect->Start(0);
    // The loop does not move the clock itself; repeated ticks carry the fade to its end, and the
    // cap of 20 bounds them.
    for (int i = 0; i < 20 && !effect->IsDone(); ++i) {
        DWORD due = 0;
        effect->Tick(due);
        // Tick only invalidates, so each step has to be painted to reach the parent's bitmap.
        effect->Paint(QRVRect(3, 2, 27, 18), QRVRect(3, 2, 27, 18));
    }
    ASSERT_TRUE(effect->IsDone());
    HDC dc = parent.GetContext()->GetMainDC();
    // The point is in the parent's coordinates, as the picture's colours are: RGB(10, 10, 128),
    // not the (7, 8) counted from the object's own corner.
    EXPECT_EQ(GetPixel(dc, 10, 10), PictureAt(10, 10)) << "the object's picture in its parent's bitmap";
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 0)) << "nothing outside the object";
    parent.ReleaseContext();
}

} // namespace
} // namespace fxtest
