// The picture of a resource as its resource kind asks: a bitmap, a metafile or an internal image.
#pragma once

#include <cstdint>

class QRVGfxImage;
class QRVImageLoadParams;

// Null for a kind without an image class or a bitmap that cannot be locked; bitmaps and internal images
// come locked, metafiles unlocked. The caller owns the picture.
QRVGfxImage* createImageForResource(uint32_t resource, const QRVImageLoadParams& placement, int32_t left,
                                    int32_t top, int32_t right, int32_t bottom);
