// The root of the stored objects that live in the model: the publication, views, pages, page objects.
#pragma once

#include "qrvfile/QRVCodedObject.h"

class QRVCompiledFile;

class QRVFileObject : public QRVCodedObject {
public:
    QRVFileObject(uint32_t classWord, int32_t number) : QRVCodedObject(classWord, number) {}
    explicit QRVFileObject(const QRVObjectCode& code) : QRVCodedObject(code) {}

    ~QRVFileObject() override = default;
    virtual void Read(QRVCompiledFile&) {}
    virtual bool Validate() { return true; }
};
