// The compiled publication file: the header, the table of numbered top-level folders and the chain of
// folders that are open inside one another.
#pragma once

#include "qrvfile/KXFileFolderRead.h"
#include "qrvfile/KXFileStream.h"
#include "qrvfile/QRVFile.h"

#include <cstdint>
#include <memory>
#include <vector>

class KXFile;

class QRVCompiledFile : public QRVFile {
public:
    // Takes the file, unopened.
    explicit QRVCompiledFile(KXFile* file);

    ~QRVCompiledFile() override;
    // The player only reads: asking to create or write answers false.
    bool Open(bool create, bool write) override;
    void Close() override;
    void Write(const void* buffer, uint32_t n) override;
    void ReadExact(void* buffer, uint32_t n) override;
    void ReadSome(void* buffer, uint32_t n, uint32_t& got) override;
    // The key buffer holds at least 4 bytes at the top level: the folder number is taken from them
    // whatever the key length.
    void OpenFolder(const void* key, uint32_t keyLength, bool create, bool readAhead, bool openData) override;
    void CloseFolder() override;
    bool GetFirstEntryKey(void* buffer, uint32_t n) override;
    bool GetNextEntryKey(void* buffer, uint32_t n) override;
    bool HasRawKeys() override { return true; }
    uint32_t GetVersion() override { return m_Version; }
    // With no folder open the size is left as the caller preset it.
    void GetDataSize(uint32_t& size) override;
    // What is left of the current data record after the read position; 0 with no folder open.
    uint32_t GetDataLeft();
    bool SeekData(int32_t offset, int32_t origin) override;

    bool IsOpen() const { return m_Open; }
    bool IsFolderOpen() const { return m_OuterFolder != nullptr; }
    // Records that could not be created, read or validated: dropped, counted, and reading goes on.
    void CountUnreadableRecord() { ++m_UnreadableRecords; }
    uint32_t GetUnreadableRecordCount() const { return m_UnreadableRecords; }

private:
    void ReadFolderTable();
    uint64_t FolderPosition(uint32_t number) const;
    void OpenTopLevelFolder(const uint8_t* key, uint32_t keyLength, bool readAhead, bool openData);

    std::unique_ptr<KXFile> m_File;
    bool m_Open = false;
    bool m_Writing = false;
    std::unique_ptr<KXFileStream> m_HeaderStream;
    uint32_t m_Version = 0;
    uint64_t m_FileSize = 0;
    std::vector<uint32_t> m_FolderTable;
    std::unique_ptr<KXFileFolderRead> m_OuterFolder;
    uint32_t m_UnreadableRecords = 0;
};
