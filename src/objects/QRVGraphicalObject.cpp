/*
 * Drives an object from hidden to shown and back, with effects, child animations and delays
 * between. Start or an action leads to ShowWithEffect, which makes the object visible and may
 * begin a transition; ShowFinished then fires the start trigger, shows the children and starts the
 * hide delay. HideWithEffect mirrors this and ends in Hide. m_visible, m_showInProgress and
 * m_hideInProgress are shared by these steps, and delayed steps come back through HandleAction as
 * posted actions.
 */
#include "objects/QRVGraphicalObject.h"

#include "events/QRVObjectAction.h"
#include "events/QRVTrigger.h"
#include "fx/QRVPlayerFXManager.h"
#include "interfaces/QRVApp.h"
#include "model/QRVContainerCursorGuard.h"
#include "model/QRVPageInstance.h"
#include "model/QRVPageView.h"
#include "objects/QRVAnimationController.h"
#include "objects/QRVDragDropController.h"
#include "objects/QRVFrame.h"
#include "objects/QRVGraphicalObjectContainerManager.h"
#include "player/QRVRunView.h"
#include "render/QRVBitmapGraphicalObjectSurface.h"
#include "render/QRVFX.h"
#include "render/QRVGfxImage.h"

QRVGraphicalObject::QRVGraphicalObject(uint32_t classWord, int32_t number) : QRVObject(classWord, number) {}

QRVGraphicalObject::QRVGraphicalObject(const QRVGraphicalObject& other)
    : QRVObject(other), QRVSurfaceObject(other), m_bounds(other.m_bounds) {
    for (int32_t edge = 0; edge < 4; ++edge)
        m_guides[edge] = other.m_guides[edge];
}

QRVGraphicalObject::~QRVGraphicalObject() {
    // The effect may work on the object's surfaces, so it goes before them.
    m_runningEffect.reset();
    m_dragController.reset();
    DeleteOwnedSurfaces(0);
    DeleteOwnedSurfaces(1);
    ReleasePicture();
}

// ---- Record and view ----

QRVGraphicalObject::QRVGraphicalObjectProperties& QRVGraphicalObject::GetGraphicalProperties() {
    if (auto* properties = dynamic_cast<QRVGraphicalObjectProperties*>(GetProperties()))
        return *properties;
    // A kind without a record of its own behaves as a constructed record says.
    static QRVGraphicalObjectProperties constructed;
    return constructed;
}

const QRVGraphicalObject::QRVGraphicalObjectProperties& QRVGraphicalObject::GetGraphicalProperties() const {
    return const_cast<QRVGraphicalObject*>(this)->GetGraphicalProperties();
}

QRVRunView* QRVGraphicalObject::GetRunView() const {
    return dynamic_cast<QRVRunView*>(GetView());
}

bool QRVGraphicalObject::IsViewLive() const {
    return GetView() && GetView()->IsScreenView();
}

QRVGraphicalObject* QRVGraphicalObject::GetGraphicalParent() const {
    return dynamic_cast<QRVGraphicalObject*>(GetParent());
}

template <class Visit> void QRVGraphicalObject::VisitGraphicalChildren(Visit visit) {
    // The cursor stays acquired while the visitor runs. graphicalChildrenOf collects the children
    // first instead and has released its guard by the time the caller works on them.
    QRVContainerCursorGuard guard(*this);
    guard.Acquire();
    for (QRVRecursiveObjectContainer* node = GetFirst(guard.GetCursor(), false); node;
         node = GetNext(guard.GetCursor(), false)) {
        if (auto* child = dynamic_cast<QRVGraphicalObject*>(node))
            visit(*child);
    }
}

std::vector<QRVGraphicalObject*> graphicalChildrenOf(QRVRecursiveObjectContainer& container) {
    std::vector<QRVGraphicalObject*> children;
    QRVContainerCursorGuard guard(container);
    guard.Acquire();
    for (QRVRecursiveObjectContainer* node = container.GetFirst(guard.GetCursor(), false); node;
         node = container.GetNext(guard.GetCursor(), false)) {
        if (auto* child = dynamic_cast<QRVGraphicalObject*>(node))
            children.push_back(child);
    }
    return children;
}

void QRVGraphicalObject::PostToSelf(uint32_t code, int32_t delayMs) {
    auto* action = new QRVObjectAction();
    action->SetActionCode(code);
    PostToSelf(action, delayMs);
}

void QRVGraphicalObject::PostToSelf(QRVObjectAction* action, int32_t delayMs) {
    // The action is owned here from the call on, so it must be deleted when there is no
    // application to post it to.
    if (!g_pQRVApp) {
        delete action;
        return;
    }
    action->SetTarget(GetCode());
    QRVObjectCode viewCode, pageCode;
    QRVObject::GetViewCode(viewCode);
    QRVObject::GetPageCode(pageCode);
    action->SetViewCode(viewCode);
    action->SetPageCode(pageCode);
    // The delay becomes unsigned: kNoDelay (-1) would turn into 4294967295 ms, about 49 days, so
    // callers test for it before posting.
    g_pQRVApp->PostDelayedAction(static_cast<DWORD>(delayMs), action, nullptr);
}

QRVFX* QRVGraphicalObject::CreateSurfaceEffect(const QRVFXManager::FXParams& reference,
                                               QRVDrawingSurface& surface) {
    // The surface holds the object's picture and composes into its parent, where the effect is shown.
    auto* target = dynamic_cast<QRVBitmapObjectSurface*>(&surface);
    QRVPlayerFXManager* effects = g_pQRVApp ? g_pQRVApp->GetEffectManager() : nullptr;
    if (!target || !effects)
        return nullptr;
    return effects->CreateEffect(reference, target, nullptr, target->GetParent());
}

namespace {

QRVAnimationController* FindAnimator(QRVObject& owner, const QRVObjectCode& code) {
    QRVObject* child = owner.FindChild(code, false);
    // IsAnimator must be asked before the static cast, because the code may name a child of
    // another kind.
    return child && child->IsAnimator() ? static_cast<QRVAnimationController*>(child) : nullptr;
}

} // namespace

bool QRVGraphicalObject::StartChildAnimation(const QRVObjectCode& code) {
    QRVAnimationController* animator = FindAnimator(*this, code);
    if (!animator)
        return false;
    animator->Start();
    return true;
}

void QRVGraphicalObject::StopChildAnimation(const QRVObjectCode& code) {
    if (QRVAnimationController* animator = FindAnimator(*this, code))
        animator->Stop();
}

bool QRVGraphicalObject::HasAnimations() {
    const QRVGraphicalObjectProperties& properties = GetGraphicalProperties();
    return !properties.m_ShowAnimation.IsNone() || !properties.m_HideAnimation.IsNone() ||
           !properties.m_ShownAnimation.IsNone();
}

void QRVGraphicalObject::AnimatorStopped(QRVAnimationController* animator) {
    // Another controller's stop is ignored, so it cannot end a transition that is not its own.
    if (animator != m_animator)
        return;
    m_animator = nullptr;
    // The end of a hide animation completes the hide here; while an effect is running, the object
    // stays visible.
    if (m_hideInProgress && !m_runningEffect)
        Hide(0);
}

// ---- Actions ----

bool QRVGraphicalObject::HandleAction(QRVObjectAction& action, QRVActionContext& context) {
    if (!(action.GetTarget() == GetCode()))
        return false;
    switch (action.GetActionCode()) {
    case kShowAction:
        if (!m_visible)
            ShowWithEffect(0);
        return true;
    case kHideAction:
        // A hide that arrives during a show transition is consumed without effect and is not kept
        // for later. Action 18 below has no such test and hides at once.
        if (m_visible && !m_showInProgress)
            HideWithEffect();
        return true;
    case kHideNowAction:
        if (m_visible)
            Hide(0);
        return true;
    case kRaiseAction:
        RaiseToTop();
        return true;
    case kRestoreOrderAction:
        RestoreOrder();
        return true;
    case kShowFinishedAction:
        ShowFinished();
        return true;
    default:
        return QRVObject::HandleAction(action, context);
    }
}

// ---- Page life cycle ----

void QRVGraphicalObject::PlaceInParent() {
    QRVGraphicalObjectContainerManager* manager = nullptr;
    // Other kinds of parent have no layout manager, and under them the object keeps its bounds.
    if (auto* page = dynamic_cast<QRVPageInstance*>(GetParent()))
        manager = page->GetLayoutManager();
    else if (auto* frame = dynamic_cast<QRVFrame*>(GetParent()))
        manager = &frame->GetContainerManager();
    if (manager)
        manager->PlaceObject(*this);
}

void QRVGraphicalObject::EnterPageInstance(QRVPageInstance& instance, bool active) {
    m_savedOrderIndex = -1;
    m_animator = nullptr;
    m_runningEffect.reset();
    m_dragController.reset();
    m_hideInProgress = m_showInProgress = false;
    m_visible = false;
    ReleasePicture();
    m_surfaceIndex = 0;
    m_parentActive = active;
    QRVPageView* view = instance.GetView();
    if (view && view->IsScreenView()) {
        const QRVGraphicalObjectProperties& properties = GetGraphicalProperties();
        m_visible = active && properties.m_Visible != 0;
        // An object with a show effect or a show animation that can be found enters hidden, so
        // that Start finds it invisible and plays the transition through ShowWithEffect.
        if (m_visible &&
            (properties.m_ShowEffect.NamesEffect() ||
             (!properties.m_ShowAnimation.IsNone() && FindChild(properties.m_ShowAnimation, true))))
            m_visible = false;
        // The object's own visibility is passed on in place of the page's active state; children
        // kept back by it are shown later by ShowFinished.
        QRVObject::EnterPageInstance(instance, m_visible);
    } else {
        QRVObject::EnterPageInstance(instance, active);
        // Start runs no show steps outside a screen view, so the object counts as visible from the
        // beginning.
        m_visible = true;
    }
    UpdateSurfaceRect();
}

void QRVGraphicalObject::LeavePageInstance(bool active) {
    ReleaseSurfaces();
    ReleasePicture();
    // This may point to the parent's surface, which the object does not own, so the pointer is
    // merely dropped.
    m_primary[m_surfaceIndex] = nullptr;
    m_ownSurfaces = false;
    QRVObject::LeavePageInstance(active);
}

void QRVGraphicalObject::Start() {
    if (IsViewLive()) {
        const QRVGraphicalObjectProperties& properties = GetGraphicalProperties();
        // Noted before the show step below, which can change m_visible, to tell an object that
        // entered visible from one shown just now.
        const bool wasVisible = m_visible;
        if (m_parentActive && !m_visible) {
            if (properties.m_Visible)
                ShowWithEffect(0);
            else if (properties.m_ShowDelay != kNoDelay)
                PostToSelf(kShowAction, properties.m_ShowDelay);
        }
        // An object that the first step showed at once has had its show finished, which did the rest.
        if (wasVisible && !m_showInProgress) {
            if (properties.m_HideDelay != kNoDelay)
                PostToSelf(kHideAction, properties.m_HideDelay);
            if (!properties.m_ShownAnimation.IsNone())
                StartChildAnimation(properties.m_ShownAnimation);
            FireEvents(QRVAutoStartTrigger());
        }
    }
    QRVObject::Start();
}

// ---- Showing and hiding ----

void QRVGraphicalObject::ShowWithEffect(int32_t depth) {
    if (!GetView() || m_visible)
        return;
    const QRVGraphicalObjectProperties& properties = GetGraphicalProperties();
    if (!IsViewLive()) {
        Show(0);
    } else {
        PlaceInParent();
        const bool plain = properties.m_Visible && !properties.m_ShowEffect.NamesEffect() &&
                           properties.m_ShowAnimation.IsNone();
        if (depth == 0 || plain) {
            Show(0);
            // A named show animation takes precedence, and the effect is not tried even if that
            // animation cannot be started. HideWithEffect has the opposite order.
            if (!properties.m_ShowAnimation.IsNone()) {
                if (StartChildAnimation(properties.m_ShowAnimation)) {
                    m_showInProgress = true;
                    m_endOfTransitionPosted = false;
                }
            } else if (properties.m_ShowEffect.NamesEffect()) {
                RunEffect(properties.m_ShowEffect, 0);
            }
        }
    }
    // With no transition under way the show is over now; otherwise ShowFinished waits for action
    // 21.
    if (!m_showInProgress && m_visible)
        ShowFinished();
}

bool QRVGraphicalObject::RunEffect(const QRVFXManager::FXParams& reference, int32_t direction) {
    // The secondary surface is preferred, and the primary one serves when there is none.
    QRVDrawingSurface* surface = GetSecondarySurface();
    if (!surface)
        surface = GetPrimarySurface();
    DeleteRunningEffect();
    QRVRunView* view = GetRunView();
    if (GetGraphicalProperties().m_EffectOnView && view) {
        // An effect on the view leaves the in-progress flags alone, so the caller finishes the
        // show or hide straight after this returns.
        if (std::unique_ptr<QRVFX> onView{view->RunObjectEffect(reference)}) {
            if (direction == 0)
                Show(0);
            else
                Hide(0);
            view->RunTransition(*onView, m_updateRect, direction, 0);
            return true;
        }
    }
    if (!surface)
        return false;
    QRVFX* effect = CreateSurfaceEffect(reference, *surface);
    if (!effect)
        return false;
    m_runningEffect.reset(effect);
    // Cleared so that the end of this new transition can be posted once more.
    m_endOfTransitionPosted = false;
    effect->Start(direction);
    (direction == 0 ? m_showInProgress : m_hideInProgress) = true;
    return true;
}

void QRVGraphicalObject::Show(int32_t depth) {
    if (m_visible)
        return;
    if (depth != 0) {
        // ShowWithEffect comes back with depth 0 when it shows the object, so this does not
        // recurse further. It may also leave the object hidden, hence the test below.
        ShowWithEffect(depth);
    } else {
        m_visible = true;
        RebuildSurfaces();
    }
    if (m_visible)
        QRVObject::Show(depth);
}

void QRVGraphicalObject::ShowFinished() {
    m_showInProgress = false;
    if (!IsViewLive())
        return;
    FireEvents(QRVAutoStartTrigger());
    // Each child shown here runs its own ShowFinished when its transition ends, so a tree opens
    // from the top down. A child's show delay counts from this moment, not from the start of the
    // page.
    VisitGraphicalChildren([](QRVGraphicalObject& child) {
        const QRVGraphicalObjectProperties& properties = child.GetGraphicalProperties();
        if (properties.m_Visible)
            child.ShowWithEffect(0);
        else if (properties.m_ShowDelay != kNoDelay)
            child.PostToSelf(kShowAction, properties.m_ShowDelay);
    });
    const QRVGraphicalObjectProperties& properties = GetGraphicalProperties();
    if (!properties.m_ShownAnimation.IsNone())
        StartChildAnimation(properties.m_ShownAnimation);
    if (properties.m_HideDelay != kNoDelay)
        PostToSelf(kHideAction, properties.m_HideDelay);
}

void QRVGraphicalObject::HideWithEffect() {
    if (!m_visible || !IsViewLive())
        return;
    const QRVGraphicalObjectProperties& properties = GetGraphicalProperties();
    // The animation of the shown state is stopped first, so it does not run on beside the hide
    // transition.
    if (!properties.m_ShownAnimation.IsNone())
        StopChildAnimation(properties.m_ShownAnimation);
    if (properties.m_HideEffect.NamesEffect()) {
        RunEffect(properties.m_HideEffect, 1);
    } else if (!properties.m_HideAnimation.IsNone() && StartChildAnimation(properties.m_HideAnimation)) {
        m_hideInProgress = true;
        m_endOfTransitionPosted = false;
    }
    // Reached with the flag clear when nothing was started, when the effect failed, or when it ran
    // on the view and has already hidden the object.
    if (!m_hideInProgress)
        Hide(0);
}

void QRVGraphicalObject::Hide(int32_t depth) {
    // Comes first, while the object still counts as visible and has its surfaces. It and the base
    // call also run for an object already hidden.
    Invalidate();
    QRVObject::Hide(depth);
    if (!m_visible)
        return;
    m_visible = false;
    m_hideInProgress = false;
    // A finished effect is released before the surfaces; one that is not done is kept.
    if (m_runningEffect && m_runningEffect->IsDone())
        m_runningEffect.reset();
    ReleaseSurfaces();
}

void QRVGraphicalObject::DeleteRunningEffect() {
    m_runningEffect.reset();
}

void QRVGraphicalObject::SetRunningEffect(QRVFX* effect) {
    // Takes ownership and deletes the effect held before.
    m_runningEffect.reset(effect);
}

bool QRVGraphicalObject::IsEffectRunning() const {
    return m_runningEffect != nullptr;
}
