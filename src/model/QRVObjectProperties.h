// The base of every property record: the stored settings of a publication, chapter, page or object.
#pragma once

class QRVCompiledFile;

class QRVObjectProperties {
public:
    QRVObjectProperties() = default;
    QRVObjectProperties(const QRVObjectProperties&) = default;
    QRVObjectProperties& operator=(const QRVObjectProperties&) = default;
    virtual ~QRVObjectProperties() = default;

    virtual void Read(QRVCompiledFile&) {}
    virtual bool Validate() { return true; }
    virtual QRVObjectProperties* Clone() const = 0;
    // Takes every field of a record of the same class; a record of another class changes nothing.
    virtual void CopyFrom(const QRVObjectProperties& other) = 0;
};
