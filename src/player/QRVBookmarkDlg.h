// The bookmarks dialog: the list of bookmarked pages with Goto, Add, Delete and Clear All, working on a
// copy that only OK hands back.
#pragma once

#include "foundation/KXDialog.h"
#include "foundation/KXListCtrl.h"
#include "qrvfile/QRVObjectCode.h"
#include "services/QRVBookmarks.h"

class QRVBookmarkDlg;

// The dialog's list box: a double click visits the page.
class QRVBookmarkList : public KXListCtrl {
public:
    explicit QRVBookmarkList(QRVBookmarkDlg& dialog) : m_Dialog(dialog) {}
    bool OnDoubleClick() override;

private:
    QRVBookmarkDlg& m_Dialog;
};

class QRVBookmarkDlg : public KXDialog {
public:
    QRVBookmarkDlg(HINSTANCE instance, HWND owner, QRVBookmarkDialogRequest& request);
    bool OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool OnOK() override;
    bool OnCancel() override;
    KXListCtrl& GetList() { return m_List; }

    bool Add();
    bool Delete();
    bool Goto();
    bool ClearAll();

private:
    // The page's title in the list box; false when the publication has no such page.
    bool AddTitleOf(const QRVObjectCode& pageCode);

    QRVBookmarkDialogRequest& m_Request;
    QRVObjectCode m_CurrentPageCode;
    QRVObjectCode m_CurrentViewCode;
    QRVPublication* m_Publication = nullptr;
    QRVBookmarkList m_List{*this};
    QRVBookmarks::BookList m_WorkingCopy;
};
