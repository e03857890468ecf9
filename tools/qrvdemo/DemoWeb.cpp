/*
 * Writes the HTML page to disk and builds the browser pane that shows it, with three buttons that
 * drive the pane. Buttons and pane are tied by numbers alone: each click action names the pane's
 * object number and its page number. The file and the pane are made by separate calls that share
 * nothing but the name about.htm.
 */
#include "qrvdemo/DemoWeb.h"

#include "support/builder/BrowserWriters.h"
#include "support/builder/EventRecords.h"
#include "support/builder/ObjectWriters.h"

#include <filesystem>
#include <fstream>

namespace qrvdemo {

namespace {

// The pane's object number; its buttons take the next three, 71 to 73.
constexpr int32_t kPane = 70;
constexpr uint16_t kLeftUp = 2;
constexpr uint8_t kGoBack = 3, kGoForward = 4, kGoHome = 5;

constexpr const char* kAboutPage =
    "<!DOCTYPE html>\n"
    "<html><head><meta charset=\"utf-8\"><title>About the demo</title></head>\n"
    "<body style=\"background:#fff8e0;font-family:sans-serif;margin:16px\">\n"
    "<h2>About this demo</h2>\n"
    "<p>This page is an HTML file beside the publication, shown inside the page by its web pane.</p>\n"
    "<p><a href=\"#more\">More</a> lower down; Back, Forward and Home sit under the pane.</p>\n"
    "<p style=\"margin-top:400px\" id=\"more\">The pane keeps no cookies or cache on disk.</p>\n"
    "</body></html>\n";

// With a width of 80, the lefts 40, 160 and 280 give buttons ending at 120, 240 and 360, within
// the pane's 20 to 380.
void AddPaneButton(qrvbuild::FolderBuilder& page, int32_t number, int32_t left, uint8_t subCommand,
                   uint32_t version) {
    qrvbuild::ButtonFields button;
    qrvbuild::GraphicalObjectFields& g = button.hotSpot.graphical;
    g.left = left;
    g.top = 224;
    g.right = left + 80;
    g.bottom = 246;
    g.events = {{{qrvbuild::BrowserPaneAction(kPane, kDemoWebPage, subCommand, "", 0, version)},
                 qrvbuild::eventkind::kMouse,
                 qrvbuild::MouseTriggerRecord(kLeftUp)}};
    qrvbuild::AddButton(page, number, button);
}

} // namespace

bool WriteDemoWebFiles(const std::string& directory) {
    std::ofstream out(std::filesystem::path(directory) / "about.htm", std::ios::binary);
    out << kAboutPage;
    // Flushing before the test lets a failure of the buffered write show in the result.
    return bool(out.flush());
}

void AddDemoWebPane(qrvbuild::PublicationBuilder& builder, qrvbuild::FolderBuilder& page) {
    qrvbuild::BrowserPaneFields pane;
    pane.graphical.left = 20;
    pane.graphical.top = 20;
    pane.graphical.right = 380;
    pane.graphical.bottom = 220;
    // Must stay the name that WriteDemoWebFiles gives its file.
    pane.startAddress = "about.htm";
    pane.addressLocation = 2;
    pane.autoNavigate = 1;
    pane.systemBrowserFallback = 1;
    qrvbuild::AddBrowserPane(page, kPane, pane);
    AddPaneButton(page, kPane + 1, 40, kGoBack, builder.Version());
    AddPaneButton(page, kPane + 2, 160, kGoForward, builder.Version());
    AddPaneButton(page, kPane + 3, 280, kGoHome, builder.Version());
}

} // namespace qrvdemo
