// The player's part that owns the views: goto page, the chapter views and their take-down.
#include "events/QRVActionContext.h"
#include "events/QRVActionKinds.h"
#include "media/QRVSoundManager.h"
#include "model/QRVChapter.h"
#include "model/QRVObject.h"
#include "model/QRVPage.h"
#include "model/QRVPageInstance.h"
#include "model/QRVPlayerPublication.h"
#include "platform/WinUser.h"
#include "player/QRVPlayer.h"
#include "player/QRVPlayerView.h"

#include <algorithm>

namespace {

// These codes name a direction, not a page. ResolveGotoPage turns them into a page relative to
// what the view shows.
const QRVObjectCode kHistoryBack(0, 0, 10);
const QRVObjectCode kHistoryForward(0, 0, 11);
const QRVObjectCode kPreviousPage(0, 0, 9);
const QRVObjectCode kNextPage(0, 0, 8);
const QRVObjectCode kRandomPage(0, 0, 15);
const QRVObjectCode kShuffledPage(0, 0, 16);
constexpr int32_t kMainViewNumber = 1;
constexpr DWORD kTransitionRetryMs = 10;

bool IsHistoryCode(const QRVObjectCode& code) {
    return code == kHistoryBack || code == kHistoryForward;
}

QRVChapter* ChapterShownIn(QRVPlayerView& view) {
    QRVPageInstance* instance = view.GetPageInstance();
    return instance ? instance->GetPage().GetChapter() : nullptr;
}

// Restores the cursor mode however showing the page ends.
class CursorModeGuard {
public:
    explicit CursorModeGuard(QRVPlayer& player) : m_player(player), m_saved(player.GetCursorMode()) {
        m_player.SetCursorMode(1);
    }
    ~CursorModeGuard() { m_player.SetCursorMode(m_saved); }
    CursorModeGuard(const CursorModeGuard&) = delete;
    CursorModeGuard& operator=(const CursorModeGuard&) = delete;

private:
    QRVPlayer& m_player;
    int m_saved;
};

} // namespace

// Null when no view has the code, which callers use to fall back to another view or to make one.
QRVPlayerView* QRVPlayer::FindPlayerView(const QRVObjectCode& viewCode) const {
    for (const auto& view : m_Views)
        if (view->GetCode() == viewCode)
            return view.get();
    return nullptr;
}

QRVActionReceiver* QRVPlayer::FindView(const QRVObjectCode& viewCode) {
    return FindPlayerView(viewCode);
}

QRVRunView* QRVPlayer::FindRunView(const QRVObjectCode& viewCode) {
    return FindPlayerView(viewCode);
}

// A view without a page instance is passed over, so its page code is not compared.
bool QRVPlayer::IsPageShownInAnyView(const QRVObjectCode& pageCode) {
    return std::any_of(m_Views.begin(), m_Views.end(), [&](const auto& view) {
        return view->HasPageInstance() && view->GetCurrentPageCode() == pageCode;
    });
}

// Turns a requested code into a page, or null if there is none. Without a view there is no current
// page or history to start from, so even a reserved code is looked up as an ordinary page code.
QRVPage* QRVPlayer::ResolveGotoPage(QRVPlayerView* view, const QRVObjectCode& code) {
    QRVPlayerPublication* publication = GetPublication();
    if (!view)
        return publication->FindPage(code);
    QRVObjectCode target = code;
    // The history writes the code it arrives at into target. At either end it reports no move, and
    // the goto finds no page.
    if (code == kHistoryBack || code == kHistoryForward) {
        const bool moved = code == kHistoryBack ? view->HistoryBack(target) : view->HistoryForward(target);
        return moved ? publication->FindPage(target) : nullptr;
    }
    const QRVObjectCode current = view->GetCurrentPageCode();
    if (code == kPreviousPage)
        return publication->FindPreviousPage(current);
    if (code == kNextPage)
        return publication->FindNextPage(current);
    if (code == kRandomPage || code == kShuffledPage) {
        // The random and shuffled choices are made by the chapter on show, so a view without a
        // page, or a page without a chapter, gives null.
        QRVChapter* chapter = ChapterShownIn(*view);
        QRVPage* page = nullptr;
        if (!chapter)
            return nullptr;
        const bool found = code == kRandomPage ? chapter->PickRandomPage(current, page)
                                               : chapter->NextShuffledPage(current, page);
        return found ? page : nullptr;
    }
    return publication->FindPage(code);
}

// Returns the page itself if it has no chapter or access is granted, otherwise the publication's
// password failure page. Null stops the goto, without a report when no failure page is set. The
// caller must go on with the returned page, not with the one it passed in.
QRVPage* QRVPlayer::CheckAccess(QRVPage* page, const QRVObjectCode& requested) {
    QRVPlayerPublication* publication = GetPublication();
    QRVChapter* chapter = page->GetChapter();
    if (!chapter || publication->CheckChapterAccess(chapter->GetCode()))
        return page;
    const QRVObjectCode failure = publication->GetPasswordFailurePage();
    if (failure == QRVObjectCode::None())
        return nullptr;
    QRVPage* failurePage = publication->FindPage(failure);
    if (!failurePage && requested.m_Number != 0)
        ReportMissingPage(requested);
    return failurePage;
}

// Picks the view a page belongs in. A chapter with its own window is shown in the view that
// carries the chapter's number, any other page in the main view, number 1. For chapter 7 with its
// own window, a goto arising in view 1 looks for view 7 and makes it if it is not there; one
// arising in view 7 stays there.
QRVPlayerView* QRVPlayer::ChooseChapterView(QRVPage& page, const QRVObjectCode& arisingViewCode,
                                            bool& created) {
    created = false;
    QRVPlayerView* view = FindPlayerView(arisingViewCode);
    if (!view && !m_Views.empty())
        view = m_Views.back().get();
    if (view) {
        QRVChapter* chapter = page.GetChapter();
        const bool ownWindow = chapter && chapter->HasOwnWindow();
        const int32_t wanted = ownWindow ? chapter->GetCode().m_Number : kMainViewNumber;
        if (!(ownWindow && view->GetCode().m_Number == wanted))
            view = FindPlayerView(QRVObjectCode(0, kViewKind, wanted));
    }
    if (!view) {
        view = CreateChapterView(page);
        created = true;
    }
    return view;
}

// Asks for the same page again after a short wait. The page is already resolved, so the retry
// carries its plain code and no longer shows that a history step led to it; m_HistoryRetries keeps
// that knowledge under the view and page codes.
void QRVPlayer::PostGotoRetry(const QRVPlayerView& view, QRVPage& page, bool fromHistory) {
    auto* retry = new QRVPlayerGotoPageAction();
    retry->SetTarget(GetCode());
    retry->SetActionCode(kGotoPageAction);
    // The retry arises in the same view, so that it is shown there and not in the last view made.
    retry->SetViewCode(view.GetCode());
    retry->m_gotoViewCode = view.GetCode();
    retry->m_gotoPageCode = page.GetCode();
    if (fromHistory)
        m_HistoryRetries.emplace_back(view.GetCode(), page.GetCode());
    PostDelayedAction(kTransitionRetryMs, retry, nullptr);
}

// Removes one matching entry per call, so two pending retries for the same view and page are each
// recognised once.
bool QRVPlayer::TakeHistoryRetry(const QRVObjectCode& viewCode, const QRVObjectCode& pageCode) {
    auto found =
        std::find(m_HistoryRetries.begin(), m_HistoryRetries.end(), std::make_pair(viewCode, pageCode));
    if (found == m_HistoryRetries.end())
        return false;
    m_HistoryRetries.erase(found);
    return true;
}

// Returns 1 if the page was shown or a retry was posted, 0 if nothing came of it. Resolving comes
// before the access check because the chapter to be checked is only known from the page.
int QRVPlayer::GotoPage(QRVPlayerGotoPageAction& action) {
    if (GetPublication() == nullptr)
        return 0;
    const QRVObjectCode code = action.m_gotoPageCode;
    const QRVObjectCode arisingViewCode = action.GetViewCode();
    QRVPlayerView* arising = FindPlayerView(arisingViewCode);
    if (!arising && !m_Views.empty())
        arising = m_Views.back().get();
    bool fromHistory = arising && IsHistoryCode(code);
    QRVPage* page = ResolveGotoPage(arising, code);
    if (!page) {
        ReportMissingPage(code);
        return 0;
    }
    // Without this, a back step that had to wait for a transition would be pushed as a new history
    // entry when its retry runs.
    if (arising && TakeHistoryRetry(arising->GetCode(), page->GetCode()))
        fromHistory = true;
    // The password dialog runs a message loop: a view may be closed and other gotos may run inside it,
    // so only the view's code is kept across it and the view is looked up again afterwards.
    const QRVObjectCode arisingCode = arising ? arising->GetCode() : QRVObjectCode::None();
    arising = nullptr;
    page = CheckAccess(page, code);
    if (!page)
        return 0;
    return ShowPageInChapterView(*page, arisingCode, fromHistory);
}

int QRVPlayer::ShowPageInChapterView(QRVPage& page, const QRVObjectCode& arisingViewCode, bool fromHistory) {
    bool created = false;
    QRVPlayerView* view = ChooseChapterView(page, arisingViewCode, created);
    if (!view)
        return 0;
    if (!created) {
        // The old page leaves first, and only then is the view asked whether its transition is
        // over. If it is not, the goto ends here and the retry comes through GotoPage again,
        // access check included. A view just made has no page to release.
        ReleaseShownPage(*view);
        if (!view->IsTransitionDone()) {
            PostGotoRetry(*view, page, fromHistory);
            return 1;
        }
    }
    int shown = 0;
    {
        // The block ends the guard's life before the function returns, on the failure path as
        // well, so the saved mode is restored either way.
        CursorModeGuard cursorMode(*this);
        shown = page.ShowInView(*view, false);
        if (shown == 0) {
            ReportMissingPage(page.GetCode());
            return 0;
        }
        // Back and forward move within the history; pushing their page too would add an entry for
        // each step.
        if (!fromHistory)
            view->PushHistory(page.GetCode());
        view->InvalidateAll();
        view->Update();
    }
    return 1;
}

// Makes the view and its window, and adds the view to the end of the list. Number, style and title
// come from the chapter if it has its own window, otherwise from the publication. If the list is
// still empty, the window gets no owner.
QRVPlayerView* QRVPlayer::CreateChapterView(QRVPage& page) {
    QRVPlayerPublication* publication = GetPublication();
    QRVChapter* chapter = page.GetChapter();
    const bool ownWindow = chapter && chapter->HasOwnWindow();
    const int32_t number = ownWindow ? chapter->GetCode().m_Number : kMainViewNumber;
    QRVString title;
    DWORD style = 0;
    HWND owner = HWND();
    bool hasTitle = false;
    if (ownWindow) {
        style = chapter->GetWindowStyle();
        hasTitle = chapter->GetTitle(title);
        // The first view of the list is the main view's window.
        if (!m_Views.empty())
            owner = m_Views.front()->GetWindow();
    } else if (publication) {
        style = publication->GetWindowStyle();
        hasTitle = publication->GetTitle(title);
    }
    auto view = std::make_unique<QRVPlayerView>(number);
    if (view->CreateViewWindow(GetInstanceHandle(), owner, style) && hasTitle)
        SetWindowTextA(view->GetWindow(), title.GetBuffer());
    m_Views.push_back(std::move(view));
    // The list holds pointers to the views, so this address stays good when the list grows or
    // other views are removed.
    return m_Views.back().get();
}

// The view leaves the list before its page is released, so that code run by the release can no
// longer find it there. The view, and with it the window, goes at the end of this function.
void QRVPlayer::TakeDownView(size_t index) {
    std::unique_ptr<QRVPlayerView> view = std::move(m_Views[index]);
    m_Views.erase(m_Views.begin() + static_cast<std::ptrdiff_t>(index));
    ReleaseShownPage(*view);
}

// Closing the first view ends the run: all views go, the sounds stop and the quit message is
// posted. Closing another view takes down that one alone, and an unknown window is ignored.
void QRVPlayer::CloseViewWindow(HWND window) {
    auto found = std::find_if(m_Views.begin(), m_Views.end(),
                              [&](const auto& view) { return view->GetWindow() == window; });
    if (found == m_Views.end())
        return;
    if (found != m_Views.begin()) {
        TakeDownView(static_cast<size_t>(found - m_Views.begin()));
        return;
    }
    DestroyAllViews();
    if (m_SoundManager)
        m_SoundManager->StopAll();
    PostQuitMessage(0);
}

void QRVPlayer::DestroyAllViews() {
    // The chapter windows first: their windows are owned by the main view's.
    while (!m_Views.empty())
        TakeDownView(m_Views.size() - 1);
}

void QRVPlayer::UpdateAllViews() {
    // The size is read anew in each round, so a view added or taken down during the call leaves no
    // stale iterator behind.
    for (size_t index = 0; index < m_Views.size(); ++index)
        m_Views[index]->Update();
}

void QRVPlayer::PreloadAllViews() {
    for (size_t index = 0; index < m_Views.size(); ++index)
        m_Views[index]->PreloadNextPage();
}

// Stops at the first view that is not idle; the views after it are not asked in this round.
bool QRVPlayer::AreViewsIdle() {
    for (const auto& view : m_Views)
        if (!view->TestAndSetIdle())
            return false;
    return true;
}

// The mode is stored before the views are asked to refresh, so that a refresh already finds the
// new one.
void QRVPlayer::SetCursorMode(int mode) {
    m_CursorMode = mode;
    for (const auto& view : m_Views)
        view->RequestCursorRefresh();
}

// Sends the action to the objects of each page on show and joins the results bit by bit, so the
// return value is nonzero as soon as one route gave a nonzero result.
int QRVPlayer::BroadcastAction(QRVObjectAction& action) {
    // One copy is readdressed for object after object, and the caller's action keeps its own
    // target, view and page codes.
    std::unique_ptr<QRVObjectAction> clone(action.Clone());
    int taken = 0;
    for (size_t index = 0; index < m_Views.size(); ++index) {
        QRVPageInstance* instance = m_Views[index]->GetPageInstance();
        if (!instance)
            continue;
        clone->SetViewCode(instance->GetViewCode());
        clone->SetPageCode(instance->GetPageCode());
        instance->ForEachObject([&](QRVObject& object) {
            clone->SetTarget(object.GetCode());
            taken |= RouteAction(*clone);
        });
    }
    return taken;
}
