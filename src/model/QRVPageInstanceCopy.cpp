/*
 * Builds a second displayable instance by copying the page's settings, cloning the base instance's
 * direct objects and then making a layout manager.
 */
#include "model/QRVPageInstanceCopy.h"

#include "model/QRVContainerCursorGuard.h"
#include "model/QRVObject.h"
#include "model/QRVPage.h"

QRVPageInstanceCopy::QRVPageInstanceCopy(QRVPage& page)
    : QRVPageInstance(page), m_properties(page.GetPageProperties()) {
    QRVPageInstance& base = page;
    QRVContainerCursorGuard guard(base);
    guard.Acquire();
    for (QRVRecursiveObjectContainer* node = base.GetFirst(guard.GetCursor(), false); node;
         node = base.GetNext(guard.GetCursor(), false)) {
        // A null reference appends, which keeps the order. No layout manager exists yet, so these
        // insertions notify none.
        if (auto* object = dynamic_cast<QRVObject*>(node))
            InsertAfter(object->Clone(), nullptr);
    }
    if (QRVGraphicalObjectContainerManager* pageLayout = base.GetLayoutManager())
        m_layout = std::make_unique<QRVGraphicalObjectContainerManager>(*pageLayout, *this);
    else
        m_layout = std::make_unique<QRVGraphicalObjectContainerManager>(*this);
    // The rectangle comes from this copy's own settings.
    m_layout->SetDesignRect(GetPageRect());
}
