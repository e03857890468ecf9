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
        if (auto* object = dynamic_cast<QRVObject*>(node))
            InsertAfter(object->Clone(), nullptr);
    }
}
