// A bitmap picture from the resource manager: the packed DIB of a picture resource, viewed while locked,
// with its mask when keyed.
#pragma once

#include "render/QRVDIBImage.h"

#include <memory>

class QRVDIBResourceImage : public QRVDIBImage {
public:
    QRVDIBResourceImage(uint32_t resource, const QRVImageLoadParams& params);
    // Unlocks down to 0.
    ~QRVDIBResourceImage() override;

    // The first lock locks the resource and views its packed DIB; false for a resource that is not a
    // picture with a 40-byte header.
    bool Lock() override;
    // The last unlock frees the picture and the mask and releases the resource.
    void Unlock() override;
    COLORREF GetKeyColour() override { return m_FileKey; }
    const QRVDIB* GetDIB() override { return m_Picture.get(); }
    const QRVDIB* GetMaskDIB() override { return m_Mask.get(); }

    // The transparent key that the picture's file carries, as the import front end records it (a palette
    // index with bit 24 set, or a colour); it overrides the placement's transparency at the next load.
    void SetFileKey(COLORREF key) { m_RecordedKey = key; }

private:
    bool Load();
    void Free();

    uint32_t m_Resource;
    COLORREF m_RecordedKey = kNoKeyColour;
    COLORREF m_FileKey = kNoKeyColour;
    bool m_ResourceLocked = false;
    std::unique_ptr<QRVDIB> m_Picture, m_Mask;
};
