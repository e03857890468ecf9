// The root of stored data records: actions, triggers, events, conditions, property records, identifiers.
#pragma once

#include "qrvfile/QRVCodedObject.h"

class QRVCompiledFile;

class QRVFileDataObject : public QRVCodedObject {
public:
    QRVFileDataObject() : QRVCodedObject(QRVObjectCode::None()) {}
    QRVFileDataObject(uint32_t classWord, int32_t number) : QRVCodedObject(classWord, number) {}
    // Takes the other object's code.
    explicit QRVFileDataObject(const QRVCodedObject& other) : QRVCodedObject(other.GetCode()) {}
    QRVFileDataObject(const QRVFileDataObject& other) : QRVCodedObject(other.GetCode()) {}
    QRVFileDataObject& operator=(const QRVFileDataObject&) = default;

    ~QRVFileDataObject() override = default;
    virtual void Read(QRVCompiledFile&) {}
    virtual bool Validate() { return true; }
};
