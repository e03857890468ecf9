// A resource object that names a media item stored inside the compiled publication file.
#pragma once

#include "model/QRVObjectProperties.h"
#include "model/QRVResourceObject.h"
#include "objects/QRVPlayerObject.h"
#include "resources/QRVInternalResourceIdentifier.h"

#include <cstdint>

class QRVInternalResourceObject : public QRVResourceObject {
public:
    class QRVInternalResourceObjectProperties : public QRVObjectProperties {
    public:
        // The identifier's record alone; the word becomes 0.
        void Read(QRVCompiledFile& file) override;
        QRVObjectProperties* Clone() const override;
        void CopyFrom(const QRVObjectProperties& other) override;

        QRVInternalResourceIdentifier m_Identifier;
        int16_t m_Read = 0;
        uint32_t m_Word = 0;
    };

    using QRVResourceObject::QRVResourceObject;

    bool Open(uint32_t blockSize) override;
    int32_t GetResourceKind() const override;
    bool RegisterForPage(const QRVObjectCode& pageCode) override;
    bool IsOwnClass() const override;
    // The record that the player class embeds.
    const QRVInternalResourceObjectProperties& KindProperties() const {
        return *static_cast<const QRVInternalResourceObjectProperties*>(
            const_cast<QRVInternalResourceObject*>(this)->GetProperties());
    }

private:
    uint32_t OpenResource(uint32_t blockSize);
};

// The stored class, on the player-class pattern.
using QRVPlayerInternalResourceObject =
    QRVPlayerObject<QRVInternalResourceObject,
                    QRVInternalResourceObject::QRVInternalResourceObjectProperties>;
