// Builds the body of one folder of a compiled publication file: its entries in the order they are added.
#pragma once

#include "support/builder/FieldWriter.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qrvbuild {

class FolderBuilder {
public:
    static constexpr uint32_t kDataRecordBit = 0x80000000;
    static constexpr uint32_t kAnonymousBit = 0x40000000;
    static constexpr uint32_t kLengthMask = 0x3FFFFFFF;

    FolderBuilder() = default;
    FolderBuilder(const FolderBuilder&) = delete;
    FolderBuilder& operator=(const FolderBuilder&) = delete;
    ~FolderBuilder();

    // A data record entry; the reader takes only the first one of a folder.
    FolderBuilder& Data(const FieldWriter& fields);
    FolderBuilder& Data(const std::vector<uint8_t>& bytes);
    // Sub-folders; each answers the new folder, to be filled in.
    FolderBuilder& Named(const std::vector<uint8_t>& key);
    FolderBuilder& NamedCode(int16_t category, int16_t kind, int32_t number);
    FolderBuilder& NamedClass(int16_t category, int16_t kind);
    FolderBuilder& Anonymous();
    // A stored object: its folder keyed by its 8-byte code, holding its data record.
    FolderBuilder& Record(int16_t category, int16_t kind, int32_t number, const FieldWriter& fields);
    // A record found by its class alone: keyed by category and kind.
    FolderBuilder& ClassRecord(int16_t category, int16_t kind, const FieldWriter& fields);
    // A record kept in an anonymous sub-folder, as property records are.
    FolderBuilder& AnonymousRecord(const FieldWriter& fields);

    // For broken files: an entry with any header word and any bytes after it.
    FolderBuilder& RawEntry(uint32_t header, const std::vector<uint8_t>& bytes);
    // For broken files: bytes that are no entry at all.
    FolderBuilder& Garbage(const std::vector<uint8_t>& bytes);
    // For broken files: the last entry's header claims delta more bytes than it holds.
    FolderBuilder& AdjustLastLength(int64_t delta);

    std::vector<uint8_t> Body() const;

private:
    enum class Kind { Data, Named, Anonymous, Raw, Garbage };
    struct Entry {
        Kind kind;
        uint32_t rawHeader = 0;
        std::vector<uint8_t> bytes; // the record, the key, or the raw bytes
        std::unique_ptr<FolderBuilder> child;
        int64_t lengthDelta = 0;
    };

    Entry& Add(Kind kind);
    static void WriteEntry(const Entry& entry, std::vector<uint8_t>& out);

    std::vector<std::unique_ptr<Entry>> m_Entries;
};

// The 8-byte key of an object code and the 4-byte key of a class, in the file's byte order.
std::vector<uint8_t> CodeKey(int16_t category, int16_t kind, int32_t number);
std::vector<uint8_t> ClassKey(int16_t category, int16_t kind);

} // namespace qrvbuild
