/*
 * Encodes the publication-level records field by field and places them in the folder tree. The
 * functions that answer a FieldWriter only make record bytes, and the order of their calls is the
 * layout of the record; the Add functions put such records into a FolderBuilder.
 * AddPublicationFolder opens the publication's folder under the root, and the folder it answers is
 * the one to hand to AddPublicationProperties and AddChapter. Properties arrive there as ready
 * bytes, so a caller can pass a record that differs from what the fields would give.
 */
#include "support/builder/ModelWriters.h"

namespace qrvbuild {

namespace {

constexpr int16_t kPublicationCategory = 0;
constexpr int16_t kPublicationKind = 1;
constexpr int16_t kChapterCategory = 0;
constexpr int16_t kChapterKind = 2;
constexpr int16_t kPageCategory = 0;
constexpr int16_t kPageKind = 4;

FieldWriter& WriteCode(FieldWriter& writer, const CodeFields& code) {
    return writer.Code(code.category, code.kind, code.number);
}

} // namespace

FieldWriter ResourceIdentifierRecord(const ResourceIdentifierFields& fields) {
    FieldWriter record;
    record.String(fields.path)
        .U16(static_cast<uint16_t>(fields.location))
        .U8(static_cast<uint8_t>(fields.kind));
    return record;
}

void AddResourceIdentifier(FolderBuilder& owner, const FieldWriter& record) {
    owner.AnonymousRecord(record);
}

FieldWriter PasswordListFields(const std::vector<PasswordFields>& passwords) {
    FieldWriter list;
    // The count is cut to 16 bits while the loop writes every password, so the two agree only up
    // to 65535 entries.
    list.U16(static_cast<uint16_t>(passwords.size()));
    for (const PasswordFields& password : passwords) {
        list.String(password.text);
        for (const CodeFields& code : password.grants)
            WriteCode(list, code);
        // The grants have no count, so this code is what ends them. A password without grants is
        // its text and this code; a grant of 0, 0, 0 would look like the end.
        list.Code(0, 0, 0);
    }
    return list;
}

FieldWriter PublicationPropertiesData(const PublicationPropertiesFields& f) {
    FieldWriter data;
    data.Bool(f.caption)
        .String(f.title)
        .U32(f.frameStyle)
        .I32(f.positionX)
        .I32(f.positionY)
        .I32(f.width)
        .I32(f.height)
        .Bool(f.displayModeChange)
        .Bool(f.fullScreen)
        .U32(f.windowStyle)
        .U32(f.flags)
        .U32(f.timeOutSeconds);
    WriteCode(data, f.timeOutPage);
    WriteCode(data, f.exitPage);
    data.U32(f.exitDelaySeconds).String(f.exitPassword).U8(f.displayModeIndex);
    data.U32(f.defaultPageColour).U16(f.characterSet).Bool(f.hasPasswords);
    // The flag alone decides whether this tail exists: passwords filled in while hasPasswords is
    // false are not written, and an empty list with the flag set still writes its zero count.
    if (f.hasPasswords) {
        data.Append(PasswordListFields(f.passwords));
        WriteCode(data, f.passwordFailurePage);
        data.U8(f.askAtChapter);
    }
    return data;
}

void AddPublicationProperties(FolderBuilder& publication, const PublicationPropertiesFields& fields,
                              const FieldWriter& data) {
    FolderBuilder& properties = publication.Anonymous();
    properties.Data(data);
    // Neither cursor folder has a key, so only their order tells them apart: the default cursor
    // first, then the busy one.
    AddResourceIdentifier(properties, ResourceIdentifierRecord(fields.defaultCursor));
    AddResourceIdentifier(properties, ResourceIdentifierRecord(fields.busyCursor));
}

FieldWriter ChapterPropertiesData(const ChapterPropertiesFields& f) {
    FieldWriter data;
    data.I32(f.width)
        .I32(f.height)
        .Bool(f.ownWindow)
        .Bool(f.caption)
        .String(f.title)
        .U32(f.frameStyle)
        .I32(f.positionX)
        .I32(f.positionY)
        .I32(f.windowWidth)
        .I32(f.windowHeight)
        .U32(f.extraStyle)
        .Bool(f.keepProportions);
    return data;
}

FolderBuilder& AddChapter(FolderBuilder& publication, int32_t number, const FieldWriter& properties,
                          const std::vector<int32_t>& pageNumbers) {
    FolderBuilder& chapter = publication.NamedCode(kChapterCategory, kChapterKind, number);
    chapter.AnonymousRecord(properties);
    // Pages keep the order of the list and are not merged: {5, 5} gives two folders with the same
    // key.
    for (int32_t page : pageNumbers)
        chapter.Record(kPageCategory, kPageKind, page, FieldWriter());
    return chapter;
}

FolderBuilder& AddPublicationFolder(FolderBuilder& root, uint32_t colourDepth,
                                    const std::vector<uint32_t>& palette,
                                    const std::string& searchDictionary, bool containerLibrary) {
    FolderBuilder& publication = root.NamedClass(kPublicationCategory, kPublicationKind);
    FieldWriter data;
    data.U32(colourDepth);
    // Without a palette the record ends after the colour depth; no zero count is written.
    if (!palette.empty()) {
        data.U32(static_cast<uint32_t>(palette.size()));
        // Each colour goes out low byte first with a zero byte after it: 0x00FF8000 becomes 00 80
        // FF 00.
        for (uint32_t rgb : palette)
            data.U8(static_cast<uint8_t>(rgb))
                .U8(static_cast<uint8_t>(rgb >> 8))
                .U8(static_cast<uint8_t>(rgb >> 16))
                .U8(0);
    }
    publication.Data(data);
    FieldWriter dictionary;
    // An empty dictionary still gets its record, holding just the zero length, so the container
    // library record stays the second anonymous one.
    dictionary.U32(static_cast<uint32_t>(searchDictionary.size()));
    for (char byte : searchDictionary)
        dictionary.U8(static_cast<uint8_t>(byte));
    publication.AnonymousRecord(dictionary);
    publication.AnonymousRecord(FieldWriter().U8(containerLibrary ? 1 : 0));
    return publication;
}

} // namespace qrvbuild
