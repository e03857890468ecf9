/*
 * Turns a resource's bytes into a GDI metafile, enhanced or Windows, and plays it into a
 * rectangle. All loading happens in the constructor, which reports no failure: the object then
 * simply has no metafile, Draw returns false, and GetSize still answers, with the default
 * rectangle's size unless the data gave a usable one.
 */
#include "render/QRVMetaFileImage.h"

#include "interfaces/QRVApp.h"
#include "render/QRVClipSaver.h"
#include "render/QRVGraphicsContext.h"
#include "render/QRVImportContext.h"
#include "resources/QRVResourceManager.h"

#include <cstring>

QRVMetaFileImage::QRVMetaFileImage(uint32_t resource, const QRVImageLoadParams& params, bool enhanced,
                                   const QRVRect& defaultRect)
    : QRVGfxImage(params), m_Enhanced(enhanced), m_Width(defaultRect.GetWidth()),
      m_Height(defaultRect.GetHeight()) {
    m_LockCount = 1;
    QRVResourceManager* manager = g_pQRVApp ? g_pQRVApp->GetResourceManager() : nullptr;
    QRVResource* item = manager ? manager->FindResource(resource) : nullptr;
    if (!item || !manager->LockResource(resource))
        return;
    const uint32_t size = manager->GetResourceSize(resource);
    const uint32_t handle =
        manager->GetBlockHandle(resource, item->GetKey0(), item->GetKey1(), 0, size, false);
    void* memory = nullptr;
    uint32_t blockSize = 0, offset = 0;
    // MakeFrom parses from the item's first byte, so the block must start at offset 0, and the
    // smaller size keeps it inside the block. It runs before the unlock because it reads the
    // manager's memory; GDI keeps its own copy of the bits.
    if (handle && manager->GetBlockInfo(handle, memory, blockSize, offset) && memory && offset == 0)
        MakeFrom(static_cast<const uint8_t*>(memory), std::min(size, blockSize));
    manager->UnlockResource(resource);
}

QRVMetaFileImage::~QRVMetaFileImage() {
    m_LockCount = 0;
    // The two kinds of handle need different delete calls; MakeFrom fills one or the other
    // according to m_Enhanced.
    if (m_File)
        DeleteMetaFile(m_File);
    if (m_EnhancedFile)
        DeleteEnhMetaFile(m_EnhancedFile);
}

void QRVMetaFileImage::MakeFrom(const uint8_t* data, uint32_t size) {
    // A size of 0 or less would leave keep aspect nothing to divide by: the default rectangle's stays.
    const auto takeSize = [this](int32_t width, int32_t height) {
        if (width > 0 && height > 0) {
            m_Width = width;
            m_Height = height;
        }
    };
    if (m_Enhanced) {
        if (size <= 100)
            return;
        m_EnhancedFile = SetEnhMetaFileBits(size, data);
        ENHMETAHEADER header;
        if (m_EnhancedFile && GetEnhMetaFileHeader(m_EnhancedFile, sizeof header, &header))
            takeSize(header.rclBounds.right - header.rclBounds.left,
                     header.rclBounds.bottom - header.rclBounds.top);
        return;
    }
    if (size <= 40)
        return;
    if (LittleEndianValue<uint32_t>(data) == kPlaceableKey) {
        // The placeable header's bounding box, in pixels without its inch scaling.
        const int16_t left = int16_t(LittleEndianValue<uint16_t>(data + 6)),
                      top = int16_t(LittleEndianValue<uint16_t>(data + 8));
        const int16_t right = int16_t(LittleEndianValue<uint16_t>(data + 10)),
                      bottom = int16_t(LittleEndianValue<uint16_t>(data + 12));
        // The corners are signed 16-bit values, widened before subtracting: left -100 and right
        // 300 give 400, and even the largest span, 65535, fits.
        takeSize(int32_t(right) - left, int32_t(bottom) - top);
        data += kPlaceableHeaderSize;
        size -= kPlaceableHeaderSize;
    }
    // The size may just have shrunk by the placeable header, so the room for the metafile's own
    // header is checked here.
    if (size < sizeof(METAHEADER))
        return;
    // Counted in 16-bit words: 600 means 1200 bytes must be present. The doubling is done in 64
    // bits because in 32 bits 0x80000001 would wrap to 2 and let truncated data pass.
    const uint64_t words = LittleEndianValue<uint32_t>(data + 6); // mtSize
    if (uint64_t(size) >= words * 2)
        m_File = SetMetaFileBitsEx(size, data);
}

bool QRVMetaFileImage::Draw(QRVGraphicsContext& context, const QRVRect& dest, const QRVRect& clip) {
    if (!HasMetaFile())
        return false;
    QRVClipSaver saver(context);
    context.SetClipRect(clip);
    QRVRect target = dest;
    if (m_Params.m_KeepAspect && m_Width > 0 && m_Height > 0)
        target.FitAspectRatio(QRVRect(0, 0, m_Width, m_Height), true);
    if (m_Enhanced)
        context.PlayEnhMetaFile(m_EnhancedFile, &target);
    else
        context.PlayMetaFile(m_File, &target);
    return true;
}

void QRVMetaFileImage::GetSize(int32_t& width, int32_t& height, int32_t& bitCount) {
    width = m_Width;
    height = m_Height;
    // A metafile holds drawing records, not pixels of one depth.
    bitCount = -1;
}
