/*
 * Fills the effect table with nine names, each tied to a factory that builds one effect class.
 */
#include "fx/QRVPlayerFXManager.h"

#include "fx/QRVBlindFX.h"
#include "fx/QRVBlockFX.h"
#include "fx/QRVFadeFX.h"
#include "fx/QRVPixelFX.h"
#include "fx/QRVScrollFX.h"
#include "fx/QRVShapeFX.h"

#include <new>

namespace {

template <class Effect>
QRVFX* CreateFX(const QRVFXManager::FXParams& reference, QRVBitmapObjectSurface* target,
                QRVObjectSurface* under, QRVDrawingSurface* owner) {
    // A failed allocation gives a null pointer instead of throwing std::bad_alloc.
    return new (std::nothrow) Effect(reference, target, under, owner);
}

} // namespace

QRVPlayerFXManager::QRVPlayerFXManager() {
    // The first string is the name that references are matched against, the second the display
    // name; they differ only for Scroll.
    RegisterEffect("Fade", "Fade", CreateFX<QRVFadeFX>);
    RegisterEffect("Pixel", "Pixel", CreateFX<QRVPixelFX>);
    RegisterEffect("Blind", "Blind", CreateFX<QRVBlindFX>);
    RegisterEffect("Jigsaw", "Jigsaw", CreateFX<QRVJigsawFX>);
    RegisterEffect("Scroll", "Scroll/Wipe", CreateFX<QRVScrollFX>);
    RegisterEffect("Block", "Block", CreateFX<QRVBlockFX>);
    RegisterEffect("Slide", "Slide", CreateFX<QRVSlideFX>);
    RegisterEffect("Zoom", "Zoom", CreateFX<QRVZoomFX>);
    RegisterEffect("Shape", "Shape", CreateFX<QRVShapeFX>);
}
