// The abstract file that the compiled publication file and the resource files read their bytes from.
#pragma once

#include "foundation/KXString.h"

#include <cstdint>

class KXFile {
public:
    enum Mode : uint32_t {
        kRead = 1,
        kWrite = 2,
        kCreate = 4,
        kShareWritersOnly = 8,
        kShareReadersOnly = 16,
    };
    enum Origin : int32_t { kFromStart = 0, kFromCurrent = 1, kFromEnd = 2 };
    static constexpr uint32_t kUnknown = 0xFFFFFFFF;

    explicit KXFile(const KXString& path) : m_Path(path) {}
    KXFile(const KXFile&) = delete;
    KXFile& operator=(const KXFile&) = delete;

    virtual ~KXFile() = default;
    virtual bool Open(uint32_t mode) = 0;
    virtual void Close() = 0;
    virtual bool Read(void* buffer, uint32_t n, uint32_t& got) = 0;
    virtual bool Write(const void* buffer, uint32_t n, uint32_t& written) = 0;
    virtual bool Seek(int32_t offset, int32_t origin) = 0;
    virtual bool GetSizeAndTime(uint32_t& size, uint32_t& time) = 0;
    virtual bool Exists() = 0;
    // -1 when the file is not open.
    virtual uint32_t Tell() = 0;
    // Notices a file that was replaced under the same path.
    virtual bool IsSameFile(KXFile& other);

    const KXString& GetPath() const { return m_Path; }
    bool IsOpen() const { return m_OpenCount > 0; }

protected:
    KXString m_Path;
    uint32_t m_Mode = 0;
    uint32_t m_OpenCount = 0;
    uint32_t m_Size = kUnknown;
    uint32_t m_Time = kUnknown;
};
