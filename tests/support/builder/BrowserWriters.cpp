/*
 * Builds the stored record of a browser pane, places it with its sub-folders under an owner, and
 * builds the page action that drives such a pane. The action names its pane by number, so that
 * number must match the one given to AddBrowserPane.
 */
#include "support/builder/BrowserWriters.h"

#include "support/builder/EventRecords.h"

namespace qrvbuild {

FieldWriter BrowserPaneData(const BrowserPaneFields& f) {
    FieldWriter data = GraphicalData(f.graphical);
    data.U8(f.autoNavigate).String(f.startAddress);
    const uint8_t trailing[5] = {f.askBeforeConnecting, f.border, f.statusBar, f.addressLocation,
                                 f.systemBrowserFallback};
    // Writes a prefix of the five bytes, so their order matters: a count of 2 stores
    // askBeforeConnecting and border only. Counts above 5 write five, negative ones none.
    for (int i = 0; i < f.trailingBytes && i < 5; ++i)
        data.U8(trailing[i]);
    return data;
}

FolderBuilder& AddBrowserPane(FolderBuilder& owner, int32_t number, const BrowserPaneFields& fields) {
    FolderBuilder& object = owner.Record(kGraphicalCategory, kBrowserKind, number, BrowserPaneData(fields));
    AddGraphicalSubFolders(object, fields.graphical);
    return object;
}

PageAction BrowserPaneAction(int32_t paneNumber, int32_t pageNumber, uint8_t subCommand,
                             const std::string& address, uint8_t location, uint32_t version, uint32_t delay) {
    ActionHeader header;
    header.target = CodeValue{kGraphicalCategory, kBrowserKind, paneNumber};
    header.code = kBrowserActionCode;
    header.view = CodeValue{0, 3, 1};
    header.page = CodeValue{0, 4, pageNumber};
    FieldWriter record = ActionBase(header, version);
    BrowserFields(record, subCommand, address, location);
    return {eventkind::kBrowser, record, delay};
}

} // namespace qrvbuild
