// A reference to a media item stored inside the compiled file: the number of its top-level folder and
// its resource kind.
#pragma once

#include <cstdint>

class QRVCompiledFile;

class QRVInternalResourceIdentifier {
public:
    static constexpr int32_t kNoFolder = -1;
    static constexpr int32_t kKindOther = 1;

    QRVInternalResourceIdentifier() = default;
    QRVInternalResourceIdentifier(int32_t folderNumber, int32_t kind)
        : m_folderNumber(folderNumber), m_kind(kind) {}

    // From the current record: the folder number in 4 bytes, then the kind in 1.
    void Read(QRVCompiledFile& file);
    void Assign(const QRVInternalResourceIdentifier& other) { *this = other; }
    bool operator==(const QRVInternalResourceIdentifier& other) const = default;

    int32_t GetFolderNumber() const { return m_folderNumber; }
    int32_t GetKind() const { return m_kind; }

private:
    int32_t m_folderNumber = kNoFolder;
    int32_t m_kind = kKindOther;
};
