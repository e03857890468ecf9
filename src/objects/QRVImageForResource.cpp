#include "objects/QRVImageForResource.h"

#include "render/QRVGfxImage.h"

QRVGfxImage* createImageForResource(uint32_t, const QRVImageLoadParams&, int32_t, int32_t, int32_t, int32_t) {
    // The image classes of the resource kinds come with the picture importers; until then a key image
    // gives no picture and its object draws its children only.
    return nullptr;
}
