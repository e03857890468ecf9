/*
 * Chooses the image class from the kind the resource manager reports and hands the finished
 * picture to the caller. Without an application or a manager the answer is null.
 */
#include "objects/QRVImageForResource.h"

#include "interfaces/QRVApp.h"
#include "render/QRVDIBResourceImage.h"
#include "render/QRVInternalImage.h"
#include "render/QRVMetaFileImage.h"
#include "resources/QRVResourceManager.h"

#include <memory>

QRVGfxImage* createImageForResource(uint32_t resource, const QRVImageLoadParams& placement, int32_t left,
                                    int32_t top, int32_t right, int32_t bottom) {
    QRVResourceManager* manager = g_pQRVApp ? g_pQRVApp->GetResourceManager() : nullptr;
    if (!manager)
        return nullptr;
    std::unique_ptr<QRVGfxImage> image;
    switch (manager->GetResourceKind(resource)) {
    case resourcekind::kPicture:
        image = std::make_unique<QRVDIBResourceImage>(resource, placement);
        break;
    case resourcekind::kInternalPicture:
        image = std::make_unique<QRVInternalImage>(resource, placement);
        break;
    // Only metafiles use the four bounds; the other classes get just the resource and the
    // placement.
    case resourcekind::kMetafile:
    case resourcekind::kEnhancedMetafile:
        // A metafile holds its own lock from the start.
        return new QRVMetaFileImage(resource, placement,
                                    manager->GetResourceKind(resource) == resourcekind::kEnhancedMetafile,
                                    QRVRect(left, top, right, bottom));
    default:
        return nullptr;
    }
    // On a failed lock the unique_ptr deletes the image as the function returns; after success
    // release gives it to the caller.
    if (!image->Lock())
        return nullptr;
    return image.release();
}
