// Expressions and stored information over a whole run: page 1 scores answers and runs statements, stores
// a line computed by an expression and a function's result in a text file beside the publication, and
// expression conditions choose the page that comes next.
#include "e2e/E2EPublication.h"
#include "qrvdemo/PublicationRootWriter.h"
#include "support/builder/PublicationBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using e2e::ColouredPage;
using e2e::Event;
using e2e::EventIf;
using e2e::Goto;
using e2e::PageCode;
using e2e::ScoreAnswer;
using e2e::ScoreQuestion;
using e2e::StoreInfo;

constexpr uint32_t kRed = 0x000000FF, kGreen = 0x0000FF00, kBlue = 0x00FF0000;
constexpr uint8_t kAsWritten = 0, kVariable = 1, kExpression = 3, kStatements = 4;
constexpr const char* kResultFile = "result.txt";

qrvbuild::PageAction Store(uint8_t sourceKind, const std::string& source, const std::string& variable,
                           const std::string& fileName, bool replace, uint32_t delay) {
    qrvbuild::StoreInfoValues values;
    values.sourceKind = sourceKind;
    values.source = source;
    values.variableName = variable;
    values.fileName = fileName;
    values.replace = replace ? 1 : 0;
    return StoreInfo(values, delay);
}

qrvbuild::PageAction Statements(const std::string& statements, uint32_t delay) {
    return Store(kStatements, statements, "", "", false, delay);
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

using ExpressionRunTest = e2e::PlayerTest;

// Page 1 scores by 200 ms. At 300 ms an expression makes the score line, kept in LINE and written over
// the file, at 320 ms the line's end is appended, at 340 ms the function's result and its end. At 400 ms
// page 2 follows when at least half was right, page 3 otherwise.
TEST_F(ExpressionRunTest, StoredLinesAndTheNextPageFollowTheScore) {
    struct Case {
        const char* name;
        std::vector<qrvbuild::PageAction> scoring;
        std::string function;
        uint32_t page;
        std::string file;
    };
    const Case cases[] = {
        {"two of three answers right",
         {ScoreAnswer(5, 0, 1), ScoreAnswer(5, 50, 1), ScoreAnswer(0, 100),
          Statements("NAME = \"ada\" ; SHORT = left(NAME, 2)", 150)},
         "toupper(NAME) & \"/\" & SHORT",
         kGreen,
         "Score: 2 of 3 (66%)\r\nADA/ad\r\n"},
        {"one of three answers right",
         {ScoreAnswer(5, 0, 1), ScoreAnswer(0, 50), ScoreAnswer(0, 100)},
         "word(\"one two three\", 2) & word(\"one two three\", -1)",
         kBlue,
         "Score: 1 of 3 (33%)\r\ntwo3\r\n"},
        {"half of the questions after a reset",
         {ScoreAnswer(0, 0), e2e::ResetScore(50), ScoreQuestion("q1", 3, 100), ScoreQuestion("q2", 0, 150)},
         "integer(\"7 apples\") * 2",
         kGreen,
         "Score: 1 of 2 (50%)\r\n14\r\n"},
        {"a score the statements set",
         {Statements(
             "SCORE_CORRECT = 3 ; SCORE_TOTAL = 4 ; SCORE_PERCENT = SCORE_CORRECT * 100 / SCORE_TOTAL", 0)},
         "length(LINE) & mid(LINE, 8, 6)",
         kGreen,
         "Score: 3 of 4 (75%)\r\n193 of 4\r\n"},
        {"statements that break off at their syntax error",
         {Statements("SCORE_CORRECT = 1 ; SCORE_TOTAL = 4 4 ; SCORE_PERCENT = 100", 0)},
         // SCORE_PERCENT was never set: it reads as empty, which is less than 50.
         "SCORE_PERCENT",
         kBlue,
         "Score: 1 of 4 (%)\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line =
            "\"Score: \" & SCORE_CORRECT & \" of \" & SCORE_TOTAL & \" (\" & SCORE_PERCENT & \"%)\"";
        const std::vector<qrvbuild::PageEvent> events = {
            Event(c.scoring),
            Event({Store(kExpression, line, "LINE", kResultFile, true, 300),
                   Store(kAsWritten, "\n", "", kResultFile, false, 320),
                   Store(kExpression, c.function, "", kResultFile, false, 340),
                   Store(kAsWritten, "\n", "", kResultFile, false, 360)}),
            EventIf("SCORE_PERCENT >= 50", {Goto(PageCode(2), 400)}),
            EventIf("SCORE_PERCENT < 50", {Goto(PageCode(3), 400)}),
        };
        e2e::Publication publication;
        publication.chapters = {
            {1,
             false,
             "Quiz",
             {ColouredPage(1, kRed, events), ColouredPage(2, kGreen), ColouredPage(3, kBlue)}}};
        EXPECT_EQ(ColoursAt(publication, {250, 700}, 800), std::vector<uint32_t>({kRed, c.page}));
        EXPECT_EQ(ReadFile(ShotPath(kResultFile)), c.file);
    }
}

// The kind-1 source copies a variable; a condition that does not parse never holds, so its page is not
// shown, while the one that does parse still decides.
TEST_F(ExpressionRunTest, AVariableIsCopiedToTheFileAndABrokenConditionNeverHolds) {
    const std::vector<qrvbuild::PageEvent> events = {
        Event({Statements("GREETING = \"hello\" & \" \" & (2 + 3)", 0),
               Store(kVariable, "GREETING", "COPY", kResultFile, true, 100),
               Store(kVariable, "COPY", "", kResultFile, false, 150)}),
        EventIf("GREETING = (", {Goto(PageCode(3), 300)}),
        EventIf("contains(COPY, \"hello\")", {Goto(PageCode(2), 400)}),
    };
    e2e::Publication publication;
    publication.chapters = {
        {1, false, "Quiz", {ColouredPage(1, kRed, events), ColouredPage(2, kGreen), ColouredPage(3, kBlue)}}};
    EXPECT_EQ(ColoursAt(publication, {350, 700}, 800), std::vector<uint32_t>({kRed, kGreen}));
    EXPECT_EQ(ReadFile(ShotPath(kResultFile)), "hello 5hello 5");
}

// The demo's score chapter: its first page scores three answers and writes the line beside the publication.
TEST_F(ExpressionRunTest, TheDemoScoreChapterWritesItsScoreLine) {
    qrvbuild::PublicationBuilder builder;
    qrvdemo::PublicationRootFields fields;
    fields.chapters = {{4, {7}, false, "Score"}};
    fields.chapters[0].firstPage = qrvdemo::ScoreReport("score.txt", builder.Version());
    qrvdemo::AddPublicationRoot(builder, fields);
    const std::string path = ShotPath("demo.qrv");
    ASSERT_TRUE(builder.WriteFile(path));
    m_Run = RunPlayer({path}, "600 end\n", m_Directory.string());
    EXPECT_EQ(m_Run.exitStatus, 0);
    EXPECT_EQ(ReadFile(ShotPath("score.txt")), "Score: 2 of 3 (66%)\r\n");
}

} // namespace
