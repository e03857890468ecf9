// A reference to a media file by path, location code and resource kind, as records store it.
#pragma once

#include "qrvfile/QRVFileDataObject.h"
#include "qrvfile/QRVString.h"

#include <cstdint>

class QRVExternalResourceIdentifier : public QRVFileDataObject {
public:
    // Location codes: where the path starts.
    static constexpr int16_t kPathAsWritten = -1;
    static constexpr int16_t kBesidePublication = 1;
    static constexpr int16_t kOnCdRom = 2;
    static constexpr int32_t kKindOther = 1;

    QRVExternalResourceIdentifier() = default;
    QRVExternalResourceIdentifier(int16_t locationCode, const char* path, int32_t kind)
        : m_locationCode(locationCode), m_path(path), m_kind(kind) {}
    QRVExternalResourceIdentifier(const QRVExternalResourceIdentifier& other) = default;
    QRVExternalResourceIdentifier& operator=(const QRVExternalResourceIdentifier& other) = default;

    // Opens the next sub-folder of the owning record, reads the path, the location code and the kind
    // (0 when the record ends before it) and closes the sub-folder.
    void Read(QRVCompiledFile& file) override;
    void Assign(const QRVExternalResourceIdentifier& other) { *this = other; }
    // Paths compare byte for byte: case matters.
    bool IsSameResource(const QRVExternalResourceIdentifier& other) const;

    int16_t GetLocationCode() const { return m_locationCode; }
    const QRVString& GetPath() const { return m_path; }
    int32_t GetKind() const { return m_kind; }

private:
    int16_t m_locationCode = kPathAsWritten;
    QRVString m_path;
    int32_t m_kind = kKindOther;
};
