// The interface of a container file that stored objects read themselves from.
#pragma once

#include "qrvfile/QRVObjectCode.h"

#include <cstdint>

class QRVFile {
public:
    virtual ~QRVFile() = default;
    virtual bool Open(bool create, bool write) = 0;
    virtual void Close() = 0;
    virtual void Write(const void* buffer, uint32_t n) = 0;
    virtual void ReadExact(void* buffer, uint32_t n) = 0;
    virtual void ReadSome(void* buffer, uint32_t n, uint32_t& got) = 0;
    virtual void OpenFolder(const void* key, uint32_t keyLength, bool create, bool readAhead,
                            bool openData) = 0;
    virtual void CloseFolder() = 0;
    virtual bool GetFirstEntryKey(void* buffer, uint32_t n) = 0;
    virtual bool GetNextEntryKey(void* buffer, uint32_t n) = 0;
    virtual bool HasRawKeys() = 0;
    virtual uint32_t GetVersion() = 0;
    virtual void GetDataSize(uint32_t& size) = 0;
    virtual bool SeekData(int32_t offset, int32_t origin) = 0;

    // n is 8 for the children of a container and 4 for class-coded records; callers preset the code to
    // unset so that a 4-byte read leaves the number at -1.
    bool ReadFirstClassCode(QRVObjectCode& code, uint32_t n);
    bool ReadNextClassCode(QRVObjectCode& code, uint32_t n);

private:
    bool ReadClassCode(QRVObjectCode& code, uint32_t n, bool first);
};
