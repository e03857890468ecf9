// The hot spot that shows the picture its record names, then its children.
#pragma once

#include "objects/QRVHotSpot.h"
#include "objects/QRVPlayerObject.h"

class QRVImage : public QRVHotSpot {
public:
    static constexpr int16_t kKind = 3;
    // A second stored code of the same kind.
    static constexpr int16_t kOtherKind = 6;

    class QRVImageProperties : public QRVHotSpot::QRVHotSpotProperties {
    public:
        QRVImageProperties() = default;
        QRVImageProperties(const QRVImageProperties&) = default;
        QRVObjectProperties* Clone() const override { return new QRVImageProperties(*this); }
    };

    using QRVHotSpot::QRVHotSpot;

    // A picture drawn clipped keeps its size whatever the size modes say.
    bool IsStretched() { return GetGraphicalProperties().m_Placement.m_DrawMode != kImageClipped; }
    bool IsHorizontallyStretched() override { return IsStretched(); }
    bool IsVerticallyStretched() override { return IsStretched(); }
};

// The stored classes (1,3) and (1,6).
using QRVPlayerImage = QRVPlayerObject<QRVImage, QRVImage::QRVImageProperties>;
