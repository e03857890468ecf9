// One displayable copy of a page's object tree: the objects a view shows, entered into that view while
// the instance is attached to it.
#pragma once

#include "foundation/QRVRect.h"
#include "model/QRVRecursiveObjectContainer.h"
#include "qrvfile/QRVObjectCode.h"

#include <functional>

class QRVGraphicalObjectContainerManager;
class QRVObject;
class QRVPage;
class QRVPageProperties;
class QRVPageView;

class QRVPageInstance : public QRVRecursiveObjectContainer {
public:
    explicit QRVPageInstance(QRVPage& page);
    // Deletes its objects.
    ~QRVPageInstance() override;

    // Enters every object into the view; the sounds that the page stops on entry stop.
    virtual void AttachToView(QRVPageView& view);
    // Every object leaves; the instance forgets the view.
    virtual void DetachFromView(QRVPageView& view);
    // The layout manager lays the objects out for the rectangle, which becomes the instance's own.
    virtual void SetRect(const QRVRect& rect);
    // What the view lays the page out by: the answers of the layout manager of the instance's objects.
    virtual bool IsHeightFromContent();
    virtual int32_t GetHeightForWidth(int32_t width);
    virtual bool IsHorizontallyStretched();
    virtual bool IsVerticallyStretched();
    // Null for an instance whose page has none.
    virtual QRVGraphicalObjectContainerManager* GetLayoutManager() { return nullptr; }
    // Objects inserted or removed join or leave the layout manager's guide lines.
    void InsertBefore(QRVRecursiveObjectContainer* child, QRVRecursiveObjectContainer* reference) override;
    void InsertAfter(QRVRecursiveObjectContainer* child, QRVRecursiveObjectContainer* reference) override;
    bool RemoveChild(QRVRecursiveObjectContainer* child, bool recursive) override;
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
    // Unlinks and deletes every object; the layout manager keeps only the page's edges.
    void DeleteObjects();
    void ForEachDirectObject(const std::function<void(QRVObject&)>& visit);

private:
    void StopSoundsOnEntry();
    void PostAutoAdvance();

    QRVPageView* m_view = nullptr;
    QRVPage& m_page;
    QRVRect m_rect;
};
