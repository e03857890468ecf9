/*
 * Edits a private copy of the caller's bookmark list while a list box shows one row per entry.
 * OnInitDialog fills both from the request, and the button handlers change both together, because
 * a row's index is also the index of its entry. OnOK moves the copy back to the caller, while
 * OnCancel drops it.
 */
#include "player/QRVBookmarkDlg.h"

#include "model/QRVPage.h"
#include "model/QRVPublication.h"
#include "player/QRVPlayerDialogTemplates.h"

namespace {

constexpr const char* kClearAllCaption = "Warning";
constexpr const char* kClearAllQuestion = "Are you sure you want to clear all bookmarks ?";

} // namespace

bool QRVBookmarkList::OnDoubleClick() {
    return m_Dialog.Goto();
}

QRVBookmarkDlg::QRVBookmarkDlg(HINSTANCE instance, HWND owner, QRVBookmarkDialogRequest& request)
    : KXDialog(instance, QRVPlayerDialogTemplates::kBookmarksTemplate, owner), m_Request(request) {}

bool QRVBookmarkDlg::AddTitleOf(const QRVObjectCode& pageCode) {
    // The publication pointer may be null, and OnInitDialog has to set it before it adds the first
    // row.
    QRVPage* page = m_Publication ? m_Publication->FindPage(pageCode) : nullptr;
    if (!page)
        return false;
    const char* title = page->GetTitle().GetBuffer();
    // A page without a title still gets a row, with empty text.
    return m_List.AddString(title ? title : "");
}

bool QRVBookmarkDlg::OnInitDialog() {
    m_List.SetWindow(GetDlgItem(m_hWnd, QRVPlayerDialogTemplates::kBookmarkList));
    m_WorkingCopy = m_Request.m_list ? *m_Request.m_list : QRVBookmarks::BookList();
    m_CurrentPageCode = m_Request.m_currentPageCode;
    m_CurrentViewCode = m_Request.m_currentViewCode;
    m_Publication = m_Request.m_publication;
    // Each row stands for the entry at its position, so a page the publication lacks keeps an empty row
    // rather than shifting the rows after it.
    for (const QRVBookmarks::BookData& entry : m_WorkingCopy)
        if (!AddTitleOf(entry.m_pageCode))
            m_List.AddString("");
    return true;
}

bool QRVBookmarkDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The low word is the control's id. Notifications from the list box go to the control object,
    // whose double-click handler leads back to Goto.
    if (LOWORD(static_cast<DWORD>(wParam)) == QRVPlayerDialogTemplates::kBookmarkList)
        return m_List.OnNotify(wParam, lParam);
    switch (LOWORD(static_cast<DWORD>(wParam))) {
    case QRVPlayerDialogTemplates::kBookmarkAdd:
        return Add();
    case QRVPlayerDialogTemplates::kBookmarkDelete:
        return Delete();
    case QRVPlayerDialogTemplates::kBookmarkGoto:
        return Goto();
    case QRVPlayerDialogTemplates::kBookmarkClearAll:
        return ClearAll();
    default:
        return false;
    }
}

bool QRVBookmarkDlg::Add() {
    HWND addButton = GetDlgItem(m_hWnd, QRVPlayerDialogTemplates::kBookmarkAdd);
    const QRVBookmarks::BookData entry{m_CurrentPageCode};
    // A page is listed once: a duplicate adds nothing and just disables the button.
    for (const QRVBookmarks::BookData& existing : m_WorkingCopy) {
        if (existing == entry) {
            EnableWindow(addButton, FALSE);
            return true;
        }
    }
    m_WorkingCopy.push_back(entry);
    if (!AddTitleOf(m_CurrentPageCode)) {
        m_List.AddString("");
        return false;
    }
    EnableWindow(addButton, FALSE);
    return true;
}

bool QRVBookmarkDlg::Delete() {
    const int selected = m_List.GetFirstSelected();
    if (selected < 0)
        return false;
    m_List.DeleteString(selected);
    // Row and entry leave at the same index. With three entries and row 1 selected, entry 2
    // becomes entry 1 in both.
    if (size_t(selected) < m_WorkingCopy.size())
        m_WorkingCopy.erase(m_WorkingCopy.begin() + selected);
    return true;
}

bool QRVBookmarkDlg::ClearAll() {
    if (MessageBoxA(m_hWnd, kClearAllQuestion, kClearAllCaption, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return true;
    m_WorkingCopy.clear();
    m_List.ResetContent();
    return true;
}

bool QRVBookmarkDlg::Goto() {
    const int selected = m_List.GetFirstSelected();
    if (selected < 0)
        return false;
    // The unsaved copy is passed because the selected row indexes it, not the caller's list.
    QRVBookmarks::ShowPage(m_WorkingCopy, selected);
    // Posted rather than sent, so this handler returns before IDOK is processed.
    PostMessageA(m_hWnd, WM_COMMAND, IDOK, 0);
    return true;
}

bool QRVBookmarkDlg::OnOK() {
    if (m_Request.m_list)
        *m_Request.m_list = std::move(m_WorkingCopy);
    // A moved-from list has unspecified contents, and a request without a list moves nothing, so
    // the copy is emptied explicitly.
    m_WorkingCopy.clear();
    return true;
}

bool QRVBookmarkDlg::OnCancel() {
    m_WorkingCopy.clear();
    return true;
}
