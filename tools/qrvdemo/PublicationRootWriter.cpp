/*
 * Lays out the publication's folder tree through the builder: the publication with its settings, a
 * folder for each chapter, and in it the pages with their objects and events. AddPublicationRoot
 * takes the chapters in list order and hands each new chapter folder to AddDemoPages. Actions are
 * built apart from the tree: a header with target and code, then that command's own fields,
 * wrapped with an event kind and a delay. Their layout depends on the version, so callers of
 * ScoreReport and PrintRequest pass that of the builder that writes the publication.
 */
#include "qrvdemo/PublicationRootWriter.h"


#include "support/builder/ModelWriters.h"
#include "support/builder/ObjectWriters.h"
#include "support/builder/PageWriters.h"
#include "support/builder/ResourceWriters.h"

namespace qrvdemo {

namespace {

constexpr int16_t kPublicationCategory = 0;
constexpr int16_t kPublicationKind = 1;
constexpr int16_t kPageCategory = 0;
constexpr int16_t kPageKind = 4;
constexpr qrvbuild::CodeValue kScoreManager{0, 0, 4};
constexpr uint32_t kScoreAnswerCode = 800, kStoreInfoCode = 802;
constexpr uint8_t kWrittenText = 0, kExpressionText = 3;

// Holds just the part that score commands share; Answer and Store append their own fields behind
// it, so nothing else may be written in between.
qrvbuild::FieldWriter ScoreManagerCommand(uint32_t code, uint32_t version) {
    qrvbuild::ActionHeader header;
    header.target = kScoreManager;
    header.code = code;
    return qrvbuild::ActionBase(header, version);
}

// The delay is kept beside the record, not in it, so the answers of a quiz can differ in time and
// share one layout.
qrvbuild::PageAction Answer(bool right, uint32_t delay, uint32_t version) {
    qrvbuild::FieldWriter record = ScoreManagerCommand(kScoreAnswerCode, version);
    qrvbuild::ScoreFields(record, right ? 1 : 0, right ? 1 : 0, "");
    return {qrvbuild::eventkind::kScore, record, delay};
}

constexpr qrvbuild::CodeValue kPrinter{0, 0, 12};
constexpr uint32_t kPrintCode = 900;

qrvbuild::PageAction Store(const qrvbuild::StoreInfoValues& values, uint32_t delay, uint32_t version) {
    qrvbuild::FieldWriter record = ScoreManagerCommand(kStoreInfoCode, version);
    qrvbuild::StoreInfoFields(record, values);
    return {qrvbuild::eventkind::kStoreInfo, record, delay};
}

// These targets are relative and name no page number, so the same two turners serve each page
// wherever it stands.
constexpr qrvbuild::CodeValue kNextPage{0, 0, 8}, kPreviousPage{0, 0, 9};
constexpr uint16_t kLeftUp = 2, kRightUp = 5;
constexpr int32_t kHotSpotWidth = 100, kHotSpotHeight = 50;
constexpr int32_t kLaunchReceiver = 13, kBookmarksReceiver = 14;
constexpr uint32_t kMarkCode = 950, kBookmarksDialogCode = 951, kBackToMarkCode = 954, kLaunchCode = 1000;

// A button in a corner of the page that turns to another page when clicked and beeps when right-clicked,
// with the hand cursor over it. It keeps its size when the page grows.
void AddPageTurner(qrvbuild::FolderBuilder& page, int32_t number, int32_t left, int32_t top,
                   const qrvbuild::CodeValue& goesTo, uint32_t version) {
    qrvbuild::ButtonFields button;
    qrvbuild::HotSpotFields& turner = button.hotSpot;
    turner.graphical.left = left;
    turner.graphical.top = top;
    turner.graphical.right = left + kHotSpotWidth;
    turner.graphical.bottom = top + kHotSpotHeight;
    turner.graphical.horizontalMode = turner.graphical.verticalMode = 0;
    turner.cursor = {"%7F89", -1, 1};
    turner.graphical.events = {{{qrvbuild::GotoPageAction(goesTo, version)},
                                qrvbuild::eventkind::kMouse,
                                qrvbuild::MouseTriggerRecord(kLeftUp)},
                               {{qrvbuild::BeepAction(version)},
                                qrvbuild::eventkind::kMouse,
                                qrvbuild::MouseTriggerRecord(kRightUp)}};
    qrvbuild::AddButton(page, number, button);
}

// Object numbers 1 and 2 are thus taken on each page, and a chapter's own buttons need others. On
// a 400 by 300 page the turners start at y 250, the right one at x 300; objects reaching below 250
// at the sides would overlap them.
void AddPageTurners(qrvbuild::FolderBuilder& page, const DemoChapter& chapter, uint32_t version) {
    const int32_t top = chapter.pageHeight - kHotSpotHeight;
    AddPageTurner(page, 1, 0, top, kPreviousPage, version);
    AddPageTurner(page, 2, chapter.pageWidth - kHotSpotWidth, top, kNextPage, version);
}

// The header is common, but the fields behind it depend on the receiver. Any receiver other than
// the bookmarks one gets the launch layout, so a further service needs a branch of its own.
qrvbuild::PageAction ServiceAction(int32_t receiver, uint32_t code, uint32_t version) {
    qrvbuild::ActionHeader header;
    header.target = {0, 0, receiver};
    header.code = code;
    qrvbuild::FieldWriter record = qrvbuild::ActionBase(header, version);
    if (receiver == kBookmarksReceiver) {
        // The three bookmark commands share these fields and differ by code alone.
        qrvbuild::BookmarkFields(record, {-1, -1, -1});
        return {qrvbuild::eventkind::kBookmark, record, 0};
    }
    qrvbuild::LaunchValues readMe;
    readMe.file = "about.txt";
    readMe.location = "PUBDIR";
    qrvbuild::LaunchFields(record, readMe);
    return {qrvbuild::eventkind::kLaunch, record, 0};
}

// Areas along the top of the page for the services: each runs its action when clicked.
void AddServiceAreas(qrvbuild::FolderBuilder& page, uint32_t version) {
    const struct {
        int32_t left, top;
        int32_t receiver;
        uint32_t code;
    } areas[] = {{20, 20, kBookmarksReceiver, kMarkCode},
                 {140, 20, kBookmarksReceiver, kBookmarksDialogCode},
                 {260, 20, kBookmarksReceiver, kBackToMarkCode},
                 {20, 100, kLaunchReceiver, kLaunchCode}};
    // The areas become objects 10 to 13, in the order of the table.
    int32_t number = 10;
    for (const auto& area : areas) {
        qrvbuild::HotSpotFields fields;
        fields.graphical.left = area.left;
        fields.graphical.top = area.top;
        fields.graphical.right = area.left + kHotSpotWidth;
        fields.graphical.bottom = area.top + kHotSpotHeight;
        fields.cursor = {"%7F89", -1, 1};
        fields.graphical.events = {{{ServiceAction(area.receiver, area.code, version)},
                                    qrvbuild::eventkind::kMouse,
                                    qrvbuild::MouseTriggerRecord(kLeftUp)}};
        qrvbuild::AddSimpleHotSpot(page, number++, fields);
    }
}

// Adds the chapter's pages in list order; the index i selects the page's number, colour and exit
// effect, and is what addPageObjects receives. The colour and effect lists may be shorter than the
// page list, hence the bounds tests.
void AddDemoPages(qrvbuild::PublicationBuilder& builder, qrvbuild::FolderBuilder& chapterFolder,
                  const DemoChapter& chapter) {
    const uint32_t version = builder.Version();
    for (size_t i = 0; i < chapter.pages.size(); ++i) {
        qrvbuild::PageFields page;
        page.title = chapter.title + " " + std::to_string(i + 1);
        page.right = chapter.pageWidth;
        page.bottom = chapter.pageHeight;
        if (i < chapter.pageColours.size())
            page.colour = chapter.pageColours[i];
        const bool last = i + 1 == chapter.pages.size();
        // The last page advances only if the chapter names a page to continue to. With pages 3, 4,
        // 5 and continuesTo 6, page 3 goes to 4, 4 to 5 and 5 to 6; with continuesTo -1, page 5
        // stays. A chapter whose autoAdvanceMs is -1 never advances, even when continuesTo is set.
        if (chapter.autoAdvanceMs != -1 && (!last || chapter.continuesTo != -1)) {
            page.autoAdvanceMs = chapter.autoAdvanceMs;
            page.autoAdvanceTarget = {kPageCategory, kPageKind,
                                      last ? chapter.continuesTo : chapter.pages[i + 1]};
        }
        const qrvbuild::EffectReference exit =
            i < chapter.exitEffects.size() ? chapter.exitEffects[i] : qrvbuild::EffectReference();
        // The exit effect goes into both behaviour and parts because the page is written from one
        // or the other. It replaces any exitEffect set in firstPage, so a chapter's effects belong
        // in exitEffects.
        qrvbuild::PageBehaviour behaviour = chapter.firstPage;
        behaviour.exitEffect = exit;
        qrvbuild::PageFolderParts parts;
        parts.exitEffect = exit;
        // Only the first page can carry events; later pages take the plain form even though
        // behaviour holds a copy of the first page's events.
        qrvbuild::FolderBuilder& pageFolder =
            i == 0 && !chapter.firstPage.events.empty()
                ? qrvbuild::AddPageWithEvents(chapterFolder, chapter.pages[i], qrvbuild::PageData(page),
                                              behaviour)
                : qrvbuild::AddPage(chapterFolder, chapter.pages[i], qrvbuild::PageData(page), parts);
        // Calling an empty std::function throws, and chapters may leave this one unset.
        if (chapter.addPageObjects)
            chapter.addPageObjects(builder, pageFolder, i);
        AddPageTurners(pageFolder, chapter, version);
        if (!chapter.pageMedia.path.empty())
            qrvbuild::AddExternalResourceObject(pageFolder, chapter.pages[i], chapter.pageMedia);
        if (i == 0 && chapter.serviceAreas)
            AddServiceAreas(pageFolder, version);
    }
}

} // namespace

// The flags are passed through as given: naming a text file does not set bit 28, so the caller
// sets both. For the score file that means 0x10000000 together with "score.txt".
qrvbuild::PageAction PrintRequest(const qrvbuild::CodeValue& page, uint32_t flags, const std::string& textFile,
                                  uint32_t delay, uint32_t version) {
    qrvbuild::ActionHeader header;
    header.target = kPrinter;
    header.code = kPrintCode;
    qrvbuild::FieldWriter record = qrvbuild::ActionBase(header, version);
    // The first option looks for the text file beside the publication, by its name alone.
    qrvbuild::PrinterFields(record, page, flags, textFile, textFile.empty() ? 0 : 1, 0);
    return {qrvbuild::eventkind::kPrinter, record, delay};
}

// Puts the whole quiz into a single event whose delays give the order: answers at 0, 100 and 200,
// the score line at 300, its line end at 310. The line must come after the answers, since it reads
// their totals. Callers may append later actions to events.front(), as the demo does with its
// print requests at 400 and 500, so keep that one event and its timing.
qrvbuild::PageBehaviour ScoreReport(const std::string& fileName, uint32_t version) {
    qrvbuild::StoreInfoValues line;
    line.sourceKind = kExpressionText;
    line.source = "\"Score: \" & SCORE_CORRECT & \" of \" & SCORE_TOTAL & \" (\" & SCORE_PERCENT & \"%)\"";
    line.variableName = "SCORE_LINE";
    line.fileName = fileName;
    // Set on the score line alone: the line end goes to the same file afterwards and must not
    // replace what was just written.
    line.replace = 1;
    qrvbuild::StoreInfoValues lineEnd;
    lineEnd.sourceKind = kWrittenText;
    lineEnd.source = "\n";
    lineEnd.fileName = fileName;
    qrvbuild::PageEvent quiz;
    quiz.actions = {Answer(true, 0, version), Answer(false, 100, version), Answer(true, 200, version),
                    Store(line, 300, version), Store(lineEnd, 310, version)};
    qrvbuild::PageBehaviour behaviour;
    behaviour.events = {quiz};
    return behaviour;
}

// The fields are written in sequence without names, so their order and widths are the format;
// moving or resizing one shifts all that follow.
qrvbuild::FieldWriter PublicationPropertiesRecord(const PublicationRootFields& fields) {
    qrvbuild::FieldWriter record;
    // The time-out page is written as a class code: timeOutPage 1 gives (0,4,1), while 0 gives
    // (0,0,0), with the kind cleared too.
    record.Bool(fields.caption)
        .String(fields.title)
        .U32(fields.frameStyle)
        .I32(fields.positionX)
        .I32(fields.positionY)
        .I32(fields.width)
        .I32(fields.height)
        .Bool(fields.displayModeChange)
        .Bool(fields.fullScreen)
        .U32(fields.windowStyle)
        .U32(fields.flags)
        .U32(fields.timeOutSeconds)
        .Code(0, fields.timeOutPage ? 4 : 0, fields.timeOutPage)
        .Code(0, 0, 0)
        .U32(fields.exitDelaySeconds)
        .String(fields.exitPassword)
        .U8(fields.displayModeIndex);
    return record;
}

// Here fields supplies just the colour depth, container library, default cursor and chapters.
// Title, window and time-out come from the given properties record, and changing them in fields
// has no effect on it.
void AddPublicationRoot(qrvbuild::PublicationBuilder& builder, const PublicationRootFields& fields,
                        const qrvbuild::FieldWriter& properties) {
    qrvbuild::FolderBuilder& publication = builder.Root().NamedClass(kPublicationCategory, kPublicationKind);
    publication.Data(qrvbuild::FieldWriter().U32(fields.colourDepth));
    // The anonymous records are added without a key, so keep their sequence: search dictionary,
    // container library, properties.
    publication.AnonymousRecord(qrvbuild::FieldWriter().U32(0)); // no search dictionary
    publication.AnonymousRecord(qrvbuild::FieldWriter().U8(fields.containerLibrary ? 1 : 0));
    qrvbuild::FolderBuilder& propertiesFolder = publication.AnonymousRecord(properties);
    // The cursor's identifier is followed by an empty one, both inside the properties folder;
    // without a cursor path neither is written.
    if (!fields.defaultCursor.path.empty()) {
        qrvbuild::AddResourceIdentifier(propertiesFolder,
                                        qrvbuild::ResourceIdentifierRecord(fields.defaultCursor));
        qrvbuild::AddResourceIdentifier(propertiesFolder, qrvbuild::ResourceIdentifierRecord({}));
    }
    for (const DemoChapter& chapter : fields.chapters) {
        qrvbuild::ChapterPropertiesFields chapterFields;
        chapterFields.ownWindow = chapter.ownWindow;
        chapterFields.title = chapter.title;
        // A chapter of a fixed size keeps its pages at their design size; one without a size lets pages
        // with stretching objects follow the window.
        chapterFields.width = chapter.fixedSize ? chapter.pageWidth : 0;
        chapterFields.height = chapter.fixedSize ? chapter.pageHeight : 0;
        // Window size and position are the same for each chapter and are written even when
        // ownWindow is false.
        chapterFields.windowWidth = 320;
        chapterFields.windowHeight = 240;
        chapterFields.positionX = 90;
        chapterFields.positionY = 10;
        AddDemoPages(builder,
                     qrvbuild::AddChapter(publication, chapter.number,
                                          qrvbuild::ChapterPropertiesData(chapterFields), {}),
                     chapter);
    }
}

// Derives the properties from the same fields, so the two parts of the root agree; use the other
// overload to supply a different record.
void AddPublicationRoot(qrvbuild::PublicationBuilder& builder, const PublicationRootFields& fields) {
    AddPublicationRoot(builder, fields, PublicationPropertiesRecord(fields));
}

} // namespace qrvdemo
