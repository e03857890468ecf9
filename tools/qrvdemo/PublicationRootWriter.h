// Writes a publication's root record, as the player reads it, into a publication under construction.
#pragma once

#include "support/builder/FieldWriter.h"
#include "support/builder/ModelWriters.h"
#include "support/builder/PageEventWriters.h"
#include "support/builder/PublicationBuilder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qrvdemo {

// A chapter of the demo: its number, its pages' numbers and whether it has a window of its own.
struct DemoChapter {
    int32_t number = 1;
    std::vector<int32_t> pages;
    bool ownWindow = false;
    std::string title = "Chapter";
    // When not -1, each page but the last moves on to the next this many milliseconds after it is shown.
    int32_t autoAdvanceMs = -1;
    // When not -1 (and the pages move on by themselves), the last page moves on to this page of another
    // chapter.
    int32_t continuesTo = -1;
    // The background colour of each page in turn; pages past the list take the publication's colour.
    std::vector<uint32_t> pageColours = {};
    // The design size of every page of the chapter.
    int32_t pageWidth = 640;
    int32_t pageHeight = 480;
    // The chapter's size is its pages' size; without it pages that stretch follow the window's size.
    bool fixedSize = true;
    // The first page's events; a first page without events is written as a plain page.
    qrvbuild::PageBehaviour firstPage = {};
    // The transition each page in turn leaves with; pages past the list leave at once.
    std::vector<qrvbuild::EffectReference> exitEffects = {};
    // When it names a file, every page holds an external resource object (4,0,page number) naming it.
    qrvbuild::ResourceIdentifierFields pageMedia = {};
    // The first page carries the services' areas: Mark, Bookmarks, Back and Read me (about.txt beside the
    // publication).
    bool serviceAreas = false;
    // Adds the objects of the chapter's page index (0 for its first page) into that page's folder; a
    // chapter of its own file shows its objects this way.
    std::function<void(qrvbuild::PublicationBuilder&, qrvbuild::FolderBuilder& page, size_t index)>
        addPageObjects = {};
};

// A short quiz as the first page's auto-start events: three answers, two of them right, then the line
// "Score: 2 of 3 (66%)" computed into SCORE_LINE and written, with its line end, over the text file of
// that name beside the publication. The records are laid out for the publication's version.
qrvbuild::PageBehaviour ScoreReport(const std::string& fileName, uint32_t version);
// A print request to the printer (0,0,12): the page with the flags, or with bit 28 the text file.
qrvbuild::PageAction PrintRequest(const qrvbuild::CodeValue& page, uint32_t flags, const std::string& textFile,
                                  uint32_t delay, uint32_t version);

// The fields of the publication record that a root carries, with the values of a plain windowed
// publication that Escape and the close box exit.
struct PublicationRootFields {
    uint32_t colourDepth = 24;
    bool caption = true;
    std::string title = "Demo";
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
    int32_t timeOutPage = 0; // the page (0,4,n) the time-out shows; 0 for none
    uint32_t exitDelaySeconds = 30;
    std::string exitPassword;
    uint8_t displayModeIndex = 0;
    // Written with the properties when it names a file.
    qrvbuild::ResourceIdentifierFields defaultCursor;
    // The publication asks for the container library (for web panes).
    bool containerLibrary = false;
    std::vector<DemoChapter> chapters;
};

// The properties record, every field up to the display mode index.
qrvbuild::FieldWriter PublicationPropertiesRecord(const PublicationRootFields& fields);

// The root folder's publication folder, keyed by the class code (0,1), holding the colour depth, the
// search dictionary and container-library sections, the given properties record and the chapters.
void AddPublicationRoot(qrvbuild::PublicationBuilder& builder, const PublicationRootFields& fields,
                        const qrvbuild::FieldWriter& properties);
void AddPublicationRoot(qrvbuild::PublicationBuilder& builder, const PublicationRootFields& fields);

} // namespace qrvdemo
