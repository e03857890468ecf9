/*
 * Turns short descriptions of publications into compiled files, has the player run them and reads
 * back what the run logged and drew. The action helpers start from a common command header and
 * append the fields of their kind; events collect these actions, pages the events, and
 * Publication::Write puts the whole tree into one file. PlayerTest::Play writes that file into the
 * directory SetUp made, so SetUp must have run, and keeps the run for the log readers. Shots are
 * read separately from their PNG files.
 */
#include "e2e/E2EPublication.h"

#include "platform/Surface.h"
#include "platform/backends/headless/PngWriter.h"
#include "support/builder/PageWriters.h"
#include "support/builder/PublicationBuilder.h"

#include <cstdlib>

namespace e2e {

namespace {

// The newest layout: actions carry their extra field and conditions their flags, which an expression
// condition needs.
constexpr uint32_t kFileVersion = 0x04000003;
constexpr qrvbuild::CodeValue kPlayer{0, 0, 1};
constexpr qrvbuild::CodeValue kScoreManager{0, 0, 4};
constexpr qrvbuild::CodeValue kPrinter{0, 0, 12};
constexpr uint32_t kPrintCode = 900;
constexpr uint32_t kBeepCode = 100, kGotoCode = 101, kExitCode = 102, kCloseViewCode = 104,
                   kScoreAnswerCode = 800, kResetScoreCode = 801, kStoreInfoCode = 802,
                   kScoreQuestionCode = 804;
// Tells a condition record that its name field holds an expression instead of a variable's name.
constexpr uint8_t kExpressionFlag = 0x2;

// The header is encoded for kFileVersion, the version Write gives the builder; the two must agree,
// or the records would not fit the file's layout.
qrvbuild::FieldWriter Command(const qrvbuild::CodeValue& target, uint32_t code) {
    qrvbuild::ActionHeader header;
    header.target = target;
    header.code = code;
    return qrvbuild::ActionBase(header, kFileVersion);
}

// The window position is the same for each chapter: with the default size, a chapter's own window
// covers 700 to 1000 across and 10 to 210 down.
qrvbuild::FieldWriter ChapterRecord(const Chapter& chapter) {
    qrvbuild::ChapterPropertiesFields fields;
    fields.ownWindow = chapter.ownWindow;
    fields.title = chapter.title;
    fields.width = chapter.width;
    fields.height = chapter.height;
    fields.positionX = 700;
    fields.positionY = 10;
    fields.windowWidth = chapter.windowWidth;
    fields.windowHeight = chapter.windowHeight;
    fields.extraStyle = chapter.extraStyle;
    return qrvbuild::ChapterPropertiesData(fields);
}

// Covers the page's own fields; its events and objects are added by Write. Page 7 gets the title
// "Page 7".
qrvbuild::FieldWriter PageRecord(const Page& page) {
    qrvbuild::PageFields fields;
    fields.colour = page.colour;
    fields.left = page.left;
    fields.top = page.top;
    fields.right = page.right;
    fields.bottom = page.bottom;
    fields.title = "Page " + std::to_string(page.number);
    fields.autoAdvanceMs = page.autoAdvanceMs;
    fields.autoAdvanceTarget = page.autoAdvanceTarget;
    fields.soundStopFlags = page.soundStopFlags;
    return qrvbuild::PageData(fields);
}

// Skips the four characters of "t": and lets strtol stop at the first non-digit, so "t":500, gives
// 500. A line without the field gives -1.
long TimeOfLine(const std::string& line) {
    const size_t at = line.find("\"t\":");
    return at == std::string::npos ? -1 : std::strtol(line.c_str() + at + 4, nullptr, 10);
}

} // namespace

bool Publication::Write(const std::string& path) const {
    qrvbuild::PublicationBuilder builder(kFileVersion);
    qrvbuild::FolderBuilder& publication =
        qrvbuild::AddPublicationFolder(builder.Root(), 24, {}, {}, containerLibrary);
    qrvbuild::AddPublicationProperties(publication, properties,
                                       qrvbuild::PublicationPropertiesData(properties));
    for (const Chapter& chapter : chapters) {
        qrvbuild::FolderBuilder& folder =
            qrvbuild::AddChapter(publication, chapter.number, ChapterRecord(chapter), {});
        for (const Page& page : chapter.pages) {
            qrvbuild::FolderBuilder& pageFolder =
                qrvbuild::AddPageWithEvents(folder, page.number, PageRecord(page), page.behaviour);
            // Calling an empty std::function would throw, and pages have no writer by default.
            if (page.objects)
                page.objects(pageFolder);
        }
    }
    // Media folders are created at the top level, outside the publication's folder, under the
    // number that is their map key.
    for (const auto& [number, bytes] : media)
        builder.TopLevel(number).Data(bytes);
    return builder.WriteFile(path);
}

qrvbuild::PageAction Beep(uint32_t delay) {
    return {qrvbuild::eventkind::kAction, Command(kPlayer, kBeepCode), delay};
}

qrvbuild::PageAction Goto(const qrvbuild::CodeValue& page, uint32_t delay) {
    qrvbuild::FieldWriter record = Command(kPlayer, kGotoCode);
    qrvbuild::GotoPageFields(record, {0, 0, 0}, page);
    return {qrvbuild::eventkind::kGotoPage, record, delay};
}

// Uses the record of a goto with both codes zero; the command code is what sets it apart from
// Goto.
qrvbuild::PageAction Exit(uint32_t delay) {
    qrvbuild::FieldWriter record = Command(kPlayer, kExitCode);
    qrvbuild::GotoPageFields(record, {0, 0, 0}, {0, 0, 0});
    return {qrvbuild::eventkind::kGotoPage, record, delay};
}

// Page and text file name are both written whatever the flags say.
qrvbuild::PageAction Print(const qrvbuild::CodeValue& page, uint32_t flags, uint32_t delay,
                           const std::string& textFile) {
    qrvbuild::FieldWriter record = Command(kPrinter, kPrintCode);
    qrvbuild::PrinterFields(record, page, flags, textFile, 0, 0);
    return {qrvbuild::eventkind::kPrinter, record, delay};
}

// The command is addressed to the view itself, not to the player. The view of a chapter with its
// own window has the chapter's number: CloseView(2, 500) closes the window of chapter 2 after 500
// ms.
qrvbuild::PageAction CloseView(int32_t number, uint32_t delay) {
    return {qrvbuild::eventkind::kAction, Command({0, 3, number}, kCloseViewCode), delay};
}

qrvbuild::PageAction ScoreAnswer(int32_t points, uint32_t delay, uint8_t correct) {
    qrvbuild::FieldWriter record = Command(kScoreManager, kScoreAnswerCode);
    qrvbuild::ScoreFields(record, correct, points, "");
    return {qrvbuild::eventkind::kScore, record, delay};
}

// The correct field stays 0, since a question counts as correct through its points.
qrvbuild::PageAction ScoreQuestion(const std::string& question, int32_t points, uint32_t delay) {
    qrvbuild::FieldWriter record = Command(kScoreManager, kScoreQuestionCode);
    qrvbuild::ScoreFields(record, 0, points, question);
    return {qrvbuild::eventkind::kScore, record, delay};
}

// The score fields are written although they are all empty, so that the record has the same shape
// as the other kScore actions.
qrvbuild::PageAction ResetScore(uint32_t delay) {
    qrvbuild::FieldWriter record = Command(kScoreManager, kResetScoreCode);
    qrvbuild::ScoreFields(record, 0, 0, "");
    return {qrvbuild::eventkind::kScore, record, delay};
}

qrvbuild::PageAction StoreInfo(const qrvbuild::StoreInfoValues& values, uint32_t delay) {
    qrvbuild::FieldWriter record = Command(kScoreManager, kStoreInfoCode);
    qrvbuild::StoreInfoFields(record, values);
    return {qrvbuild::eventkind::kStoreInfo, record, delay};
}

qrvbuild::FieldWriter VariableCondition(uint8_t op, const std::string& name, const std::string& value) {
    return qrvbuild::ConditionRecord(op, 0, name, value, kFileVersion);
}

// The expression takes the place of the variable's name; operator and value stay empty, and the
// flag marks the difference.
qrvbuild::FieldWriter ExpressionCondition(const std::string& expression) {
    return qrvbuild::ConditionRecord(0, kExpressionFlag, expression, "", kFileVersion);
}

Page ColouredPage(int32_t number, uint32_t colour, std::vector<qrvbuild::PageEvent> events) {
    Page page;
    page.number = number;
    page.colour = colour;
    page.behaviour.events = std::move(events);
    return page;
}

// Leaves the condition at its default; EventWhen and EventIf start from this event and set one.
qrvbuild::PageEvent Event(std::vector<qrvbuild::PageAction> actions) {
    qrvbuild::PageEvent event;
    event.actions = std::move(actions);
    return event;
}

// The value is stored as decimal text: a value of 2 with the default operator becomes operator 2
// and the text "2".
qrvbuild::PageEvent EventWhen(const std::string& variable, int value, qrvbuild::PageAction action,
                              uint8_t op) {
    qrvbuild::PageEvent event = Event({std::move(action)});
    event.condition = VariableCondition(op, variable, std::to_string(value));
    return event;
}

qrvbuild::PageEvent EventIf(const std::string& expression, std::vector<qrvbuild::PageAction> actions) {
    qrvbuild::PageEvent event = Event(std::move(actions));
    event.condition = ExpressionCondition(expression);
    return event;
}

// The needle includes the closing quote, so "dialog" does not match "dialog_end". Lines keep their
// order in the log.
std::vector<std::string> LinesOf(const PlayerRun& run, const std::string& ev) {
    const std::string needle = "\"ev\":\"" + ev + "\"";
    std::vector<std::string> lines;
    for (const std::string& line : run.logLines)
        if (line.find(needle) != std::string::npos)
            lines.push_back(line);
    return lines;
}

// Entry i belongs to line i of LinesOf for the same name; a line without a time gives -1 rather
// than being skipped, which keeps the two lists in step.
std::vector<long> TimesOf(const PlayerRun& run, const std::string& ev) {
    std::vector<long> times;
    for (const std::string& line : LinesOf(run, ev))
        times.push_back(TimeOfLine(line));
    return times;
}

long LastTime(const PlayerRun& run) {
    return run.logLines.empty() ? -1 : TimeOfLine(run.logLines.back());
}

// Reads the whole PNG on each call; use one Shot for many pixels.
uint32_t ShotPixel(const std::string& pngPath, int x, int y) {
    return Shot(pngPath).Pixel(x, y);
}

// A failed read drops the surface, so a null pointer is how Pixel recognises an unreadable shot.
Shot::Shot(const std::string& pngPath) : m_Surface(std::make_unique<KSurface>()) {
    if (!ReadSurfacePng(pngPath, *m_Surface))
        m_Surface.reset();
}

// Defined here because the header only declares KSurface, and unique_ptr needs the complete type
// to delete it.
Shot::~Shot() = default;

// The three bytes of a pixel are blue, green, red: 00 00 FF gives 0x000000FF, pure red. A real
// pixel has a zero top byte, so white (0x00FFFFFF) stays distinct from the failure value
// 0xFFFFFFFF.
uint32_t Shot::Pixel(int x, int y) const {
    if (!m_Surface || x < 0 || y < 0 || x >= m_Surface->width || y >= m_Surface->height)
        return 0xFFFFFFFFu;
    const uint8_t* pixel = m_Surface->Row(y) + x * 3;
    return uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2];
}

void PlayerTest::SetUp() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    m_Directory =
        std::filesystem::path(::testing::TempDir()) / "qrv_e2e" / test->test_suite_name() / test->name();
    // Without this, a shot left by an earlier run could be read as if this run had taken it.
    std::filesystem::remove_all(m_Directory);
    std::filesystem::create_directories(m_Directory);
}

// Set m_Program and m_Environment before the call. A second call in a test uses the same file path
// and replaces m_Run. If writing fails, the assertion leaves this method alone: the caller goes on
// with the previous m_Run.
void PlayerTest::Play(const Publication& publication, const std::string& script) {
    const std::string path = ShotPath("publication.qrv");
    ASSERT_TRUE(publication.Write(path));
    m_Run = RunPlayer({path}, script, m_Directory.string(), m_Program, m_Environment);
}

// Times 100 and 300 with end 500 give shots shot0.png and shot1.png, then the end. Answer i
// belongs to times[i], and endTime must lie after the last of them. A shot that was not taken
// answers 0xFFFFFFFF.
std::vector<uint32_t> PlayerTest::ColoursAt(const Publication& publication, const std::vector<long>& times,
                                            long endTime) {
    std::string script;
    for (size_t i = 0; i < times.size(); ++i)
        script += std::to_string(times[i]) + " shot " + ShotPath("shot" + std::to_string(i) + ".png") + "\n";
    script += std::to_string(endTime) + " end\n";
    Play(publication, script);
    EXPECT_EQ(m_Run.exitStatus, 0);
    std::vector<uint32_t> colours;
    for (size_t i = 0; i < times.size(); ++i)
        colours.push_back(ShotPixel(ShotPath("shot" + std::to_string(i) + ".png"), 2, 2));
    return colours;
}

} // namespace e2e
