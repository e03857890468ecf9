// A resource object that names a media file outside the publication by path and location.
#pragma once

#include "model/QRVObjectProperties.h"
#include "model/QRVResourceObject.h"
#include "objects/QRVPlayerObject.h"
#include "resources/QRVExternalResourceIdentifier.h"

#include <cstdint>

class QRVExternalResourceObject : public QRVResourceObject {
public:
    class QRVExternalResourceObjectProperties : public QRVObjectProperties {
    public:
        // The identifier's record, then the word (0 when the record ends before it).
        void Read(QRVCompiledFile& file) override;
        QRVObjectProperties* Clone() const override;
        void CopyFrom(const QRVObjectProperties& other) override;

        QRVExternalResourceIdentifier m_Identifier;
        // Handed to the resource manager as its key 1.
        uint32_t m_Word = 0;
        int16_t m_Read = 0;
    };

    using QRVResourceObject::QRVResourceObject;

    // Nothing is opened for an empty path.
    bool Open(uint32_t blockSize) override;
    int32_t GetResourceKind() const override;
    bool RegisterForPage(const QRVObjectCode& pageCode) override;
    bool IsOwnClass() const override;
    bool ResolvePath(KXString& path) override;
    // The record that the player class embeds.
    const QRVExternalResourceObjectProperties& KindProperties() const {
        return *static_cast<const QRVExternalResourceObjectProperties*>(
            const_cast<QRVExternalResourceObject*>(this)->GetProperties());
    }

private:
    // The resource's number, or 0 for an empty path or a file that cannot be had.
    uint32_t OpenResource(uint32_t blockSize);
};

// The stored class, on the player-class pattern.
using QRVPlayerExternalResourceObject =
    QRVPlayerObject<QRVExternalResourceObject,
                    QRVExternalResourceObject::QRVExternalResourceObjectProperties>;
