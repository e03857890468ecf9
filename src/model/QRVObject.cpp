/*
 * Gives the nodes of a page's object tree their common life: reading, copying, entering and
 * leaving a page instance, and passing start, show and hide down to the children. Entering stores
 * the view code, page code and view, which later steps use to bind events, address notices and
 * tell instances apart. Sync notices go out through the application's broadcast, and those that
 * arrive are turned into triggers for the object's own event map. Walks over children hold a
 * cursor guard, so an early return or an exception still ends the walk.
 */
#include "model/QRVObject.h"

#include "events/QRVNoticeActions.h"
#include "events/QRVTrigger.h"
#include "interfaces/QRVApp.h"
#include "model/QRVContainerCursorGuard.h"
#include "model/QRVPageInstance.h"
#include "model/QRVPageView.h"
#include "model/QRVResourceObject.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFileFolderGuard.h"

QRVObject::QRVObjectObjectProperties::QRVObjectObjectProperties(const QRVObjectObjectProperties& other)
    : QRVObjectProperties(other) {
    // The events and their map start out empty and are filled by the same CopyFrom that serves
    // later assignments.
    CopyFrom(other);
}

void QRVObject::QRVObjectObjectProperties::Read(QRVCompiledFile& file) {
    m_Events.Read(file);
    m_EventMap.Read(file);
}

void QRVObject::QRVObjectObjectProperties::CopyFrom(const QRVObjectProperties& other) {
    const auto* object = dynamic_cast<const QRVObjectObjectProperties*>(&other);
    // Copying from itself or from properties of another type changes nothing.
    if (!object || object == this)
        return;
    m_Events.CopyFrom(object->m_Events);
    m_EventMap.CopyFrom(object->m_EventMap);
}

void QRVObject::QRVObjectObjectProperties::Bind(const QRVObjectCode& viewCode,
                                                const QRVObjectCode& pageCode) {
    m_Events.Bind(viewCode, pageCode);
}

QRVObject::QRVObject(uint32_t classWord, int32_t number) : QRVActionReceiver(classWord, number) {
    // This lock is held for the object's whole life and given back in the destructor; the copy
    // constructor takes its own.
    Lock();
}

// Copies the codes and clones the direct children through their virtual Clone, so each keeps its
// own type. The view is not taken over here; EnterPageInstance sets it.
QRVObject::QRVObject(const QRVObject& other)
    : QRVActionReceiver(other), m_viewCode(other.m_viewCode), m_pageCode(other.m_pageCode) {
    Lock();
    // Walking takes a cursor from the source node, which changes it, hence the cast.
    auto& source = const_cast<QRVObject&>(other);
    QRVContainerCursorGuard guard(source);
    guard.Acquire();
    for (QRVRecursiveObjectContainer* node = source.GetFirst(guard.GetCursor(), false); node;
         node = source.GetNext(guard.GetCursor(), false)) {
        if (auto* child = dynamic_cast<QRVObject*>(node))
            InsertAfter(child->Clone(), nullptr);
    }
}

QRVObject::~QRVObject() {
    DeleteChildren();
    Unlock();
}

void QRVObject::Read(QRVCompiledFile& file) {
    QRVFileFolderGuard folder(file);
    folder.Open(GetCode(), QRVObjectCode::kKeyLength, false, true, true);
    // The object's own record comes before its children, and OnRecordRead runs between the two, so
    // it sees filled properties but no children read by this call. An object without properties
    // skips its record.
    if (QRVObjectProperties* properties = GetProperties())
        properties->Read(file);
    OnRecordRead();
    ReadChildren(file);
    folder.Close();
}

// False means the action is not a sync notice and is still unhandled. For the two sync codes the
// answer is true even when no event fires.
bool QRVObject::HandleAction(QRVObjectAction& action, QRVActionContext&) {
    const uint32_t code = action.GetActionCode();
    if (code != kSyncStarted && code != kSyncEnded)
        return false;
    // Only a notice built as one names the medium; any other action with these codes is swallowed.
    if (const auto* notice = dynamic_cast<const QRVSynchronizationObjectAction*>(&action))
        FireEvents(QRVSynchronizationTrigger(code, notice->m_source));
    return true;
}

// Objects whose properties carry no events answer 0.
int32_t QRVObject::FireEvents(const QRVTrigger& trigger) {
    const QRVObjectObjectProperties* properties = GetObjectProperties();
    return properties ? properties->m_EventMap.Fire(trigger, properties->m_Events) : 0;
}

void QRVObject::PostSyncNotice(uint32_t code) {
    // Only an object entered in a screen view announces its sync; in other views, or before
    // entering, the call does nothing.
    if (!m_view || !m_view->IsScreenView() || !g_pQRVApp)
        return;
    QRVSynchronizationObjectAction notice(code, GetCode());
    // The object code alone does not say which instance is meant, so the view and page codes go
    // along.
    notice.SetViewCode(m_viewCode);
    notice.SetPageCode(m_pageCode);
    g_pQRVApp->BroadcastAction(notice);
}

QRVObject::QRVObjectObjectProperties* QRVObject::GetObjectProperties() {
    return dynamic_cast<QRVObjectObjectProperties*>(GetProperties());
}

// The cursor stays taken while `operation` runs, so a walk started from inside it on the same node
// needs another of the node's few cursors.
template <class Operation> void QRVObject::ForEachDirectChild(Operation operation) {
    QRVContainerCursorGuard guard(*this);
    guard.Acquire();
    for (QRVRecursiveObjectContainer* node = GetFirst(guard.GetCursor(), false); node;
         node = GetNext(guard.GetCursor(), false)) {
        if (auto* child = dynamic_cast<QRVObject*>(node))
            operation(*child);
    }
}

void QRVObject::EnterPageInstance(QRVPageInstance& instance, bool active) {
    // The codes and view are set before registering and binding, since Bind takes them, and the
    // children enter only after their parent is complete.
    m_viewCode = instance.GetViewCode();
    m_pageCode = instance.GetPageCode();
    m_view = instance.GetView();
    Register();
    if (QRVObjectObjectProperties* properties = GetObjectProperties())
        properties->Bind(m_viewCode, m_pageCode);
    ForEachDirectChild([&instance, active](QRVObject& child) { child.EnterPageInstance(instance, active); });
}

// Undoes entering in reverse: the children leave while this object is still registered and still
// has its view. The view and page codes keep their last values.
void QRVObject::LeavePageInstance(bool active) {
    ForEachDirectChild([active](QRVObject& child) { child.LeavePageInstance(active); });
    Unregister();
    m_view = nullptr;
}

void QRVObject::Start() {
    ForEachDirectChild([](QRVObject& child) {
        // Animator children are left out, and so is whatever their own Start would have passed on.
        if (!child.IsAnimator())
            child.Start();
    });
}

void QRVObject::Show(int32_t depth) {
    // Depth counts levels below the first object shown: called with 0, its direct children get 1.
    ForEachDirectChild([depth](QRVObject& child) { child.Show(depth + 1); });
}

void QRVObject::Hide(int32_t depth) {
    ForEachDirectChild([depth](QRVObject& child) { child.Hide(depth + 1); });
}

// With `recursive` the walk goes below the direct children too. The first match in walk order is
// returned, or null.
QRVObject* QRVObject::FindChild(const QRVObjectCode& code, bool recursive) {
    QRVContainerCursorGuard guard(*this);
    guard.Acquire();
    for (QRVRecursiveObjectContainer* node = GetFirst(guard.GetCursor(), recursive); node;
         node = GetNext(guard.GetCursor(), recursive)) {
        auto* object = dynamic_cast<QRVObject*>(node);
        if (object && object->GetCode() == code)
            return object;
    }
    return nullptr;
}

QRVResourceObject* QRVObject::FindResourceChild(const QRVObjectCode& code) {
    QRVContainerCursorGuard guard(*this);
    guard.Acquire();
    for (QRVRecursiveObjectContainer* node = GetFirst(guard.GetCursor(), false); node;
         node = GetNext(guard.GetCursor(), false)) {
        auto* resource = dynamic_cast<QRVResourceObject*>(node);
        // A child with the right code that is not a resource object is passed over.
        if (resource && resource->GetCode() == code)
            return resource;
    }
    return nullptr;
}

bool QRVObject::IsSameInstance(const QRVObject& other) const {
    // Clones share the object code, so the page and view codes must match as well.
    return GetCode() == other.GetCode() && m_pageCode == other.m_pageCode && m_viewCode == other.m_viewCode;
}
