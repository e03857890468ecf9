// The abstract folder of a container file: a data record, named and anonymous sub-folders.
#pragma once

#include <cstdint>

class KXFolder {
public:
    virtual ~KXFolder() = default;
    virtual void CloseDataRecord() = 0;
    virtual void Write(const void* buffer, uint32_t n) = 0;
    virtual void Read(void* buffer, uint32_t n, uint32_t& got) = 0;
    virtual bool GetFirstEntryKey(void* buffer, uint32_t n) = 0;
    virtual bool GetNextEntryKey(void* buffer, uint32_t n) = 0;
    virtual void OpenSubFolder(const void* key, uint32_t keyLength, bool create, bool readAhead,
                               bool openData) = 0;
    virtual bool CloseSubFolder() = 0;
    virtual void GetDataSize(uint32_t& size) = 0;
    virtual bool SeekData(int32_t offset, int32_t origin) = 0;
};
