// A hot spot with nothing of its own to show: an area of the page that answers the pointer.
#pragma once

#include "objects/QRVHotSpot.h"
#include "objects/QRVPlayerObject.h"

class QRVSimpleHotSpot : public QRVHotSpot {
public:
    static constexpr int16_t kKind = 7;

    // The hot spot's record as it stands.
    class QRVSimpleHotSpotProperties : public QRVHotSpot::QRVHotSpotProperties {
    public:
        QRVSimpleHotSpotProperties() = default;
        QRVSimpleHotSpotProperties(const QRVSimpleHotSpotProperties&) = default;
        QRVObjectProperties* Clone() const override { return new QRVSimpleHotSpotProperties(*this); }
    };

    using QRVHotSpot::QRVHotSpot;
};

// The stored class (1,7).
using QRVPlayerSimpleHotSpot =
    QRVPlayerObject<QRVSimpleHotSpot, QRVSimpleHotSpot::QRVSimpleHotSpotProperties>;
