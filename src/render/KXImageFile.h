// A read-only file whose bytes are the packed DIB of a picture file, converted whole at the first open.
#pragma once

#include "qrvfile/KXFile.h"

#include <memory>

class KXImageLoader;

class KXImageFile : public KXFile {
public:
    explicit KXImageFile(const KXString& path);
    ~KXImageFile() override;

    // The mode is ignored; nested opens only count.
    bool Open(uint32_t mode) override;
    // The last close frees the packed DIB.
    void Close() override;
    // Throws QRVFileAssertException when the file is not open.
    bool Read(void* buffer, uint32_t n, uint32_t& got) override;
    // Always throws QRVFileAssertException: picture files are never written.
    bool Write(const void* buffer, uint32_t n, uint32_t& written) override;
    // From the start or from the position; from the end throws QRVFileAssertException.
    bool Seek(int32_t offset, int32_t origin) override;
    // Learns the size by converting the picture once, when it is not known yet.
    bool GetSizeAndTime(uint32_t& size, uint32_t& time) override;
    bool Exists() override;
    uint32_t Tell() override { return m_Position; }
    // Only another picture file of the same path and modification time.
    bool IsSameFile(KXFile& other) override;

    // The import status of the last failed open, 0 otherwise.
    uint16_t GetStatus() const { return m_Status; }

private:
    bool StatTime(uint32_t& time) const;

    uint32_t m_Position = 0;
    uint16_t m_Status = 0;
    std::unique_ptr<KXImageLoader> m_Loader;
};
