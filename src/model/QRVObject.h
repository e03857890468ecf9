// The base of every page object: an action receiver that reads itself and its child objects and passes
// the page life cycle down its subtree.
#pragma once

#include "events/QRVEventList.h"
#include "events/QRVEventMap.h"
#include "model/QRVObjectProperties.h"
#include "model/QRVRecursiveObjectContainer.h"
#include "qrvfile/QRVActionReceiver.h"

#include <cstdint>

class QRVPageInstance;
class QRVPageView;
class QRVResourceObject;
class QRVTrigger;

class QRVObject : public QRVActionReceiver, public QRVRecursiveObjectContainer {
public:
    // The notices that media objects broadcast when their playback starts and ends.
    static constexpr uint32_t kSyncStarted = 700;
    static constexpr uint32_t kSyncEnded = 701;

    // What makes an object respond to triggers; every concrete kind's properties record derives from it.
    class QRVObjectObjectProperties : public QRVObjectProperties {
    public:
        QRVObjectObjectProperties() = default;
        QRVObjectObjectProperties(const QRVObjectObjectProperties& other);
        QRVObjectObjectProperties& operator=(const QRVObjectObjectProperties&) = delete;

        // The event list, then the event map, from the object folder's next unnamed sub-folders.
        void Read(QRVCompiledFile& file) override;
        QRVObjectProperties* Clone() const override { return new QRVObjectObjectProperties(*this); }
        void CopyFrom(const QRVObjectProperties& other) override;
        // The actions of every event take the page instance's view and page codes.
        void Bind(const QRVObjectCode& viewCode, const QRVObjectCode& pageCode);

        QRVEventList m_Events;
        QRVEventMap m_EventMap;
    };

    QRVObject(uint32_t classWord, int32_t number);
    // Copies the codes (not the view) and appends a clone of every child of the other object, in order.
    QRVObject(const QRVObject& other);
    QRVObject& operator=(const QRVObject&) = delete;
    // Deletes every child.
    ~QRVObject() override;

    // Opens the object's folder by its 8-byte code, reads the properties record and the children.
    void Read(QRVCompiledFile& file) override;
    bool Validate() override { return true; }
    // The synchronization notices 700 and 701 are taken and fire the events of the matching
    // synchronization triggers; every other action is left to the subclass or the caller.
    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override;
    void GetViewCode(QRVObjectCode& code) override { code = m_viewCode; }
    void GetPageCode(QRVObjectCode& code) override { code = m_pageCode; }
    // Takes the view and page codes of the instance's view and page, becomes reachable for actions
    // addressed to it there, binds its events' actions to them and passes the entry on to the children.
    virtual void EnterPageInstance(QRVPageInstance& instance, bool active);
    // The children leave first; the object is then no longer reachable and forgets the view, keeping
    // the codes.
    virtual void LeavePageInstance(bool active);
    // Passes the start on to every child but the animators, which their parent starts when it needs them.
    virtual void Start();
    virtual void Show(int32_t depth);
    virtual void Hide(int32_t depth);
    virtual QRVObject* Clone() const = 0;
    // Whether the object is an animation controller that moves its parent.
    virtual bool IsAnimator() const { return false; }

    // Runs, in map order, the event of every map entry whose trigger matches; answers how many ran.
    int32_t FireEvents(const QRVTrigger& trigger);
    // Media objects call these when their playback starts or ends: every object of every shown page
    // hears it. An object in no view, or in a view that is not on screen, announces nothing.
    void PostSyncStarted() { PostSyncNotice(kSyncStarted); }
    void PostSyncEnded() { PostSyncNotice(kSyncEnded); }

    // Equal category, kind and number; null when no object of the walk has the code.
    QRVObject* FindChild(const QRVObjectCode& code, bool recursive);
    // The direct child that is a resource object with this code; null when there is none.
    QRVResourceObject* FindResourceChild(const QRVObjectCode& code);
    bool IsSameInstance(const QRVObject& other) const;
    // Null while the object is in no shown page instance.
    QRVPageView* GetView() const { return m_view; }

protected:
    // Between the record and the children of a read: a kind prepares for its children here.
    virtual void OnRecordRead() {}
    // The object's events and triggers; null for a kind whose record carries none.
    QRVObjectObjectProperties* GetObjectProperties();

private:
    void PostSyncNotice(uint32_t code);
    // Calls the operation on each direct child object, bottom up.
    template <class Operation> void ForEachDirectChild(Operation operation);

    QRVPageView* m_view = nullptr;
    QRVObjectCode m_viewCode = QRVObjectCode::None();
    QRVObjectCode m_pageCode = QRVObjectCode::None();
};
