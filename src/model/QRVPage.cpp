/*
 * Counts a page's users and hands out the instances that views show. ShowInView takes a user
 * through Load, picks a detached instance or makes a copy, attaches it and, on a screen view,
 * binds the page's events to it; ReleaseFromView detaches the instance and drops the user. The
 * page is its own base instance, so m_instances holds the page itself at the tail with the copies
 * in front. PreloadFollowingPages works apart from this: it takes later pages as a temporary user
 * and has their resources registered.
 */
#include "model/QRVPage.h"

#include "events/QRVTrigger.h"
#include "foundation/KXListIterationGuard.h"
#include "fx/QRVPlayerFXManager.h"
#include "interfaces/QRVApp.h"
#include "interfaces/QRVPageManager.h"
#include "model/QRVChapter.h"
#include "model/QRVPageInstanceCopy.h"
#include "model/QRVPageView.h"
#include "model/QRVPublication.h"
#include "model/QRVResourceObject.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFileFolderGuard.h"
#include "resources/QRVResourceManager.h"

namespace {

// Marking reaches the three pages after the shown one.
constexpr int32_t kExpectedPageDepth = 2;

} // namespace

QRVPage::QRVPage(uint32_t classWord, int32_t number)
    : QRVFileObject(classWord, number), QRVPageInstance(*this) {
    // Copies are added at the head later on, so the page's own entry stays last, which the
    // destructor relies on.
    m_instances.Append(this);
}

QRVPage::~QRVPage() {
    if (g_pQRVApp)
        if (QRVPageManager* manager = g_pQRVApp->GetPageManager())
            manager->UnloadPage(*this);
    // Copies are deleted from the head until the page itself comes up. With the list copy 2, copy
    // 1, page, two are deleted and the loop stops; deleting the page here would destroy it twice.
    QRVPageInstance* instance = nullptr;
    while (m_instances.GetAt(instance, 0) && instance != this) {
        m_instances.Remove(instance);
        delete instance;
    }
}

bool QRVPage::Load() {
    ++m_referenceCount;
    return true;
}

void QRVPage::Release() {
    // A release without a matching load leaves the count at 0 instead of making it negative.
    if (m_referenceCount > 0)
        --m_referenceCount;
}

void QRVPage::ReadObjects(QRVCompiledFile& file) {
    QRVFileFolderGuard folder(file);
    folder.Open(GetCode(), QRVObjectCode::kKeyLength, false, true, true);
    ReadChildren(file);
    folder.Close();
}

int QRVPage::ShowInView(QRVPageView& view, bool forceNew) {
    // The load comes before the choice of an instance because a new copy clones the objects of the
    // base instance, which must be there by then.
    if (!Load())
        return 0;
    QRVPageInstance* instance = forceNew ? nullptr : FindDetachedInstance();
    if (!instance) {
        instance = new QRVPageInstanceCopy(*this);
        m_instances.AddHead(instance);
    }
    view.ShowPageInstance(*instance);
    instance->AttachToView(view);
    // A view that only renders the page (for printing) neither takes its events nor enters it, so the page
    // on screen keeps them and nothing of the page runs twice.
    if (!view.IsScreenView())
        return 1;
    // Binding has to follow AttachToView: until then the instance answers the zero code for its
    // view.
    BindEvents(*instance);
    view.PlayEntryTransition();
    return 1;
}

int QRVPage::ReleaseFromView(QRVPageView& view) {
    QRVPageInstance* instance = FindInstanceIn(view);
    if (!instance)
        return 0;
    instance->DetachFromView(view);
    if (view.IsScreenView())
        view.PlayExitTransition();
    // The base instance is the page itself and stays listed for the next view. A copy is unlinked
    // before it is deleted, so the list keeps no dangling pointer.
    if (instance->IsCopy()) {
        m_instances.Remove(instance);
        delete instance;
    }
    Release();
    return 1;
}

QRVPageInstance* QRVPage::FindDetachedInstance() {
    KXListIterationGuard walk(m_instances);
    walk.Begin();
    QRVPageInstance* instance = nullptr;
    for (bool more = m_instances.GetFirst(instance, walk.GetCursor()); more;
         more = m_instances.GetNext(instance, walk.GetCursor())) {
        if (!instance->IsAttached())
            return instance;
    }
    // Null makes ShowInView build a copy.
    return nullptr;
}

QRVPageInstance* QRVPage::FindInstanceIn(const QRVPageView& view) {
    KXListIterationGuard walk(m_instances);
    walk.Begin();
    QRVPageInstance* instance = nullptr;
    for (bool more = m_instances.GetFirst(instance, walk.GetCursor()); more;
         more = m_instances.GetNext(instance, walk.GetCursor())) {
        if (instance->GetView() == &view)
            return instance;
    }
    return nullptr;
}

void QRVPage::BindEvents(const QRVPageInstance& instance) {
    // The events are the page's, shared by its instances: the instance shown last is the one they reach.
    const_cast<QRVPageProperties&>(GetPageProperties())
        .m_Events.Bind(instance.GetViewCode(), instance.GetPageCode());
}

void QRVPage::FireAutoStart() {
    const QRVPageProperties& properties = GetPageProperties();
    properties.m_EventMap.Fire(QRVAutoStartTrigger(), properties.m_Events);
}

void QRVPage::PreloadFollowingPages() {
    QRVPublication* publication = GetPublication();
    QRVPage* next = publication ? publication->FindNextPage(GetCode()) : nullptr;
    if (!next)
        return;
    // With pages A, B, C and D in order, showing A marks B at depth 2, C at depth 1 and D at depth
    // 0.
    MarkResourcesExpected(*next, kExpectedPageDepth);
    QRVResourceManager* manager = g_pQRVApp ? g_pQRVApp->GetResourceManager() : nullptr;
    if (!manager)
        return;
    manager->AddExpectedPage(GetCode(), next->GetCode());
    manager->BuildPreloadQueue();
}

// A page that fails to load ends the chain, so the pages behind it stay unmarked too.
void QRVPage::MarkResourcesExpected(QRVPage& page, int32_t depth) {
    if (!page.Load())
        return;
    const QRVObjectCode pageCode = page.GetCode();
    page.ForEachObject([&](QRVObject& object) {
        if (auto* resource = dynamic_cast<QRVResourceObject*>(&object))
            resource->RegisterForPage(pageCode);
    });
    // The recursion runs before the release, so up to three following pages are held by this walk
    // at once.
    if (depth > 0) {
        QRVPublication* publication = page.GetPublication();
        if (QRVPage* next = publication ? publication->FindNextPage(pageCode) : nullptr)
            MarkResourcesExpected(*next, depth - 1);
    }
    page.Release();
}

namespace {

QRVFX* CreatePageEffect(const QRVFXManager::FXParams& reference, QRVBitmapObjectSurface* surface,
                        QRVDrawingSurface* owner) {
    QRVPlayerFXManager* effects = g_pQRVApp ? g_pQRVApp->GetEffectManager() : nullptr;
    return effects ? effects->CreateEffect(reference, surface, nullptr, owner) : nullptr;
}

} // namespace

QRVFX* QRVPage::CreateEntryEffect(QRVBitmapObjectSurface* surface, QRVDrawingSurface* owner) const {
    return CreatePageEffect(GetEntryEffect(), surface, owner);
}

QRVFX* QRVPage::CreateExitEffect(QRVBitmapObjectSurface* surface, QRVDrawingSurface* owner) const {
    return CreatePageEffect(GetExitEffect(), surface, owner);
}

uint32_t QRVPage::GetBackgroundColour() {
    const uint32_t colour = GetPageProperties().m_Colour;
    // The value 0xFFFFFFFF is a marker, not a colour; a page outside any publication then gets 0.
    if (colour != QRVPageProperties::kPublicationColour)
        return colour;
    const QRVPublication* publication = GetPublication();
    return publication ? publication->GetDefaultPageColour() : 0;
}

QRVChapter* QRVPage::GetChapter() const {
    return dynamic_cast<QRVChapter*>(QRVPageInstance::GetParent());
}

// Climbs two parents. A page without a chapter, or a chapter without a publication, gives null,
// which the callers here check.
QRVPublication* QRVPage::GetPublication() const {
    QRVChapter* chapter = GetChapter();
    return chapter ? dynamic_cast<QRVPublication*>(chapter->GetParent()) : nullptr;
}
