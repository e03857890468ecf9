/*
 * Keeps frame 0 of a picture decoded while locks are held, counting them so that nested locks
 * share one decoder session.
 */
#include "render/QRVInternalImage.h"

#include <cstdlib>

QRVInternalImage::QRVInternalImage(uint32_t resource, const QRVImageLoadParams& params)
    : QRVDIBImage(params), m_Decoder(resource, KeyOf(params)) {}

QRVInternalImage::~QRVInternalImage() {
    while (m_LockCount > 0)
        Unlock();
}

bool QRVInternalImage::Lock() {
    if (m_LockCount > 0) {
        ++m_LockCount;
        return true;
    }
    if (!m_Decoder.Open(true) || !m_Decoder.ReadFrame(0)) {
        // The lock count is still 0 here, so a later Lock tries again.
        m_Decoder.Close();
        return false;
    }
    const BITMAPINFOHEADER* header = m_Decoder.GetBitmapInfo();
    m_Params.m_Source.right = header->biWidth;
    // Rows stored top-down have a negative height.
    m_Params.m_Source.bottom = std::abs(header->biHeight);
    m_LockCount = 1;
    return true;
}

void QRVInternalImage::Unlock() {
    if (m_LockCount <= 0)
        return;
    if (--m_LockCount == 0)
        m_Decoder.Close();
}
