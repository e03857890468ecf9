// A further instance of a page for a second view that shows the page at the same time: clones of the
// base instance's objects and its own copy of the page's settings.
#pragma once

#include "model/QRVPageInstance.h"
#include "model/QRVPageProperties.h"
#include "objects/QRVGraphicalObjectContainerManager.h"

#include <memory>

class QRVPageInstanceCopy : public QRVPageInstance {
public:
    // Clones every object of the page's base instance, in order, and lays them out with a copy of the
    // base instance's layout manager.
    explicit QRVPageInstanceCopy(QRVPage& page);

    bool IsCopy() const override { return true; }
    const QRVPageProperties& GetShownProperties() const override { return m_properties; }
    QRVPageProperties& GetOwnProperties() { return m_properties; }
    QRVGraphicalObjectContainerManager* GetLayoutManager() override { return m_layout.get(); }

private:
    QRVPageProperties m_properties;
    // Made once the clones are in: the objects join its guide lines all at once.
    std::unique_ptr<QRVGraphicalObjectContainerManager> m_layout;
};
