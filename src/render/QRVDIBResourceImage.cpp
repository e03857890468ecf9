/*
 * Counts locks so that the resource stays locked for as long as its memory is viewed. The first
 * Lock runs Load, which locks the resource, views its block as a bitmap, settles the transparent
 * key and builds the mask. Free undoes this after the last Unlock, after a failed load and before
 * a new one. Without a lock held GetDIB gives null, so drawing and hit tests need one.
 */
#include "render/QRVDIBResourceImage.h"

#include "interfaces/QRVApp.h"
#include "render/QRVDIB.h"
#include "render/QRVPalette.h"
#include "resources/QRVResourceManager.h"

namespace {

QRVResourceManager* Manager() {
    return g_pQRVApp ? g_pQRVApp->GetResourceManager() : nullptr;
}

} // namespace

QRVDIBResourceImage::QRVDIBResourceImage(uint32_t resource, const QRVImageLoadParams& params)
    : QRVDIBImage(params), m_Resource(resource) {}

QRVDIBResourceImage::~QRVDIBResourceImage() {
    while (m_LockCount > 0)
        Unlock();
}

bool QRVDIBResourceImage::Lock() {
    if (m_LockCount > 0) {
        ++m_LockCount;
        return true;
    }
    if (!Load()) {
        Free();
        return false;
    }
    m_LockCount = 1;
    return true;
}

// A call without a lock held is ignored, so the count cannot go below 0.
void QRVDIBResourceImage::Unlock() {
    if (m_LockCount <= 0)
        return;
    if (--m_LockCount == 0)
        Free();
}

void QRVDIBResourceImage::Free() {
    // The picture is a view into the resource's memory, so it goes before the resource is
    // unlocked.
    m_Picture.reset();
    m_Mask.reset();
    if (m_ResourceLocked)
        if (QRVResourceManager* manager = Manager())
            manager->UnlockResource(m_Resource);
    m_ResourceLocked = false;
}

bool QRVDIBResourceImage::Load() {
    Free();
    m_FileKey = kNoKeyColour;
    QRVResourceManager* manager = Manager();
    QRVResource* resource = manager ? manager->FindResource(m_Resource) : nullptr;
    if (!resource || manager->GetResourceKind(m_Resource) != resourcekind::kPicture ||
        !manager->LockResource(m_Resource))
        return false;
    // Set as soon as the lock succeeds: the failures below just return false, and Lock then calls
    // Free, which relies on this flag to release the resource.
    m_ResourceLocked = true;
    const uint32_t size = manager->GetResourceSize(m_Resource);
    const uint32_t handle =
        manager->GetBlockHandle(m_Resource, resource->GetKey0(), resource->GetKey1(), 0, size, false);
    void* memory = nullptr;
    uint32_t blockSize = 0, offset = 0;
    // The bitmap header has to stand at the very start of the block, and its size field is read
    // only once the block is known to be long enough.
    if (!handle || !manager->GetBlockInfo(handle, memory, blockSize, offset) || !memory || offset != 0 ||
        blockSize < sizeof(BITMAPINFOHEADER) || static_cast<const BITMAPINFOHEADER*>(memory)->biSize != 40)
        return false;
    m_Picture = std::make_unique<QRVDIB>(memory, blockSize);
    if (m_Picture->IsEmpty())
        return false;
    // The placement's right and bottom give way to the bitmap's real size, while its left and top
    // stay.
    m_Params.m_Source.right = m_Picture->GetWidth();
    m_Params.m_Source.bottom = m_Picture->GetHeight();
    m_FileKey = m_RecordedKey;
    if (m_FileKey != kNoKeyColour) {
        // The recorded key is written into the placement itself, so KeyOf and IsKeyed follow it
        // from here on, and it remains there after the picture is freed.
        if (m_FileKey & QRVPalette::kPaletteIndexBit) {
            m_Params.m_Transparency = kImagePaletteIndex;
            m_Params.m_PaletteIndex = int32_t(m_FileKey & 0xFF);
        } else {
            m_Params.m_Transparency = kImageKeyColour;
            m_Params.m_KeyColour = m_FileKey;
        }
    }
    if (IsKeyed()) {
        m_Mask = std::make_unique<QRVDIB>();
        m_Mask->CreateMask(m_Picture->GetHeader());
        // A mask that cannot be built does not fail the load; the picture is then drawn opaque and
        // hit over its whole source rectangle.
        if (m_Mask->IsEmpty() || !m_Mask->BuildMask(*m_Picture, KeyOf(m_Params)))
            m_Mask.reset();
    }
    return true;
}
