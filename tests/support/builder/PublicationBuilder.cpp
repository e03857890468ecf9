/*
 * Collects top-level folders and overrides in memory and lays them out as one byte vector:
 * version, folder count, offset table, then the folders in ascending number. The setters only
 * record what is wanted, so they can be called in any order before Build, which changes nothing
 * and can be repeated. Table overrides are applied after the real offsets and therefore win; the
 * cut comes last and can fall anywhere, even inside the table. All words are little-endian.
 */
#include "support/builder/PublicationBuilder.h"

#include <fstream>

namespace qrvbuild {

namespace {

void PutWord(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// Overwrites four bytes that must already be there, since the index is not checked; Build sizes
// the table first.
void PutWordAt(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

} // namespace

FolderBuilder& PublicationBuilder::TopLevel(uint32_t number) {
    // Indexing the map makes the folder on first use. The answered reference stays valid as more
    // folders are added, because each body has its own allocation.
    return *m_Folders[number].body;
}

PublicationBuilder& PublicationBuilder::ReserveFolders(uint32_t count) {
    m_ReservedFolders = count;
    return *this;
}

PublicationBuilder& PublicationBuilder::DeclareFolderCount(uint32_t count) {
    m_DeclaredCount = count;
    return *this;
}

PublicationBuilder& PublicationBuilder::SetTableEntry(uint32_t index, uint32_t offset) {
    m_TableOverrides[index] = offset;
    return *this;
}

PublicationBuilder& PublicationBuilder::AdjustFolderLength(uint32_t number, int64_t delta) {
    // Repeated calls add up. A number without a folder gets an empty one here, and so a table
    // entry too.
    m_Folders[number].lengthDelta += delta;
    return *this;
}

PublicationBuilder& PublicationBuilder::CutTo(size_t size) {
    m_CutSize = size;
    return *this;
}

uint32_t PublicationBuilder::TableSize() const {
    uint32_t size = m_ReservedFolders;
    // The map is sorted, so its last key is the highest number: folders 0 and 5 need six entries.
    if (!m_Folders.empty() && m_Folders.rbegin()->first + 1 > size) {
        size = m_Folders.rbegin()->first + 1;
    }
    for (const auto& [index, offset] : m_TableOverrides) {
        if (index + 1 > size) {
            size = index + 1;
        }
    }
    return size;
}

// Length word, the 4-byte number as key, then the body.
std::vector<uint8_t> PublicationBuilder::FolderBytes(uint32_t number, const TopLevelFolder& folder) const {
    const std::vector<uint8_t> body = folder.body->Body();
    std::vector<uint8_t> bytes;
    // The length counts the 4-byte key and the body but not itself: a body of 10 bytes gives 14,
    // and a delta of 3 turns that into 17 while the folder still takes 18 bytes.
    PutWord(bytes, static_cast<uint32_t>(static_cast<int64_t>(4 + body.size()) + folder.lengthDelta));
    PutWord(bytes, number);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

size_t PublicationBuilder::FolderFileOffset(uint32_t number) const {
    // Skips the two header words and the table, then adds up the folders before the wanted one.
    // With two table entries the first folder lies at 16. A number without a folder answers the
    // end of the last one.
    size_t offset = 8 + 4 * static_cast<size_t>(TableSize());
    for (const auto& [folderNumber, folder] : m_Folders) {
        if (folderNumber == number) {
            return offset;
        }
        offset += FolderBytes(folderNumber, folder).size();
    }
    return offset;
}

std::vector<uint8_t> PublicationBuilder::Build() const {
    const uint32_t tableSize = TableSize();
    std::vector<uint8_t> file;
    PutWord(file, m_Version);
    PutWord(file, m_DeclaredCount.value_or(tableSize));
    const size_t tableStart = file.size();
    // The 0xFF fill makes each entry kNoFolder until a folder or an override sets it.
    file.resize(tableStart + 4 * static_cast<size_t>(tableSize), 0xFF);
    const size_t tableEnd = file.size();
    for (const auto& [number, folder] : m_Folders) {
        // Offsets count from the end of the table, not from the start of the file, so the first
        // folder's entry is 0.
        PutWordAt(file, tableStart + 4 * static_cast<size_t>(number),
                  static_cast<uint32_t>(file.size() - tableEnd));
        const std::vector<uint8_t> bytes = FolderBytes(number, folder);
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    for (const auto& [index, offset] : m_TableOverrides) {
        PutWordAt(file, tableStart + 4 * static_cast<size_t>(index), offset);
    }
    // The cut can only shorten; a size past the end leaves the file whole.
    if (m_CutSize && *m_CutSize < file.size()) {
        file.resize(*m_CutSize);
    }
    return file;
}

bool PublicationBuilder::WriteFile(const std::string& path) const {
    const std::vector<uint8_t> bytes = Build();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace qrvbuild
