// The concrete class of a stored kind of page object: it embeds the kind's record, answers it as the
// object's properties, reads the object from its one folder and clones itself with a copy of the record.
#pragma once

#include "model/QRVObject.h"
#include "model/QRVObjectProperties.h"

#include <cstdint>

class QRVCompiledFile;

template <class Model, class Record> class QRVPlayerObject : public Model {
public:
    // The registry's creator: the model with the class code and identifier, then a constructed record.
    QRVPlayerObject(uint32_t classWord, int32_t number) : Model(classWord, number) {}
    // What the model copies, then a copy of the other object's record: an extra instance of a page shows
    // its objects as the first one does.
    QRVPlayerObject(const QRVPlayerObject& other) : Model(other) {
        m_Properties.CopyFrom(other.m_Properties);
    }
    QRVPlayerObject& operator=(const QRVPlayerObject&) = delete;
    ~QRVPlayerObject() override = default;

    QRVObject* Clone() const override { return new QRVPlayerObject(*this); }
    QRVObjectProperties* GetProperties() override { return &m_Properties; }
    Record& GetKindProperties() { return m_Properties; }
    const Record& GetKindProperties() const { return m_Properties; }

private:
    Record m_Properties;
};
