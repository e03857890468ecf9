// Media stored inside the compiled file, and the records of the objects that name media: external
// resource objects (a path with its location) and internal ones (a top-level folder's number).
#pragma once

#include "support/builder/FolderBuilder.h"
#include "support/builder/ModelWriters.h"
#include "support/builder/PublicationBuilder.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qrvbuild {

constexpr int16_t kResourceObjectCategory = 4;
constexpr int16_t kExternalResourceKind = 0;
constexpr int16_t kInternalResourceKind = 1;

// A top-level folder whose data record holds the media's bytes.
void AddInternalMedia(PublicationBuilder& builder, uint32_t folder, const std::vector<uint8_t>& bytes);

// The object's folder (4,0,number) in the owner's folder: its data record holds the word (none when
// word is empty, as an older file would), the identifier lies in the next unnamed sub-folder.
FolderBuilder& AddExternalResourceObject(FolderBuilder& owner, int32_t number,
                                         const ResourceIdentifierFields& identifier,
                                         std::optional<uint32_t> word = 0);
// The object's folder (4,1,number): the folder number in 4 bytes, then the kind in 1.
FolderBuilder& AddInternalResourceObject(FolderBuilder& owner, int32_t number, int32_t folder, uint8_t kind);

} // namespace qrvbuild
