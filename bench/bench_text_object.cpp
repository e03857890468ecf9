// An 800x600 page with a text of 2,000 characters: one character typed into it as an input field, with
// the relayout, the redraw and the copy to the window that follow; and one line scrolled in it beside its
// scroll bar, whose thumb follows, with the redraw and the copy to the window.
#include "events/QRVActionKinds.h"
#include "events/QRVNoticeActions.h"
#include "model/QRVPageInstance.h"
#include "model/QRVPlayerPublication.h"
#include "objects/QRVText.h"
#include "player/QRVPlayerApp.h"
#include "player/QRVPlayerView.h"
#include "qrvdemo/PublicationRootWriter.h"
#include "support/builder/ModelWriters.h"
#include "support/builder/PageWriters.h"
#include "support/builder/PublicationBuilder.h"
#include "support/builder/ScrollbarWriters.h"
#include "support/builder/TextObjectWriters.h"
#include "support/headless/Harness.h"
#include "support/player/LoadedPlayerApp.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

std::string TwoThousandCharacters() {
    std::string text;
    while (text.size() < 2000)
        text += "The quick brown fox jumps over the lazy dog, and the dog sleeps on. ";
    return text.substr(0, 2000);
}

// One 800x600 page holding a text (1,4,1) of 2,000 characters, 400 pixels wide: a multi-line input
// field, or a text with its scroll bar (1,16,2) beside it.
std::string WriteTextPage(bool withScrollbar = false) {
    qrvbuild::PublicationBuilder builder;
    qrvbuild::PublicationPropertiesFields properties;
    properties.width = 800;
    properties.height = 600;
    qrvbuild::PageFields pageFields;
    pageFields.right = 800;
    pageFields.bottom = 600;
    qrvbuild::FolderBuilder& page = qrvbuild::AddOnePagePublication(builder.Root(), properties, pageFields);
    qrvbuild::TextObjectFields text;
    text.hotSpot.graphical.left = 40, text.hotSpot.graphical.top = 40;
    text.hotSpot.graphical.right = 440, text.hotSpot.graphical.bottom = 560;
    text.hotSpot.graphical.verticalMode = 1;
    qrvbuild::RtfParagraph paragraph;
    paragraph.runs.push_back(qrvbuild::RtfRun(TwoThousandCharacters()));
    text.rtf = qrvbuild::RtfDocument({paragraph});
    if (withScrollbar) {
        text.scrollbar = {1, qrvbuild::kScrollbarKind, 2};
        // Less than the whole text shows.
        text.hotSpot.graphical.bottom = 200;
    } else {
        text.inputFlags = 0x1 | 0x2 | 0x4 | 0x8 | 0x40;
    }
    qrvbuild::AddTextObject(page, 1, text);
    if (withScrollbar) {
        qrvbuild::ScrollbarObjectFields bar;
        bar.hotSpot.graphical.left = 444, bar.hotSpot.graphical.top = 40;
        bar.hotSpot.graphical.right = 464, bar.hotSpot.graphical.bottom = 200;
        bar.target = {1, qrvbuild::kTextKind, 1};
        bar.up = {1, qrvbuild::kButtonKind, 3};
        bar.down = {1, qrvbuild::kButtonKind, 4};
        bar.track = {1, qrvbuild::kButtonKind, 5};
        bar.thumb = {1, qrvbuild::kButtonKind, 6};
        qrvbuild::FolderBuilder& barFolder = qrvbuild::AddScrollbar(page, 2, bar, builder.Version());
        for (int32_t part = 3; part <= 6; ++part)
            qrvbuild::AddButton(barFolder, part, qrvbuild::ButtonFields());
    }
    const std::string path = "/tmp/qrv_bench_text_object.qrv";
    builder.WriteFile(path);
    return path;
}

QRVText* FindText(QRVPlayerView& view) {
    QRVText* found = nullptr;
    view.GetPageInstance()->ForEachObject([&](QRVObject& object) {
        if (!found)
            found = dynamic_cast<QRVText*>(&object);
    });
    return found;
}

// The page shown and its text; null, with the benchmark skipped, when either is missing.
QRVText* ShowText(benchmark::State& state, LoadedPlayerApp& app, const std::string& path) {
    if (!app.Load(path) || app.Goto(1) == 0 || app.GetViews().empty()) {
        state.SkipWithError("the page could not be shown");
        return nullptr;
    }
    QRVText* text = FindText(*app.GetViews().front());
    if (!text)
        state.SkipWithError("no text on the page");
    return text;
}

// Each iteration types one character in the middle of the text; every 100 characters the text is put
// back, outside the timing, so that it stays at 2,000 characters.
void BM_TypeCharacter(benchmark::State& state) {
    KHeadlessHarness harness;
    LoadedPlayerApp app;
    const std::string path = WriteTextPage();
    QRVText* text = ShowText(state, app, path);
    if (!text)
        return;
    QRVPlayerView& view = *app.GetViews().front();
    const std::string original = TwoThousandCharacters();
    auto reset = [&] {
        text->SelectAll();
        text->InsertString(original.c_str());
        text->TakeFocus();
        text->SetCaret(2 * 1000);
        view.Update();
    };
    reset();
    int typed = 0;
    for (auto _ : state) {
        view.DispatchKeyAction(QRVKeyboardObjectAction::kCharacter, 'x', 0);
        view.Update();
        if (++typed == 100) {
            state.PauseTiming();
            reset();
            typed = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    std::remove(path.c_str());
}
BENCHMARK(BM_TypeCharacter)->Unit(benchmark::kMicrosecond);

// Each iteration scrolls the text one line down (604); the text tells its scroll bar, whose thumb moves.
// At the end of the text it goes back to the top, outside the timing.
void BM_ScrollStep(benchmark::State& state) {
    KHeadlessHarness harness;
    LoadedPlayerApp app;
    const std::string path = WriteTextPage(true);
    QRVText* text = ShowText(state, app, path);
    if (!text)
        return;
    QRVPlayerView& view = *app.GetViews().front();
    auto send = [&](uint32_t code) {
        QRVObjectAction action;
        action.SetTarget(text->GetCode());
        action.SetActionCode(code);
        action.SetViewCode(view.GetCode());
        action.SetPageCode(view.GetCurrentPageCode());
        app.DeliverAction(action);
    };
    view.Update();
    int32_t x = 0, lastY = -1, y = 0;
    for (auto _ : state) {
        send(604);
        view.Update();
        text->GetScrollPosition(x, y);
        if (y == lastY) {
            state.PauseTiming();
            send(511);
            view.Update();
            state.ResumeTiming();
        }
        lastY = y;
    }
    state.SetItemsProcessed(state.iterations());
    std::remove(path.c_str());
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
