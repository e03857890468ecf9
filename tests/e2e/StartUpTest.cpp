// The player's start-up as a user meets it: the built program on the headless backend.
#include "e2e/PlayerProcess.h"
#include "qrvdemo/PublicationRootWriter.h"
#include "support/builder/PublicationBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using qrvbuild::FieldWriter;
using qrvbuild::PublicationBuilder;
using qrvdemo::PublicationRootFields;

// Gives each test an empty directory of its own, in which it builds its publications and from
// which it hands paths to the player. Nothing is removed afterwards, so the files of a failed test
// stay until its next run.
class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory is told apart by the test's name alone, so two processes running the same
        // test at once would share it.
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Directory = fs::path(::testing::TempDir()) / "qrv_startup" / test->name();
        // Leftovers would break a second run: mkfifo and copy_file fail on a name that exists, and
        // a show.qrv from before would be found where none is expected.
        fs::remove_all(m_Directory);
        fs::create_directories(m_Directory);
    }

    std::string PathOf(const std::string& name) const { return (m_Directory / name).string(); }

    // Returns the path even when writing failed, as an ASSERT cannot be used in a function that
    // returns a value; the failure is recorded and the test goes on.
    std::string Write(const std::string& name, const PublicationBuilder& builder) const {
        std::string path = PathOf(name);
        EXPECT_TRUE(builder.WriteFile(path));
        return path;
    }

    // For runs with the default program and environment; tests that need another of either call
    // RunPlayer themselves.
    PlayerRun Play(const std::vector<std::string>& arguments, const std::string& script = "") const {
        return RunPlayer(arguments, script, m_Directory.string());
    }

    fs::path m_Directory;
};

// Matches the raw text of each log line, so it depends on the log writing its keys without spaces
// around the colon.
std::vector<std::string> MessageBoxLines(const PlayerRun& run) {
    std::vector<std::string> boxes;
    for (const std::string& line : run.logLines) {
        if (line.find("\"ev\":\"message_box\"") != std::string::npos)
            boxes.push_back(line);
    }
    return boxes;
}

// The shared expectation for every publication that cannot be opened or read: exit status 1 and
// exactly one warning box. A failure is reported at a line in here, so callers that loop add a
// SCOPED_TRACE to tell their cases apart.
void ExpectMissingPublicationReported(const PlayerRun& run) {
    EXPECT_EQ(run.exitStatus, 1);
    std::vector<std::string> boxes = MessageBoxLines(run);
    // Guards boxes[0]. It leaves only this helper, and the calling test continues.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("\"text\":\"Cannot find publication file!!\""), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("\"caption\":\"QRV\""), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("\"icon\":\"warning\""), std::string::npos) << boxes[0];
}

TEST_F(StartUpTest, MissingFileIsReportedAndTheRunFails) {
    ExpectMissingPublicationReported(Play({PathOf("absent.qrv")}));
}

// The file does exist under the name without quotes, so the message can only come from the quotes
// being kept.
TEST_F(StartUpTest, QuotesOnTheCommandLineArePartOfThePath) {
    PublicationBuilder builder;
    qrvdemo::AddPublicationRoot(builder, PublicationRootFields());
    std::string path = Write("quoted.qrv", builder);
    ExpectMissingPublicationReported(Play({"\"" + path + "\""}));
}

TEST_F(StartUpTest, ArgumentsJoinedBySpacesNameOnePublication) {
    PublicationBuilder builder;
    qrvdemo::AddPublicationRoot(builder, PublicationRootFields());
    std::string path = Write("my demo.qrv", builder);
    // Joined by one space the two arguments give the path of "my demo.qrv". Taken singly, the
    // first names no file and the run would end with the message box.
    PlayerRun run = Play({PathOf("my"), "demo.qrv"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(MessageBoxLines(run).empty());
}

// A valid root is created through the class registry: the run gets past the load without a message and
// ends normally when the publication has no page to show.
TEST_F(StartUpTest, ValidRootLoadsAndAPublicationWithoutPagesEndsQuietly) {
    PublicationBuilder builder;
    qrvdemo::AddPublicationRoot(builder, PublicationRootFields());
    PlayerRun run = Play({Write("demo.qrv", builder)});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(MessageBoxLines(run).empty());
}

// Without arguments the player looks beside itself under its own name with the extension "qrv".
TEST_F(StartUpTest, WithoutArgumentsThePublicationBesideTheProgramIsPlayed) {
    // The copy gives the program a name and a directory that the test controls: "show" has to look
    // for "show.qrv" beside it.
    std::string program = PathOf("show");
    fs::copy_file(QRV_PLAYER_BINARY, program);
    // Run before show.qrv is written, this shows that the later success comes from that very file.
    ExpectMissingPublicationReported(RunPlayer({}, "", m_Directory.string(), program));

    PublicationBuilder builder;
    qrvdemo::AddPublicationRoot(builder, PublicationRootFields());
    Write("show.qrv", builder);
    PlayerRun run = RunPlayer({}, "", m_Directory.string(), program);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(MessageBoxLines(run).empty());
}

// Neither a FIFO nor a directory is a publication: the run says so at once instead of waiting on it.
TEST_F(StartUpTest, AFifoOrADirectoryIsAMissingPublication) {
    // Mode 0600 lets the player's own user open the FIFO, so permissions are not what turns it
    // away. A plain open for reading would block here, as nobody writes to it.
    ASSERT_EQ(mkfifo(PathOf("pipe.qrv").c_str(), 0600), 0);
    fs::create_directories(PathOf("folder.qrv"));
    ExpectMissingPublicationReported(Play({PathOf("pipe.qrv")}));
    ExpectMissingPublicationReported(Play({PathOf("folder.qrv")}));
}

// A disc mounted without a character-set option: the name on the command line is the raw bytes on disk.
TEST_F(StartUpTest, APublicationWhoseNameIsNotUtf8IsOpenedByItsRawName) {
    PublicationBuilder builder;
    qrvdemo::AddPublicationRoot(builder, PublicationRootFields());
    // The full stop ends the hex escape; a hex digit in its place would be read as part of it. The
    // byte E9 announces a three-byte sequence in UTF-8, and with a full stop after it the name is
    // not valid.
    const std::string path = Write("Caf\xE9.qrv", builder);
    PlayerRun run = Play({path});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(MessageBoxLines(run).empty());
}

// The publication is valid, so the refusal is due to the script alone. Its exit status is 2, apart
// from the 1 of a missing publication, and standard error names the variable at fault.
TEST_F(StartUpTest, AScriptThatIsNoRegularFileIsRefusedLikeAMissingOne) {
    PublicationBuilder builder;
    qrvdemo::AddPublicationRoot(builder, PublicationRootFields());
    const std::string publication = Write("demo.qrv", builder);
    ASSERT_EQ(mkfifo(PathOf("pipe.script").c_str(), 0600), 0);
    fs::create_directories(PathOf("folder.script"));
    for (const std::string& script :
         {PathOf("missing.script"), PathOf("pipe.script"), PathOf("folder.script")}) {
        SCOPED_TRACE(script);
        PlayerRun run =
            RunPlayer({publication}, "", m_Directory.string(), QRV_PLAYER_BINARY, {"QRV_SCRIPT=" + script});
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_NE(run.standardError.find("QRV_SCRIPT"), std::string::npos) << run.standardError;
    }
}

// A log that takes no bytes (a full device, a FIFO that nobody reads) is said once on standard error; the
// run itself goes on and ends as it would.
TEST_F(StartUpTest, ALogThatCannotBeWrittenIsReportedOnce) {
    PublicationBuilder builder;
    qrvdemo::AddPublicationRoot(builder, PublicationRootFields());
    const std::string publication = Write("demo.qrv", builder);
    ASSERT_EQ(mkfifo(PathOf("pipe.log").c_str(), 0600), 0);
    // The two fail at different points: /dev/full opens and then refuses each write, while a FIFO
    // without a reader already holds up or fails the open. The explicit std::string gives both
    // list elements one type, which the loop needs.
    for (const std::string& log : {std::string("/dev/full"), PathOf("pipe.log")}) {
        SCOPED_TRACE(log);
        PlayerRun run =
            RunPlayer({publication}, "", m_Directory.string(), QRV_PLAYER_BINARY, {"QRV_LOG=" + log});
        EXPECT_EQ(run.exitStatus, 0);
        // Counts the lines of the whole standard error, so an unrelated warning fails this as well
        // as a repeated one.
        EXPECT_EQ(std::count(run.standardError.begin(), run.standardError.end(), '\n'), 1)
            << run.standardError;
        EXPECT_NE(run.standardError.find("QRV_LOG"), std::string::npos) << run.standardError;
    }
}

// One way to spoil a publication. The name serves both as the trace and as the file's name, so it
// must be unique and fit for a path; build gets a fresh, empty builder.
struct BrokenFile {
    const char* name;
    std::function<void(PublicationBuilder&)> build;
};

TEST_F(StartUpTest, UnreadableRootIsReportedAsAMissingPublication) {
    // Some of the lambdas below hold this by reference, so it has to outlive the loop that calls
    // them.
    const PublicationRootFields fields;
    // The cases go from an empty file through a damaged header and folder to a damaged root
    // object. The two that build the root by hand differ only in NamedClass's second argument, 2
    // against 1, so the class is the only thing that sets them apart.
    const BrokenFile cases[] = {
        {"empty", [](PublicationBuilder& b) { b.CutTo(0); }},
        {"header_cut",
         [](PublicationBuilder& b) {
             b.Root();
             b.CutTo(6);
         }},
        {"no_root_folder", [](PublicationBuilder& b) { b.TopLevel(1); }},
        {"empty_root", [](PublicationBuilder& b) { b.Root(); }},
        {"root_past_the_end",
         [&](PublicationBuilder& b) {
             qrvdemo::AddPublicationRoot(b, fields);
             b.AdjustFolderLength(0, 64);
         }},
        {"entry_past_its_folder",
         [&](PublicationBuilder& b) {
             qrvdemo::AddPublicationRoot(b, fields);
             b.Root().AdjustLastLength(1000);
         }},
        {"root_of_another_class",
         [](PublicationBuilder& b) { b.Root().NamedClass(0, 2).Data(FieldWriter().U32(24)); }},
        {"no_properties",
         [](PublicationBuilder& b) { b.Root().NamedClass(0, 1).Data(FieldWriter().U32(24)); }},
        {"properties_cut_short",
         [&](PublicationBuilder& b) {
             // The third argument takes the place of the full properties record, so the rest of
             // the root is written as usual.
             qrvdemo::AddPublicationRoot(b, fields,
                                         qrvdemo::PublicationPropertiesRecord(fields).Truncated(3));
         }},
        {"file_cut_in_the_root",
         [&](PublicationBuilder& b) {
             qrvdemo::AddPublicationRoot(b, fields);
             // The cut is measured from where the root folder starts, which is known only once the
             // root has been added.
             b.CutTo(b.FolderFileOffset(0) + 20);
         }},
    };
    for (const BrokenFile& broken : cases) {
        SCOPED_TRACE(broken.name);
        PublicationBuilder builder;
        broken.build(builder);
        ExpectMissingPublicationReported(Play({Write(std::string(broken.name) + ".qrv", builder)}));
    }
}

} // namespace
