/*
 * Exercises storing a variable to a file when the reader is asked for the name, with the dialog
 * answered by a script. Each run starts a fresh harness and stores once; the tests then compare
 * the logged dialog, the files on the drive and the variable.
 */
#include "ServicesFixture.h"

#include "support/headless/Harness.h"

#include <memory>

namespace {

class SaveDialogTest : public ServicesFixture {
protected:
    void Run(const std::string& script) {
        KHarnessOptions options;
        options.script = script;
        // One harness at a time: ending one resets the window system that the next has set up.
        harness.reset();
        harness = std::make_unique<KHeadlessHarness>(options);
        Variable("V");
        Store({.source = "saved text",
               .file = "C:\\pub\\initial.txt",
               .variable = "V",
               .replace = true,
               .ask = true});
    }
    std::string DialogLine() {
        // Any count other than one comes back as a text stating the count, so the checks on the
        // line fail with a readable reason.
        const auto lines = harness->LogLinesOf("dialog");
        return lines.size() == 1 ? lines[0] : "<" + std::to_string(lines.size()) + " dialog lines>";
    }

    std::unique_ptr<KHeadlessHarness> harness;
};

bool Has(const std::string& line, const std::string& part) {
    return line.find(part) != std::string::npos;
}

TEST_F(SaveDialogTest, AnsweredWithANameWritesThere) {
    Run("10 answer OK C:\\chosen.txt\n");
    EXPECT_EQ(Get("c/chosen.txt"), "saved text");
    // The initial name is only a proposal: once another is typed, nothing may be written under it.
    EXPECT_FALSE(Exists("c/pub/initial.txt"));
    const std::string line = DialogLine();
    EXPECT_TRUE(Has(line, "\"title\":\"Saving information to file\"")) << line;
    EXPECT_TRUE(Has(line, "\"pattern\":\"*.TXT\"")) << line;
    EXPECT_TRUE(Has(line, "\"answer\":1")) << line;
}

TEST_F(SaveDialogTest, OkWithoutTypingKeepsTheInitialName) {
    Run("0 answer OK\n");
    EXPECT_EQ(Get("c/pub/initial.txt"), "saved text");
}

TEST_F(SaveDialogTest, CancelledOrUnansweredWritesNothing) {
    for (const char* script : {"0 answer CANCEL\n", ""}) {
        SCOPED_TRACE(script);
        Run(script);
        // The whole directory must be empty, which also rules out a partial file under another
        // name. A dialog left unanswered is logged with answer 2, just like a cancelled one.
        EXPECT_TRUE(std::filesystem::is_empty(Path("c/pub")));
        EXPECT_TRUE(Has(DialogLine(), "\"answer\":2")) << DialogLine();
        EXPECT_EQ(Value("V"), "saved text") << "the variable is stored before the dialog";
    }
}

} // namespace
