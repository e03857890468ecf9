// What the view that owns bitmap surfaces answers them: the objects to draw, its window's context and the
// kind of bitmaps to make.
#pragma once

#include <cstdint>

class QRVDrawingSurface;
class QRVGraphicsContext;
class QRVRecursiveObjectContainer;

class QRVSurfaceOwner {
public:
    virtual ~QRVSurfaceOwner() = default;

    // The page instance whose objects the screen buffer draws; null without a page.
    virtual QRVRecursiveObjectContainer* GetShownContainer() = 0;
    // The view's own drawing surface, the parent of its screen buffer.
    virtual QRVDrawingSurface* GetViewSurface() = 0;
    virtual QRVGraphicsContext* GetWindowContext() = 0;
    virtual int32_t GetViewDepth() = 0;
    virtual bool UsesDibSurfaces() = 0;
    virtual bool UsesMaskSurfaces() = 0;
};
