// A folder of the compiled file over a stream that stands at the first byte of its body.
#pragma once

#include "qrvfile/KXFileStream.h"
#include "qrvfile/KXFolder.h"

#include <memory>

class KXFileFolder : public KXFolder {
public:
    explicit KXFileFolder(std::unique_ptr<KXFileStream> baseStream);

    void Write(const void* buffer, uint32_t n) override;
    void Read(void* buffer, uint32_t n, uint32_t& got) override;
    bool GetFirstEntryKey(void* buffer, uint32_t n) override;
    bool GetNextEntryKey(void* buffer, uint32_t n) override;
    virtual void OpenDataRecord() = 0;
    // What is left of the data record after the read position.
    virtual uint32_t GetDataLeft() const { return 0; }

protected:
    // Clones the base stream, so a failed clone becomes the file's stream error.
    std::unique_ptr<KXFileStream> CloneBase() const;

    std::unique_ptr<KXFileFolder> m_SubFolder;
    std::unique_ptr<KXFileStream> m_BaseStream;
    std::unique_ptr<KXFileStream> m_ScanStream;
};
