#include "model/QRVObject.h"

#include "model/QRVContainerCursorGuard.h"
#include "model/QRVObjectProperties.h"
#include "model/QRVPageInstance.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFileFolderGuard.h"

QRVObject::QRVObject(uint32_t classWord, int32_t number) : QRVActionReceiver(classWord, number) {
    Lock();
}

QRVObject::QRVObject(const QRVObject& other)
    : QRVActionReceiver(other), m_viewCode(other.m_viewCode), m_pageCode(other.m_pageCode) {
    Lock();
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
    if (QRVObjectProperties* properties = GetProperties())
        properties->Read(file);
    ReadChildren(file);
    folder.Close();
}

bool QRVObject::HandleAction(QRVObjectAction& action, QRVActionContext& context) {
    // The action record with its code arrives with the actions; until then every action is the base's.
    return QRVActionReceiver::HandleAction(action, context);
}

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
    m_viewCode = instance.GetViewCode();
    m_pageCode = instance.GetPageCode();
    m_view = instance.GetView();
    Register();
    ForEachDirectChild([&instance, active](QRVObject& child) { child.EnterPageInstance(instance, active); });
}

void QRVObject::LeavePageInstance(bool active) {
    ForEachDirectChild([active](QRVObject& child) { child.LeavePageInstance(active); });
    Unregister();
    m_view = nullptr;
}

void QRVObject::Start() {
    ForEachDirectChild([](QRVObject& child) { child.Start(); });
}

void QRVObject::Show(int32_t depth) {
    ForEachDirectChild([depth](QRVObject& child) { child.Show(depth + 1); });
}

void QRVObject::Hide(int32_t depth) {
    ForEachDirectChild([depth](QRVObject& child) { child.Hide(depth + 1); });
}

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

bool QRVObject::IsSameInstance(const QRVObject& other) const {
    return GetCode() == other.GetCode() && m_pageCode == other.m_pageCode && m_viewCode == other.m_viewCode;
}
