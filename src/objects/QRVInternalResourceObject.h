// A resource object that names a media item stored inside the compiled publication file.
#pragma once

#include "model/QRVObjectProperties.h"
#include "model/QRVResourceObject.h"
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
    virtual QRVInternalResourceObjectProperties& GetKindProperties() = 0;
    const QRVInternalResourceObjectProperties& KindProperties() const {
        return const_cast<QRVInternalResourceObject*>(this)->GetKindProperties();
    }

private:
    uint32_t OpenResource(uint32_t blockSize);
};

class QRVPlayerInternalResourceObject : public QRVInternalResourceObject {
public:
    using QRVInternalResourceObject::QRVInternalResourceObject;
    // Copies the record.
    QRVPlayerInternalResourceObject(const QRVPlayerInternalResourceObject& other);

    QRVObject* Clone() const override { return new QRVPlayerInternalResourceObject(*this); }
    QRVInternalResourceObjectProperties& GetKindProperties() override { return m_Properties; }
    QRVObjectProperties* GetProperties() override { return &m_Properties; }

private:
    QRVInternalResourceObjectProperties m_Properties;
};
