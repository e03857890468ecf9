/*
 * Gives a run view a top-level window of its own and decides how that window is placed, shown and
 * closed. CreateViewWindow has to come first: it makes the window without any size and ties it to
 * the view, so that viewWindowProc can hand messages over. The first ShowPageInstance then places
 * and shows the window from the chapter or the publication, and later pages only renew the
 * remembered geometry when it differs. Closing goes through the player, which drops the view from
 * its list, and the destructor destroys the window.
 */
#include "player/QRVPlayerView.h"

#include "events/QRVActionKinds.h"
#include "model/QRVChapter.h"
#include "model/QRVPage.h"
#include "model/QRVPageInstance.h"
#include "model/QRVPlayerPublication.h"
#include "platform/WinUser.h"
#include "player/QRVPlayer.h"
#include "render/QRVScreenBuffer.h"

namespace {

constexpr int32_t kErrorClass = 1;
constexpr int32_t kErrorWindow = 2;
const QRVObjectCode kPlayerCode(0, 0, 1);
const QRVObjectCode kCloseBoxViewCode(0, 0, 5);

// Messages that arrive before CreateViewWindow has stored the view, or after the destructor has
// cleared it, find null here and get the default treatment.
LRESULT CALLBACK viewWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* view = reinterpret_cast<QRVPlayerView*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    LRESULT result = 0;
    if (view && view->HandleMessage(message, wParam, lParam, result))
        return result;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool RegisterViewClass(HINSTANCE instance) {
    WNDCLASSA existing;
    // A class name can be registered only once per module, so a second view finds it here; another
    // RegisterClassA would fail and be reported as an error.
    if (GetClassInfoA(instance, QRVPlayerView::kClassName, &existing))
        return true;
    WNDCLASSA windowClass{};
    // Without CS_DBLCLKS the window would receive no double-click messages. The null brush below
    // keeps Windows from painting a background before the page is drawn.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = viewWindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    windowClass.lpszClassName = QRVPlayerView::kClassName;
    return RegisterClassA(&windowClass) != 0;
}

void Report(int32_t code) {
    if (g_pQRVApp)
        g_pQRVApp->ReportError(code);
}

QRVChapter* ChapterOf(QRVPageInstance* instance) {
    return instance ? instance->GetPage().GetChapter() : nullptr;
}

} // namespace

QRVPlayerView::QRVPlayerView(int32_t number) : QRVRunView(number) {}

QRVPlayerView::~QRVPlayerView() {
    m_childWindows.clear();
    if (m_window && m_ownsWindow && IsWindow(m_window)) {
        // DestroyWindow sends messages while it runs. With the user data cleared first they go to
        // DefWindowProcA and not into a view that is being destroyed.
        SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
        StopAutoScroll();
        DeleteWindowContext();
        DestroyWindow(m_window);
    }
    m_window = HWND();
}

bool QRVPlayerView::CreateViewWindow(HINSTANCE instance, HWND owner, DWORD style) {
    if (!RegisterViewClass(instance)) {
        Report(kErrorClass);
        return false;
    }
    // WS_CAPTION consists of two bits, so the whole mask is compared: a style with WS_BORDER alone
    // still becomes a popup.
    if (style == 0 || (style & WS_CAPTION) != WS_CAPTION)
        style |= WS_POPUP;
    style |= WS_CLIPCHILDREN;
    m_window = CreateWindowExA(0, kClassName, "QRV", style, 0, 0, 0, 0, owner, HMENU(), instance, nullptr);
    if (!m_window) {
        Report(kErrorWindow);
        return false;
    }
    RECT client;
    GetClientRect(m_window, &client);
    m_clientRect = QRVRect(0, 0, client.right, client.bottom);
    SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

// Keeps the values that GeometryDiffers compares later. A page without a chapter leaves an empty
// size and false, the same defaults GeometryDiffers starts from; if the two drifted apart, such
// pages would look changed each time.
void QRVPlayerView::NoteGeometry(QRVPageInstance& instance) {
    m_pageDesignRect = instance.GetPageRect();
    m_pageArea = m_pageDesignRect;
    m_chapterSize = QRVRect(0, 0, 0, 0);
    m_keepProportions = false;
    if (QRVChapter* chapter = ChapterOf(&instance)) {
        int32_t width = 0, height = 0;
        chapter->GetSize(width, height);
        m_chapterSize = QRVRect(0, 0, width, height);
        m_keepProportions = chapter->GetChapterProperties().m_KeepProportions;
    }
}

bool QRVPlayerView::GeometryDiffers(QRVPageInstance& instance) const {
    QRVRect chapterSize(0, 0, 0, 0);
    bool keep = false;
    if (QRVChapter* chapter = ChapterOf(&instance)) {
        int32_t width = 0, height = 0;
        chapter->GetSize(width, height);
        chapterSize = QRVRect(0, 0, width, height);
        keep = chapter->GetChapterProperties().m_KeepProportions;
    }
    return !(instance.GetPageRect() == m_pageDesignRect) || !(chapterSize == m_chapterSize) ||
           keep != m_keepProportions;
}

// A chapter with its own window decides the placement alone; the topmost and scroll bar settings
// are read only when the publication places the window. With neither, the placement keeps its
// defaults.
void QRVPlayerView::PlaceAndShow(QRVPageInstance& instance) {
    QRVWindowPlacement placement;
    QRVChapter* chapter = ChapterOf(&instance);
    QRVPublication* publication = instance.GetPage().GetPublication();
    if (chapter && chapter->HasOwnWindow()) {
        chapter->GetWindowPlacement(placement);
    } else if (publication) {
        placement = publication->GetWindowPlacement();
        if (publication->IsTopmost())
            SetWindowPos(m_window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        m_noScrollBars = publication->IsFullScreenWithoutScrollBars();
    }
    MoveWindow(m_window, placement.left, placement.top, placement.width, placement.height, TRUE);
    ShowWindow(m_window, SW_SHOW);
    m_shown = true;
}

void QRVPlayerView::HideScrollBars() {
    if (!m_window)
        return;
    SetScrollRange(m_window, SB_HORZ, 0, 0, TRUE);
    SetScrollRange(m_window, SB_VERT, 0, 0, TRUE);
}

void QRVPlayerView::ShowPageInstance(QRVPageInstance& instance) {
    // The bars of the window's own style go with the first page: from then on the layout shows the
    // bars that the page needs.
    if (!m_shown) {
        NoteGeometry(instance);
        // The buffer takes its size from m_pageDesignRect, so NoteGeometry has to run before it.
        m_screenBuffer = std::make_unique<QRVScreenBuffer>(this, m_pageDesignRect, false);
        HideScrollBars();
        if (m_window)
            PlaceAndShow(instance);
    } else if (GeometryDiffers(instance)) {
        NoteGeometry(instance);
        HideScrollBars();
    }
    QRVRunView::ShowPageInstance(instance);
}

// A chapter's own window asks for its view to be closed. In the main view the box sends the exit
// action only if the publication wants that; otherwise the click has no effect.
void QRVPlayerView::OnCloseBox() {
    QRVChapter* chapter = ChapterOf(m_pageInstance);
    if (chapter && chapter->HasOwnWindow()) {
        QRVObjectAction close;
        close.SetTarget(GetCode());
        close.SetActionCode(kCloseViewAction);
        g_pQRVApp->DeliverAction(close);
        return;
    }
    QRVPlayerPublication* publication = g_pQRVApp ? g_pQRVApp->GetPublication() : nullptr;
    if (publication && publication->CloseBoxExits()) {
        QRVPlayerGotoPageAction exitAction;
        exitAction.SetTarget(kPlayerCode);
        exitAction.SetActionCode(QRVPlayer::kExitAction);
        exitAction.m_gotoViewCode = kCloseBoxViewCode;
        g_pQRVApp->DeliverAction(exitAction);
    }
}

bool QRVPlayerView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    // Taken here because the default handling would destroy the window while the player still
    // lists its view. The player removes the view, and that destroys the window.
    if (message == WM_CLOSE) {
        if (auto* player = dynamic_cast<QRVPlayer*>(g_pQRVApp))
            player->CloseViewWindow(m_window);
        return true;
    }
    // Windows uses the low four bits of the command itself, so they are masked off before the
    // comparison.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        // Asked before OnCloseBox, since delivering its action may change the page on show. For
        // such a window the default handling then turns the command into WM_CLOSE.
        const bool ownWindow = ChapterOf(m_pageInstance) && ChapterOf(m_pageInstance)->HasOwnWindow();
        OnCloseBox();
        // The close box alone never closes the main view.
        if (ownWindow)
            result = DefWindowProcA(m_window, message, wParam, lParam);
        return true;
    }
    return QRVRunView::HandleMessage(message, wParam, lParam, result);
}

void QRVPlayerView::PlayEntryTransition() {
    QRVRunView::PlayEntryTransition();
    if (auto* player = dynamic_cast<QRVPlayer*>(g_pQRVApp))
        player->ReleaseCoverWindow();
}
