/*
 * Carries a page's objects through their time in a view. AttachToView records the view and enters
 * the objects, OnPageEntered starts them and sets off the page's events and timed advance, and
 * DetachFromView takes them out again. m_view is the shared state: it decides whether the instance
 * counts as attached and which view code its objects and actions get. Changes to the children are
 * passed on to the layout manager where there is one, and settings come through
 * GetShownProperties, which a copy answers with its own record.
 */
#include "model/QRVPageInstance.h"

#include "events/QRVActionKinds.h"
#include "interfaces/QRVApp.h"
#include "model/QRVContainerCursorGuard.h"
#include "model/QRVObject.h"
#include "model/QRVPage.h"
#include "model/QRVPageView.h"
#include "objects/QRVGraphicalObjectContainerManager.h"
#include "resources/QRVResourceManager.h"

namespace {

// The player's receiver code and its goto-page action.
const QRVObjectCode kPlayerCode(0, 0, 1);
constexpr uint32_t kGotoPageAction = 101;
// The sound manager's number and its actions that stop the wave, MIDI and CD-audio channels.
constexpr int32_t kSoundManagerNumber = 2;
constexpr uint32_t kStopChannelActions[] = {1100, 1101, 1102};
// What the auto-advance's goto carries in its own view field.
const QRVObjectCode kAutoAdvanceViewCode(0, 0, 5);

QRVResourceManager* ResourceManager() {
    return g_pQRVApp ? g_pQRVApp->GetResourceManager() : nullptr;
}

} // namespace

QRVPageInstance::QRVPageInstance(QRVPage& page) : m_page(page) {
    Lock();
}

// Calls DeleteChildren and not DeleteObjects, because a subclass's layout manager is already
// destroyed when this runs. The objects go while the lock taken in the constructor is still held.
QRVPageInstance::~QRVPageInstance() {
    DeleteChildren();
    Unlock();
}

void QRVPageInstance::SetRect(const QRVRect& rect) {
    if (QRVGraphicalObjectContainerManager* manager = GetLayoutManager())
        manager->SetContainerRect(rect);
    // The rectangle is kept even when there is no layout manager to lay anything out.
    m_rect = rect;
}

bool QRVPageInstance::IsHeightFromContent() {
    QRVGraphicalObjectContainerManager* manager = GetLayoutManager();
    return manager && manager->IsHeightFromContent();
}

int32_t QRVPageInstance::GetHeightForWidth(int32_t width) {
    QRVGraphicalObjectContainerManager* manager = GetLayoutManager();
    // Without a layout manager there is no height to give, and -1 says so.
    return manager ? manager->GetHeightForWidth(width) : -1;
}

bool QRVPageInstance::IsHorizontallyStretched() {
    QRVGraphicalObjectContainerManager* manager = GetLayoutManager();
    return manager && manager->IsHorizontallyStretched();
}

bool QRVPageInstance::IsVerticallyStretched() {
    QRVGraphicalObjectContainerManager* manager = GetLayoutManager();
    return manager && manager->IsVerticallyStretched();
}

void QRVPageInstance::InsertBefore(QRVRecursiveObjectContainer* child,
                                   QRVRecursiveObjectContainer* reference) {
    // The child is linked first, so the layout manager hears of it when it already has its place
    // among the children.
    QRVRecursiveObjectContainer::InsertBefore(child, reference);
    if (QRVGraphicalObjectContainerManager* manager = GetLayoutManager())
        manager->ChildInserted(child);
}

void QRVPageInstance::InsertAfter(QRVRecursiveObjectContainer* child,
                                  QRVRecursiveObjectContainer* reference) {
    QRVRecursiveObjectContainer::InsertAfter(child, reference);
    if (QRVGraphicalObjectContainerManager* manager = GetLayoutManager())
        manager->ChildInserted(child);
}

bool QRVPageInstance::RemoveChild(QRVRecursiveObjectContainer* child, bool recursive) {
    // An object taken out of a deeper container has its guide lines there.
    const bool direct = child && child->GetParent() == this;
    // The parent was compared before this call, because after the removal it can no longer tell
    // where the child was.
    const bool removed = QRVRecursiveObjectContainer::RemoveChild(child, recursive);
    if (removed && direct)
        if (QRVGraphicalObjectContainerManager* manager = GetLayoutManager())
            manager->ChildRemoved(child);
    return removed;
}

void QRVPageInstance::DeleteObjects() {
    DeleteChildren();
    // Rebuilding after the deletion leaves no guide line that belongs to a deleted object.
    if (QRVGraphicalObjectContainerManager* manager = GetLayoutManager())
        manager->BuildGuides();
}

void QRVPageInstance::AttachToView(QRVPageView& view) {
    if (QRVResourceManager* manager = ResourceManager())
        manager->AddActivePage(GetPageCode());
    // The view is set before the objects enter, since they take their view code from this instance
    // and would get the zero code otherwise.
    m_view = &view;
    view.InvalidateAll();
    ForEachDirectObject([this](QRVObject& object) { object.EnterPageInstance(*this, true); });
    // Stopping belongs to the entry and not to OnPageEntered, where the page's own objects start
    // and their sounds would be hit by it.
    StopSoundsOnEntry();
}

void QRVPageInstance::DetachFromView(QRVPageView&) {
    if (QRVResourceManager* manager = ResourceManager()) {
        manager->RemoveActivePage(GetPageCode());
        manager->ClearPreloadQueue();
    }
    // The view is forgotten only after the objects have left, so the instance still answers its
    // view and view code while they do.
    ForEachDirectObject([](QRVObject& object) { object.LeavePageInstance(true); });
    m_view = nullptr;
}

void QRVPageInstance::OnPageEntered() {
    // Objects start before the auto-start events fire, so those events meet objects that are
    // already running.
    ForEachDirectObject([](QRVObject& object) { object.Start(); });
    m_page.FireAutoStart();
    PostAutoAdvance();
}

void QRVPageInstance::StopSoundsOnEntry() {
    // The sound manager (0,0,2) stops the wave, MIDI and CD-audio channels that the flags name.
    const uint8_t flags = GetShownProperties().m_SoundStopFlags;
    // The order must match kStopChannelActions, as both are read with the same index. Flags of 0x5
    // send 1100 and 1102 and skip 1101.
    const uint8_t bits[] = {QRVPageProperties::kStopWave, QRVPageProperties::kStopMidi,
                            QRVPageProperties::kStopCDAudio};
    for (int channel = 0; channel < 3; ++channel) {
        if (!(flags & bits[channel]) || !g_pQRVApp)
            continue;
        QRVObjectAction stop;
        stop.SetActionCode(kStopChannelActions[channel]);
        stop.SetTarget(QRVObjectCode(0, 0, kSoundManagerNumber));
        // Unlike the auto-advance action below, a stop is bound to no view or page.
        stop.SetViewCode(QRVObjectCode::None());
        stop.SetPageCode(QRVObjectCode::None());
        g_pQRVApp->DeliverAction(stop);
    }
}

void QRVPageInstance::PostAutoAdvance() {
    const QRVPageProperties& properties = GetShownProperties();
    // Only -1 means no advance: a stored 0 still posts the action, with no delay, and 5000 posts
    // it for five seconds later.
    if (properties.m_AutoAdvance == QRVPageProperties::kNoAutoAdvance || !g_pQRVApp)
        return;
    // Allocated on the heap because the action has to outlive this call until its delay is over.
    auto* gotoPage = new QRVPlayerGotoPageAction();
    gotoPage->SetTarget(kPlayerCode);
    gotoPage->SetActionCode(kGotoPageAction);
    // Bound to this view and page, so that leaving the page cancels it.
    gotoPage->SetViewCode(GetViewCode());
    gotoPage->SetPageCode(GetPageCode());
    gotoPage->m_gotoPageCode = properties.m_AutoAdvanceTarget;
    gotoPage->m_gotoViewCode = kAutoAdvanceViewCode;
    g_pQRVApp->PostDelayedAction(static_cast<DWORD>(properties.m_AutoAdvance), gotoPage, nullptr);
}

QRVObjectCode QRVPageInstance::GetPageCode() const {
    return m_page.GetCode();
}

QRVObjectCode QRVPageInstance::GetViewCode() const {
    return m_view ? m_view->GetViewCode() : QRVObjectCode::None();
}

const QRVRect& QRVPageInstance::GetPageRect() const {
    return GetShownProperties().m_Rect;
}

const QRVPageProperties& QRVPageInstance::GetShownProperties() const {
    return m_page.GetPageProperties();
}

// Visits direct children only, because an object passes entry, leaving and start on to its own
// children; a recursive walk would reach the deeper ones twice. Children that are not objects are
// skipped.
void QRVPageInstance::ForEachDirectObject(const std::function<void(QRVObject&)>& visit) {
    QRVContainerCursorGuard guard(*this);
    guard.Acquire();
    for (QRVRecursiveObjectContainer* node = GetFirst(guard.GetCursor(), false); node;
         node = GetNext(guard.GetCursor(), false)) {
        if (auto* object = dynamic_cast<QRVObject*>(node))
            visit(*object);
    }
}
