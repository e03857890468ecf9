// One displayable copy of a page's object tree: the objects a view shows, entered into that view while
// the instance is attached to it.
#pragma once

#include "foundation/QRVRect.h"
#include "model/QRVRecursiveObjectContainer.h"
#include "qrvfile/QRVObjectCode.h"

#include <functional>

class QRVObject;
class QRVPage;
class QRVPageProperties;
class QRVPageView;

// The layout of the instance's objects (height from content, stretching) comes with the layout manager;
// until then the instance only keeps its rectangle.
class QRVPageInstance : public QRVRecursiveObjectContainer {
public:
    explicit QRVPageInstance(QRVPage& page);
    // Deletes its objects.
    ~QRVPageInstance() override;

    // Enters every object into the view; the sounds that the page stops on entry stop.
    virtual void AttachToView(QRVPageView& view);
    // Every object leaves; the instance forgets the view.
    virtual void DetachFromView(QRVPageView& view);
    virtual void SetRect(const QRVRect& rect) { m_rect = rect; }
    // Once per shown page, after its entry transition: the objects start, the auto-start events fire
    // and the timed auto-advance is posted.
    virtual void OnPageEntered();
    virtual bool IsCopy() const { return false; }

    QRVPage& GetPage() const { return m_page; }
    QRVObjectCode GetPageCode() const;
    // The zero code while the instance is detached.
    QRVObjectCode GetViewCode() const;
    QRVPageView* GetView() const { return m_view; }
    bool IsAttached() const { return m_view != nullptr; }
    // The design rectangle of the page's record.
    const QRVRect& GetPageRect() const;
    const QRVRect& GetRect() const { return m_rect; }

    // The page's settings as this instance shows them.
    virtual const QRVPageProperties& GetShownProperties() const;

protected:
    // Unlinks and deletes every object.
    void DeleteObjects() { DeleteChildren(); }
    void ForEachDirectObject(const std::function<void(QRVObject&)>& visit);

private:
    void StopSoundsOnEntry();
    void PostAutoAdvance();

    QRVPageView* m_view = nullptr;
    QRVPage& m_page;
    QRVRect m_rect;
};
