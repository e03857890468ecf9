// A further instance of a page for a second view that shows the page at the same time: clones of the
// base instance's objects and its own copy of the page's settings.
#pragma once

#include "model/QRVPageInstance.h"
#include "model/QRVPageProperties.h"

class QRVPageInstanceCopy : public QRVPageInstance {
public:
    // Clones every object of the page's base instance, in order.
    explicit QRVPageInstanceCopy(QRVPage& page);

    bool IsCopy() const override { return true; }
    const QRVPageProperties& GetShownProperties() const override { return m_properties; }
    QRVPageProperties& GetOwnProperties() { return m_properties; }

private:
    QRVPageProperties m_properties;
};
