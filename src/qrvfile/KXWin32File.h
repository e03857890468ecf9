// A KXFile over the operating system's file handles, with the path taken as a Windows path.
#pragma once

#include "platform/WinTypes.h"
#include "qrvfile/KXFile.h"

class KXWin32File : public KXFile {
public:
    explicit KXWin32File(const KXString& path) : KXFile(path) {}

    ~KXWin32File() override;
    // Nested opens only count; the mode of the first opening stays.
    bool Open(uint32_t mode) override;
    void Close() override;
    bool Read(void* buffer, uint32_t n, uint32_t& got) override;
    bool Write(const void* buffer, uint32_t n, uint32_t& written) override;
    bool Seek(int32_t offset, int32_t origin) override;
    bool GetSizeAndTime(uint32_t& size, uint32_t& time) override;
    bool Exists() override;
    uint32_t Tell() override;

private:
    const char* PathText() const;
    bool StatPath(uint32_t& size, uint32_t& time) const;

    HANDLE m_Handle = INVALID_HANDLE_VALUE;
};
