// Record writer of the web-browser pane (1,17) and the browser actions (980) that drive it.
#pragma once

#include "support/builder/ObjectWriters.h"

#include <cstdint>
#include <string>

namespace qrvbuild {

constexpr int16_t kBrowserKind = 17;
constexpr uint32_t kBrowserActionCode = 980;

struct BrowserPaneFields {
    GraphicalObjectFields graphical;
    uint8_t autoNavigate = 1;
    std::string startAddress;
    uint8_t askBeforeConnecting = 0;
    uint8_t border = 1;
    uint8_t statusBar = 1;
    uint8_t addressLocation = 0;
    uint8_t systemBrowserFallback = 0;
    // How many of the five bytes after the start address the record holds (older records hold fewer).
    int trailingBytes = 5;
};

// The graphical part, auto-navigate, the start address and the trailing bytes.
FieldWriter BrowserPaneData(const BrowserPaneFields& fields);
FolderBuilder& AddBrowserPane(FolderBuilder& owner, int32_t number, const BrowserPaneFields& fields);
// A browser action addressed to the pane (1,17,number) on a page of the main view.
PageAction BrowserPaneAction(int32_t paneNumber, int32_t pageNumber, uint8_t subCommand,
                             const std::string& address, uint8_t location, uint32_t version,
                             uint32_t delay = 0);

} // namespace qrvbuild
