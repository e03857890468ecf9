// A transition effect as the views and the screen buffer run it: started and ticked, or run to its end.
#pragma once

#include "foundation/QRVRect.h"

#include <cstdint>

class QRVFX {
public:
    virtual ~QRVFX() = default;

    // wholeView: the effect would run over the whole view rather than one object.
    virtual bool CanRunModal(bool wholeView) = 0;
    virtual void RunModal(const QRVRect& rect, int32_t first, int32_t second) = 0;
    virtual void Start(int32_t flags) = 0;
    virtual bool IsDone() = 0;
    // While it runs the effect paints the window in place of the screen buffer.
    virtual void Paint(const QRVRect& source, const QRVRect& dest) = 0;
};
