// The program's three dialog resources: password (101), bookmarks (102) and printing (103).
#pragma once

class QRVPlayerDialogTemplates {
public:
    static constexpr int kPasswordTemplate = 101;
    static constexpr int kBookmarksTemplate = 102;
    static constexpr int kPrintingTemplate = 103;
    static constexpr int kPasswordEdit = 1128;
    static constexpr int kBookmarkList = 1276;
    static constexpr int kBookmarkGoto = 1702;
    static constexpr int kBookmarkAdd = 1264;
    static constexpr int kBookmarkDelete = 1699;
    static constexpr int kBookmarkClearAll = 1707;

    // Registers the three templates with the dialog manager; registering again changes nothing.
    static void Register();
};
