/*
 * Stores media bytes in a numbered top-level folder and writes the objects that refer to media,
 * either by such a folder's number or by an identifier in a sub-folder.
 */
#include "support/builder/ResourceWriters.h"

namespace qrvbuild {

void AddInternalMedia(PublicationBuilder& builder, uint32_t folder, const std::vector<uint8_t>& bytes) {
    builder.TopLevel(folder).Data(bytes);
}

FolderBuilder& AddExternalResourceObject(FolderBuilder& owner, int32_t number,
                                         const ResourceIdentifierFields& identifier,
                                         std::optional<uint32_t> word) {
    FieldWriter data;
    // Without a word the record is empty, which is not the same as the default word 0, written as
    // four bytes.
    if (word)
        data.U32(*word);
    FolderBuilder& object = owner.Record(kResourceObjectCategory, kExternalResourceKind, number, data);
    AddResourceIdentifier(object, ResourceIdentifierRecord(identifier));
    return object;
}

FolderBuilder& AddInternalResourceObject(FolderBuilder& owner, int32_t number, int32_t folder, uint8_t kind) {
    return owner.Record(kResourceObjectCategory, kInternalResourceKind, number,
                        FieldWriter().I32(folder).U8(kind));
}

} // namespace qrvbuild
