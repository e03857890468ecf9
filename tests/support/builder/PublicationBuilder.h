// Writes whole compiled publication files: the header, the folder table and the numbered top-level
// folders, with switches that break them on purpose for failure tests.
#pragma once

#include "support/builder/FolderBuilder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qrvbuild {

class PublicationBuilder {
public:
    static constexpr uint32_t kNoFolder = 0xFFFFFFFF;

    explicit PublicationBuilder(uint32_t version = 0x04000000) : m_Version(version) {}

    // The file version, which decides the layout of some records.
    uint32_t Version() const { return m_Version; }

    // Top-level folder number; made empty on first use. Folder 0 is the root of the publication.
    FolderBuilder& TopLevel(uint32_t number);
    FolderBuilder& Root() { return TopLevel(0); }
    // The table gets at least count entries, the ones without a folder marked as absent.
    PublicationBuilder& ReserveFolders(uint32_t count);

    // Switches for broken files.
    // The header's folder count, whatever the table holds.
    PublicationBuilder& DeclareFolderCount(uint32_t count);
    // A table entry, whatever the folder's real offset.
    PublicationBuilder& SetTableEntry(uint32_t index, uint32_t offset);
    // A top-level folder whose length word claims delta more bytes than it holds.
    PublicationBuilder& AdjustFolderLength(uint32_t number, int64_t delta);
    // The file ends after size bytes.
    PublicationBuilder& CutTo(size_t size);

    std::vector<uint8_t> Build() const;
    bool WriteFile(const std::string& path) const;

    // The file offset at which top-level folder number's length word lies in Build()'s output.
    size_t FolderFileOffset(uint32_t number) const;

private:
    struct TopLevelFolder {
        std::unique_ptr<FolderBuilder> body = std::make_unique<FolderBuilder>();
        int64_t lengthDelta = 0;
    };

    uint32_t TableSize() const;
    std::vector<uint8_t> FolderBytes(uint32_t number, const TopLevelFolder& folder) const;

    uint32_t m_Version;
    uint32_t m_ReservedFolders = 0;
    std::map<uint32_t, TopLevelFolder> m_Folders;
    std::optional<uint32_t> m_DeclaredCount;
    std::map<uint32_t, uint32_t> m_TableOverrides;
    std::optional<size_t> m_CutSize;
};

} // namespace qrvbuild
