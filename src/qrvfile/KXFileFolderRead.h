// A folder of the compiled file opened for reading: forward-only sub-folder search, the data record
// and the enumeration of named entries, each with a stream of its own.
#pragma once

#include "qrvfile/KXFileFolder.h"

#include <cstdint>
#include <memory>

class KXFileFolderRead : public KXFileFolder {
public:
    static constexpr uint32_t kDataRecordBit = 0x80000000;
    static constexpr uint32_t kAnonymousBit = 0x40000000;
    static constexpr uint32_t kLengthMask = 0x3FFFFFFF;

    KXFileFolderRead(std::unique_ptr<KXFileStream> baseStream, uint32_t bodyLength);

    ~KXFileFolderRead() override;
    void CloseDataRecord() override;
    void Write(const void* buffer, uint32_t n) override;
    void Read(void* buffer, uint32_t n, uint32_t& got) override;
    bool GetFirstEntryKey(void* buffer, uint32_t n) override;
    bool GetNextEntryKey(void* buffer, uint32_t n) override;
    // Key length 0 opens the next anonymous sub-folder; it stops before a named one rather than pass
    // over it, so a record with fewer anonymous sub-folders than its reader expects keeps its children
    // reachable by key.
    void OpenSubFolder(const void* key, uint32_t keyLength, bool create, bool readAhead,
                       bool openData) override;
    bool CloseSubFolder() override;
    void GetDataSize(uint32_t& size) override;
    bool SeekData(int32_t offset, int32_t origin) override;
    uint32_t GetDataLeft() const override;
    void OpenDataRecord() override;

private:
    struct EntryHeader {
        bool isData;
        bool isAnonymous;
        uint32_t length;
    };

    // Reads the header of the next entry when one fits in what is left of the body after consumed.
    bool ReadEntryHeader(KXFileStream& stream, uint32_t consumed, EntryHeader& entry) const;
    bool EntryFits(uint32_t consumed, uint64_t length) const {
        return static_cast<uint64_t>(consumed) + length <= m_BodyLength;
    }
    static void Skip(KXFileStream& stream, uint32_t length);
    bool FindSubFolder(const uint8_t* key, uint32_t keyLength, uint32_t& bodyLength);
    std::unique_ptr<KXFileStream> MakeSubFolderStream(uint32_t bodyLength, bool readAhead);
    bool NextEntryKey(void* buffer, uint32_t n);

    uint32_t m_BodyLength;
    uint32_t m_ScanPosition = 0;
    uint32_t m_DataPosition = 0;
    uint32_t m_DataLength = 0;
    std::unique_ptr<KXFileStream> m_DataStream;
    std::unique_ptr<KXFileStream> m_EnumStream;
    uint32_t m_EnumPosition = 0;
};
