// Record writers of the publication model: the publication's properties with its cursors and
// passwords, chapters and their page entries, resource identifiers.
#pragma once

#include "support/builder/FieldWriter.h"
#include "support/builder/FolderBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qrvbuild {

struct CodeFields {
    int16_t category = 0;
    int16_t kind = 0;
    int32_t number = 0;
};

// A resource identifier's record: path, location code, and the one-byte kind.
struct ResourceIdentifierFields {
    std::string path;
    int16_t location = -1;
    int8_t kind = 1;
};
FieldWriter ResourceIdentifierRecord(const ResourceIdentifierFields& fields);
// The identifier's own anonymous sub-folder inside the record that owns it.
void AddResourceIdentifier(FolderBuilder& owner, const FieldWriter& record);

struct PasswordFields {
    std::string text;
    std::vector<CodeFields> grants;
};
// The 16-bit count, then each password's text and codes ended by the zero code.
FieldWriter PasswordListFields(const std::vector<PasswordFields>& passwords);

// Every field of the publication's properties record, in file order.
struct PublicationPropertiesFields {
    bool caption = true;
    std::string title = "Publication";
    uint32_t frameStyle = 1;
    int32_t positionX = 50;
    int32_t positionY = 50;
    int32_t width = 640;
    int32_t height = 480;
    bool displayModeChange = false;
    bool fullScreen = false;
    uint32_t windowStyle = 0xCB0000;
    uint32_t flags = 0x30;
    uint32_t timeOutSeconds = 600;
    CodeFields timeOutPage;
    CodeFields exitPage;
    uint32_t exitDelaySeconds = 30;
    std::string exitPassword;
    uint8_t displayModeIndex = 0;
    ResourceIdentifierFields defaultCursor;
    ResourceIdentifierFields busyCursor;
    uint32_t defaultPageColour = 0;
    uint16_t characterSet = 0;
    bool hasPasswords = false;
    std::vector<PasswordFields> passwords;
    CodeFields passwordFailurePage;
    uint8_t askAtChapter = 1;
};
// The data record; the cursors are not in it but in sub-folders of the properties' folder.
FieldWriter PublicationPropertiesData(const PublicationPropertiesFields& fields);
// The properties' folder: the given data record, then the two cursors' sub-folders.
void AddPublicationProperties(FolderBuilder& publication, const PublicationPropertiesFields& fields,
                              const FieldWriter& data);

struct ChapterPropertiesFields {
    int32_t width = 640;
    int32_t height = 480;
    bool ownWindow = false;
    bool caption = true;
    std::string title = "Chapter";
    uint32_t frameStyle = 0;
    int32_t positionX = 0;
    int32_t positionY = 0;
    int32_t windowWidth = 640;
    int32_t windowHeight = 480;
    uint32_t extraStyle = 0;
    bool keepProportions = false;
};
FieldWriter ChapterPropertiesData(const ChapterPropertiesFields& fields);
// The chapter's folder in the publication's folder: its properties, then one folder per page, each
// with an empty data record.
FolderBuilder& AddChapter(FolderBuilder& publication, int32_t number, const FieldWriter& properties,
                          const std::vector<int32_t>& pageNumbers);

// The publication's folder in the root folder, keyed by its class: colour depth (and the palette's
// colours when given, as 0x00rrggbb), the search dictionary and whether the publication asks for its
// container library. The search dictionary's bytes go into their own record (none when empty).
FolderBuilder& AddPublicationFolder(FolderBuilder& root, uint32_t colourDepth,
                                    const std::vector<uint32_t>& palette = {},
                                    const std::string& searchDictionary = {}, bool containerLibrary = false);

} // namespace qrvbuild
