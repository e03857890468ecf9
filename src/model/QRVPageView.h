// What a page instance needs of the view that shows it; the run view implements it, the page calls it.
#pragma once

#include "qrvfile/QRVObjectCode.h"

class QRVPageInstance;

class QRVPageView {
public:
    virtual ~QRVPageView() = default;

    // The view's own code, (0,3,n).
    virtual QRVObjectCode GetViewCode() const = 0;
    // The instance the view shows; null before its first page.
    virtual QRVPageInstance* GetPageInstance() const = 0;
    // The instance becomes the one the view shows; it is attached right after.
    virtual void ShowPageInstance(QRVPageInstance& instance) = 0;
    virtual void PlayEntryTransition() = 0;
    // The instance is already detached when the view plays its way out of it.
    virtual void PlayExitTransition() = 0;
    // The view's whole drawing surface must be drawn again.
    virtual void InvalidateAll() = 0;
    // The printer's view is not on screen: the media of a page being printed announce nothing.
    virtual bool IsScreenView() const { return true; }
};
