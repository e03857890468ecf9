/*
 * Checks what a store-information action reads, computes and writes when the score manager handles
 * it. The tests but the last describe the action as a StoreSpec, pass it through Store and compare
 * the variable's value and the bytes on disk; the last reads the action from a built record and
 * uses Deliver. Where links and names outside the tree are tried, the files' contents and the
 * captured log lines tell what was refused.
 */
#include "ServicesFixture.h"

#include "platform/winsys/EventLog.h"
#include "qrvfile/BuiltFile.h"
#include "support/builder/EventRecords.h"

namespace {

class StoreInfoTest : public ServicesFixture {};

TEST_F(StoreInfoTest, TextOfEachSourceKind) {
    struct Case {
        const char* title;
        StoreSpec spec;
        const char* expected;
    };
    // The explicit length keeps what follows the embedded zero: 8 + 2 + 8 + 1 + 5 bytes, and the
    // literal's own terminator as the 25th. The expected text stops at the embedded zero and has
    // LF for CR LF.
    Put("c/pub/in.txt", std::string("line one\r\nline two\0after", 25));
    Put("tmp/t.txt", "from the temporary directory");
    Variable("Name").SetText("Ann");
    Variable("FileName").SetText("t.txt");
    const std::vector<Case> cases = {
        {"as written", {.kind = 0, .source = "plain words"}, "plain words"},
        {"a variable's value", {.kind = 1, .source = "name"}, "Ann"},
        {"an unset variable", {.kind = 1, .source = "Unset"}, ""},
        {"a file beside the publication, up to its zero byte",
         {.kind = 2, .source = "IN.TXT"},
         "line one\nline two"},
        {"dot-dot stays at the drive's root",
         {.kind = 2, .source = "..\\..\\..\\pub\\in.txt"},
         "line one\nline two"},
        {"a file in the temporary directory named by a variable",
         {.kind = 2, .source = "FileName", .sourceInTemp = true, .sourceIsVariable = true},
         "from the temporary directory"},
        {"an expression", {.kind = 3, .source = "left(Name, 2) & length(Name)"}, "An3"},
        {"an unknown kind", {.kind = 7, .source = "ignored"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // With old text in place, the cases that expect an empty result show that the variable was
        // really overwritten and not just left empty.
        Variable("OUT").SetText("before");
        StoreSpec spec = c.spec;
        spec.variable = "OUT";
        spec.replace = true;
        EXPECT_TRUE(Store(spec));
        EXPECT_EQ(Value("OUT"), c.expected);
    }
    EXPECT_NE(manager.GetVariableList()->Find("Unset"), nullptr) << "reading a variable creates it";
}

// The variable keeps LF while the file gets CR LF, so two appends of "a\n" give 4 characters in V
// and 6 bytes in out.txt. The replacing "b" then has to cut the file down to one byte.
TEST_F(StoreInfoTest, AppendingAndReplacingTheVariableAndTheFile) {
    const StoreSpec append{.kind = 0, .source = "a\n", .file = "out.txt", .variable = "V"};
    Store(append);
    Store(append);
    EXPECT_EQ(Value("V"), "a\na\n");
    EXPECT_EQ(Get("c/pub/out.txt"), "a\r\na\r\n") << "text mode writes CR LF";

    StoreSpec replace = append;
    replace.source = "b";
    replace.replace = true;
    Store(replace);
    EXPECT_EQ(Value("V"), "b");
    EXPECT_EQ(Get("c/pub/out.txt"), "b");
}

TEST_F(StoreInfoTest, AnUnreadableSourceLeavesTheVariableAndTheFileAlone) {
    Put("c/pub/out.txt", "old content");
    // A file that does not exist, a directory and an empty name. Replace is set, so an output
    // opened or cleared before the source was read would lose its old content.
    for (const char* source : {"missing.txt", "C:\\pub", ""}) {
        SCOPED_TRACE(source);
        Variable("V").SetText("keep");
        Store({.kind = 2, .source = source, .file = "out.txt", .variable = "V", .replace = true});
        EXPECT_EQ(Value("V"), "keep");
        EXPECT_EQ(Get("c/pub/out.txt"), "old content");
    }
}

TEST_F(StoreInfoTest, StatementsChangeVariablesAndStoreNothing) {
    // The statements run in order: x becomes 5, then y becomes 10. The variable and file named
    // here must stay uncreated, even with replace set.
    Store({.kind = 4, .source = "x = 5 ; y = x * 2", .file = "out.txt", .variable = "V", .replace = true});
    EXPECT_EQ(Value("y"), "10");
    // Find and not Value, since Value would create V and hide the result.
    EXPECT_EQ(manager.GetVariableList()->Find("V"), nullptr);
    EXPECT_FALSE(Exists("c/pub/out.txt"));
}

TEST_F(StoreInfoTest, WhereTheOutputFileGoes) {
    struct Case {
        const char* title;
        StoreSpec spec;
        const char* written;
    };
    Variable("Target").SetText("C:\\elsewhere.txt");
    const std::vector<Case> cases = {
        {"beside the publication", {.file = "out.txt"}, "c/pub/out.txt"},
        {"in the temporary directory", {.file = "out.txt", .fileInTemp = true}, "tmp/out.txt"},
        {"named by a variable", {.file = "target", .fileIsVariable = true}, "c/elsewhere.txt"},
        {"dot-dot stays at the drive's root", {.file = "..\\..\\..\\up.txt"}, "c/up.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        StoreSpec spec = c.spec;
        // Each case stores its own title, so a file left by another case cannot pass for this
        // one's.
        spec.source = c.title;
        spec.replace = true;
        Store(spec);
        EXPECT_EQ(Get(c.written), c.title);
    }
}

TEST_F(StoreInfoTest, ARelativePublicationDirectoryStaysWhereItWasGiven) {
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    manager.SetPublicationDirectory("pub");
    const StoreSpec append{.source = "x", .file = "out.txt"};
    // A decoy: if the relative "pub" were resolved again from inside C:\pub, it would find this
    // directory, and out.txt beside the publication would hold one "x" instead of two.
    std::filesystem::create_directories(Path("c/pub/pub"));
    Store(append);
    Store(append);
    EXPECT_EQ(Get("c/pub/out.txt"), "xx") << "the second action does not look for pub inside pub";
}

TEST_F(StoreInfoTest, OnlyRegularFilesAreWritten) {
    std::filesystem::create_directories(Path("c/pub/folder"));
    // Creates the variable without giving it text; the third spec takes its file name from it.
    Variable("Empty");
    for (const StoreSpec& spec : {StoreSpec{.file = "folder", .replace = true}, StoreSpec{.file = "folder"},
                                  StoreSpec{.file = "Empty", .fileIsVariable = true}}) {
        Store(spec);
        EXPECT_TRUE(std::filesystem::is_directory(Path("c/pub/folder")));
    }
    EXPECT_TRUE(std::filesystem::is_empty(Path("c/pub/folder")));
}

TEST_F(StoreInfoTest, ALinkInASharedTemporaryDirectoryIsNeverFollowed) {
    using std::filesystem::perms;
    // Writable by everyone with the sticky bit set, the usual mode of /tmp.
    std::filesystem::permissions(Path("tmp"), perms::all | perms::sticky_bit);
    Put("victim.txt", "secret");
    std::filesystem::create_symlink(Path("victim.txt"), Path("tmp/link.txt"));

    // The append has to come first, while the link is still there: the replacing store below puts
    // a regular file in the link's place and leaves the link's target alone.
    Store({.source = "appended", .file = "link.txt", .fileInTemp = true});
    EXPECT_EQ(Get("victim.txt"), "secret");
    Store({.source = "replaced", .file = "link.txt", .replace = true, .fileInTemp = true});
    EXPECT_EQ(Get("victim.txt"), "secret");
    EXPECT_FALSE(std::filesystem::is_symlink(Path("tmp/link.txt")));
    EXPECT_EQ(Get("tmp/link.txt"), "replaced");
}

// A publication opened by its POSIX path: what it names is written inside its own tree and on the drives,
// and nowhere else; a refused name leaves an error in the log.
TEST_F(StoreInfoTest, APublicationWritesOnlyInsideItsTreeAndOnTheDrives) {
    std::filesystem::create_directories(Path("home/pub/sub"));
    std::filesystem::create_directories(Path("home/elsewhere"));
    // A link that lies inside the tree but leads out of it, so comparing the names alone would not
    // show that away\linked.txt ends up in home/elsewhere.
    std::filesystem::create_directory_symlink(Path("home/elsewhere"), Path("home/pub/away"));
    manager.SetPublicationDirectory(Path("home/pub").c_str());
    std::vector<std::string> log;
    SetEventLogCapture([&](const std::string& line) { log.push_back(line); });
    struct Case {
        const char* title;
        std::string file;
        const char* written; // null: refused, nothing written anywhere
    };
    // QRV_DRIVES maps only C, so Q: falls to a drive_q directory under XDG_DATA_HOME. Two dot-dots
    // from home/pub lead to the test's root, which is why climbed.txt is looked for there below.
    const std::vector<Case> cases = {
        {"inside the tree", "sub\\in.txt", "home/pub/sub/in.txt"},
        {"on a mapped drive", "C:\\pub\\on-drive.txt", "c/pub/on-drive.txt"},
        {"on an unmapped drive", "Q:\\private.txt", "xdg/qrvplayer/drive_q/private.txt"},
        {"an absolute POSIX name", Path("home/absolute.txt"), nullptr},
        {"climbing out with dot-dot", "..\\..\\climbed.txt", nullptr},
        {"through a link to a directory outside", "away\\linked.txt", nullptr},
    };
    for (const Case& c : cases) {
        for (const bool replace : {true, false}) {
            SCOPED_TRACE(std::string(c.title) + (replace ? ", replacing" : ", appending"));
            log.clear();
            Store({.source = "text", .file = c.file, .replace = replace});
            if (c.written != nullptr) {
                EXPECT_EQ(Get(c.written), "text");
                // Without this the appending round would find the replacing round's file and end
                // with "texttext".
                std::filesystem::remove(Path(c.written));
            } else {
                ASSERT_EQ(log.size(), 1u);
                EXPECT_NE(log[0].find("\"ev\":\"error\""), std::string::npos) << log[0];
            }
        }
    }
    // The files are checked as well as the log, since a logged error alone would not prove that
    // nothing was written.
    EXPECT_FALSE(Exists("home/absolute.txt"));
    EXPECT_FALSE(Exists("climbed.txt"));
    EXPECT_TRUE(std::filesystem::is_empty(Path("home/elsewhere")));
    SetEventLogCapture(nullptr);
}

// A link placed at the name is never followed by an append, in any directory; the refused write is logged.
TEST_F(StoreInfoTest, AnAppendNeverFollowsALinkAtTheName) {
    Put("victim.txt", "secret");
    std::filesystem::create_symlink(Path("victim.txt"), Path("c/pub/link.txt"));
    std::vector<std::string> log;
    SetEventLogCapture([&](const std::string& line) { log.push_back(line); });
    Store({.source = "appended", .file = "link.txt"});
    // The capture holds a reference to the local vector, so it is removed before an assertion can
    // leave the test.
    SetEventLogCapture(nullptr);
    EXPECT_EQ(Get("victim.txt"), "secret");
    ASSERT_EQ(log.size(), 1u);
    // The name itself is allowed here, so the log has a file_written event with ok false, not the
    // error event of a refused name.
    EXPECT_NE(log[0].find("\"ev\":\"file_written\""), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("\"ok\":false"), std::string::npos) << log[0];
}

TEST_F(StoreInfoTest, ARecordWithoutTheOptionalBytesUsesThePublicationsDirectory) {
    using namespace qrvbuild;
    Put("c/pub/in.txt", "beside the publication");
    Put("tmp/in.txt", "in the temporary directory");
    FieldWriter full = ActionBase({{0, 0, 4}, QRVScoreManager::kStoreInfoAction, {}, {}, 0}, 0x4000000);
    StoreInfoFields(full, {.sourceKind = 2,
                           .source = "in.txt",
                           .fileName = "out.txt",
                           .variableName = "V",
                           .replace = 1,
                           .sourceInTemp = 1,
                           .fileInTemp = 1});
    // Drops the record's last four bytes, and the two temporary-directory flags with them; the
    // action then has to behave as if those flags were zero.
    const FieldWriter older = full.Truncated(full.Size() - 4);

    struct Case {
        const char* title;
        // A reference, so the writers have to outlive the cases; both are locals of the test.
        const FieldWriter& record;
        const char* text;
        const char* written;
    };
    // An in.txt lies in both directories with different text, so V tells which one was read and
    // the output's place tells where the action wrote. Replace is set, so the second case does not
    // append to the first one's V.
    for (const Case& c : {Case{"with the optional bytes", full, "in the temporary directory", "tmp/out.txt"},
                          Case{"without them", older, "beside the publication", "c/pub/out.txt"}}) {
        SCOPED_TRACE(c.title);
        PublicationBuilder builder;
        builder.Root().ClassRecord(kEventCategory, eventkind::kStoreInfo, c.record);
        ASSERT_TRUE(builder.WriteFile(Path("pub.qrv")));
        QRVCompiledFile file(new KXWin32File(Path("pub.qrv").c_str()));
        ASSERT_TRUE(file.Open(false, false));
        // The record is the root's only entry, hence index 0; it has to be opened before the
        // action reads its fields.
        OpenTopLevel(file, 0);
        QRVStoreInfoObjectAction action;
        action.Read(file);
        EXPECT_TRUE(Deliver(action));
        EXPECT_EQ(Value("V"), c.text);
        EXPECT_EQ(Get(c.written), c.text);
    }
}

} // namespace
