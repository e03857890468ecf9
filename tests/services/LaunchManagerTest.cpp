// The launch manager: where a launch's file lies, what the reader is asked, and how documents,
// programs and web addresses are handed to the system.
#include "ServicesRun.h"

#include "platform/WinBase.h"
#include "platform/WinShell.h"
#include "platform/winsys/EventLog.h"
#include "services/QRVLaunchManager.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// Gives each test its own directory tree, mapped as drive C and as a CD-ROM drive E, with a bin
// directory that is searched for programs first. The environment is changed for the whole process,
// so the old values are saved before and put back after each test.
class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests do not share files, and whatever an
        // earlier run left there is removed before the directories are made.
        m_root = fs::path(::testing::TempDir()) /
                 (std::string("launch_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        for (const char* dir : {"c/pub/docs", "e/video", "bin"})
            fs::create_directories(m_root / dir);
        // Both values must be saved before the setenv calls below overwrite them; PATH is also
        // read back from the saved copy to build the new one.
        Save("QRV_DRIVES");
        Save("PATH");
        // The map reads "C=<root>/c;E=<root>/e:cdrom": entries are parted by semicolons, and the
        // suffix marks E as the disc drive that the CDROM cases resolve to.
        setenv("QRV_DRIVES",
               ("C=" + (m_root / "c").string() + ";E=" + (m_root / "e").string() + ":cdrom").c_str(), 1);
        // The test's bin directory comes first, so an xdg-open placed there is found before one
        // installed on the system. The old PATH stays behind it.
        setenv("PATH", ((m_root / "bin").string() + ":" + m_saved["PATH"]).c_str(), 1);
        // The path code has to be told to read the changed variables again; the same call follows
        // each later change of QRV_DRIVES, including the restoring one.
        ReloadPathEnvironment();
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved)
            setenv(name.c_str(), value.c_str(), 1);
        ReloadPathEnvironment();
        ResetRegistryForTesting();
    }
    void Save(const char* name) {
        // getenv answers null for a variable that is not set, which a std::string cannot be made
        // from, so such a variable is saved as empty text and restored as that.
        const char* value = std::getenv(name);
        m_saved[name] = value ? value : "";
    }
    void Put(const fs::path& path, const std::string& content, bool executable = false) {
        std::ofstream(path, std::ios::binary) << content;
        // The permissions are added to those the file already has. Without this step a file is
        // plain data, as setup.exe is in the test of documents and programs.
        if (executable)
            fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
    }
    // The publication as C:\pub\show.qrv.
    std::string Publication(const ServicesPublication& spec = {}) {
        // Writes the publication elsewhere, copies it over any show.qrv in the tree, and returns
        // the drive path that the map leads back to that copy.
        const std::string written = WriteServicesPublication("launch", spec);
        fs::copy_file(written, m_root / "c/pub/show.qrv", fs::copy_options::overwrite_existing);
        return "C:\\pub\\show.qrv";
    }
    // Only builds the action; the caller either asks ResolvePath about it or delivers it through
    // the application.
    static QRVLaunchAction Launch(const std::string& kind, const std::string& directory,
                                  const std::string& file, const std::string& parameters = "",
                                  bool quit = false) {
        QRVLaunchAction action =
            ServiceAction<QRVLaunchAction>(QRVLaunchManager::kReceiverNumber, QRVLaunchManager::kLaunch, 1);
        action.m_locationKind = kind.c_str();
        action.m_directory = directory.c_str();
        action.m_file = file.c_str();
        action.m_parameters = parameters.c_str();
        action.m_quitAfterLaunch = quit ? 1 : 0;
        return action;
    }

    fs::path m_root;
    std::map<std::string, std::string> m_saved;
};

TEST_F(LaunchTest, PathsResolveByTheirLocationKind) {
    KHeadlessHarness harness;
    ServicesApp app;
    ASSERT_TRUE(app.Load(Publication()));
    QRVLaunchManager& launcher = app.GetPublication()->GetLaunchManager();
    // The file name alone has 260 characters, so with its directory it is longer still. Such a
    // path is refused, not shortened.
    const std::string longName(260, 'n');
    // With CDROM the drive letter in the directory gives way to the disc drive: "D:\video" and
    // "\video\" both lead to "E:\video\". With PUBDIR the directory is taken below the
    // publication's own. A separator is added only where the directory does not already end in
    // one, and an empty file name is not resolved.
    const struct {
        const char* kind;
        std::string directory, file;
        const char* expected; // null: not resolved
    } cases[] = {
        {"CDROM", "D:\\video", "intro.avi", "E:\\video\\intro.avi"},
        {"CDROM", "\\video\\", "intro.avi", "E:\\video\\intro.avi"},
        {"CDROM", "", "intro.avi", "E:\\intro.avi"},
        {"PUBDIR", "docs", "a.txt", "C:\\pub\\docs\\a.txt"},
        {"PUBDIR", "docs\\", "a.txt", "C:\\pub\\docs\\a.txt"},
        {"PUBDIR", "", "a.txt", "C:\\pub\\a.txt"},
        {"cdrom", "D:\\video", "intro.avi", "D:\\video\\intro.avi"}, // the kinds match case-sensitively
        {"", "C:\\tools", "run.exe", "C:\\tools\\run.exe"},
        {"", "", "run.exe", "\\run.exe"},
        {"PUBDIR", "docs", "", nullptr},
        {"PUBDIR", "docs", longName, nullptr},
    };
    for (const auto& c : cases) {
        const char* resolved = launcher.ResolvePath(Launch(c.kind, c.directory, c.file));
        if (c.expected) {
            ASSERT_NE(resolved, nullptr) << c.kind << " " << c.directory;
            EXPECT_STREQ(resolved, c.expected) << c.kind << " " << c.directory;
        } else {
            EXPECT_EQ(resolved, nullptr) << c.kind << " " << c.directory << " " << c.file.size();
        }
    }
}

TEST_F(LaunchTest, WithoutACdRomDiscPathsAreNotResolved) {
    // Replaces the map from SetUp with one that has C alone, so no drive is marked as a disc. This
    // comes before the application is made; TearDown still restores the value saved at the start.
    setenv("QRV_DRIVES", ("C=" + (m_root / "c").string()).c_str(), 1);
    ReloadPathEnvironment();
    KHeadlessHarness harness;
    ServicesApp app;
    ASSERT_TRUE(app.Load(Publication()));
    EXPECT_EQ(app.GetPublication()->GetLaunchManager().ResolvePath(Launch("CDROM", "", "intro.avi")),
              nullptr);
}

TEST_F(LaunchTest, TheBrowserProgramIsCutFromItsCommand) {
    // A quoted program is taken up to its closing quote, spaces included. An unquoted one loses
    // the switch or placeholder after it, and trailing spaces as well.
    const struct {
        const char* command;
        const char* program;
    } cases[] = {
        {"\"C:\\Program Files\\Browser\\browser.exe\" -nohome", "C:\\Program Files\\Browser\\browser.exe"},
        {"C:\\BROWSER\\BROWSER.EXE -h", "C:\\BROWSER\\BROWSER.EXE"},
        {"C:\\My-Browser\\b.exe %1", "C:\\My-Browser\\b.exe"}, // a dash inside the path stays
        {"\"/usr/bin/xdg-open\" \"%1\"", "/usr/bin/xdg-open"},
        {"/usr/bin/browser  ", "/usr/bin/browser"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QRVLaunchManager::ReduceBrowserCommand(c.command), c.program) << c.command;
}

TEST_F(LaunchTest, AddressesPassAsWrittenOrBecomeFilesOrAreRefused) {
    // A local address is accepted only if its file exists, so this one is created while
    // missing.htm is not. In the file address "%2E" stands for a dot, so "index%2Ehtm" must lead
    // to this same file.
    Put(m_root / "c/pub/docs/index.htm", "<html/>");
    const std::string host = (m_root / "c/pub/docs/index.htm").string();
    const struct {
        const char* address;
        std::string expected;
    } cases[] = {
        {"http://example.org/a?b=1", "http://example.org/a?b=1"},
        {"HTTPS://example.org", "HTTPS://example.org"},
        {"ftp://example.org/f", "ftp://example.org/f"},
        {"mailto:reader@example.org", "mailto:reader@example.org"},
        {"www.example.org", "http://www.example.org"},
        {"C:\\pub\\docs\\index.htm", host},
        {"file:///C:/pub/docs/index%2Ehtm", host},
        {"file:///C:/pub/docs/missing.htm", ""},
        {"javascript:alert(1)", ""},
        {"smb://server/share", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QRVLaunchManager::AddressForBrowser(c.address), c.expected) << c.address;
}

TEST_F(LaunchTest, DocumentsOpenUnaskedAndProgramsOnlyWhenTheReaderAgrees) {
    Put(m_root / "bin/xdg-open", "#!/bin/sh\n", true);
    Put(m_root / "c/pub/docs/about.txt", "about");
    Put(m_root / "c/pub/tool", "#!/bin/sh\n", true);
    // Written without the executable permission, so it must produce neither a launch nor a
    // question to the reader.
    Put(m_root / "c/pub/setup.exe", "MZ");
    KHarnessOptions options;
    // Only the first answer should be used. If the second launch of the tool asked again, it would
    // get YES, and both the box count and the launch count would rise to 2.
    options.script = "0 answer NO\n0 answer YES\n";
    KHeadlessHarness harness(options);
    ServicesApp app;
    ASSERT_TRUE(app.Load(Publication()));
    // The tool is launched twice with different parameters, which shows that a refusal holds for
    // the program and not just for one command line.
    for (QRVLaunchAction action : {Launch("PUBDIR", "docs", "about.txt"), Launch("PUBDIR", "", "tool", "-x"),
                                   Launch("PUBDIR", "", "tool", "-y"), Launch("PUBDIR", "", "setup.exe")})
        app.DeliverAction(action);

    const std::vector<std::string> boxes = harness.LogLinesOf("message_box");
    ASSERT_EQ(boxes.size(), 1u) << "a refused program is not asked about again in the run";
    // The log holds JSON text, so a line break appears as a backslash and an n, and each backslash
    // of the path is doubled. The C++ literal doubles them once more.
    EXPECT_NE(boxes[0].find("would like to start a program:\\n" + (std::string("C:\\\\pub\\\\tool")) +
                            "\\nStart it?\",\"caption\":\"\",\"icon\":\"question\""),
              std::string::npos)
        << boxes[0];
    const std::vector<std::string> launches = harness.LogLinesOf("launch");
    ASSERT_EQ(launches.size(), 1u) << "the document only: the program was refused, the .exe cannot run";
    // One log line must name both the document and the opener it was handed to.
    EXPECT_NE(launches[0].find("about.txt"), std::string::npos);
    EXPECT_NE(launches[0].find("xdg-open"), std::string::npos);
}

TEST_F(LaunchTest, AnAgreedProgramRunsWithItsParametersAndMayEndTheRun) {
    Put(m_root / "c/pub/tool", "#!/bin/sh\n", true);
    KHarnessOptions options;
    // Two questions are answered in turn: YES agrees to start the program, and the second line
    // types the password that the quit asks for, which matches the publication's exitPassword
    // below.
    options.script = "0 answer YES\n0 answer OK secret\n";
    KHeadlessHarness harness(options);
    ServicesApp app;
    ASSERT_TRUE(app.Load(Publication({.exitPassword = "secret"})));
    QRVLaunchAction launch = Launch("PUBDIR", "", "tool", "\"two words\" -z", true);
    app.DeliverAction(launch);
    const std::vector<std::string> launches = harness.LogLinesOf("launch");
    ASSERT_EQ(launches.size(), 1u);
    // The parameters are split at spaces outside quotes, and the quotes are dropped: "two words"
    // -z gives two arguments, not three.
    EXPECT_NE(launches[0].find("\"argc\":2,\"arg1\":\"two words\",\"arg2\":\"-z\""), std::string::npos)
        << launches[0];
    // The program starts in its own directory, given as a host path and not as the C: path.
    EXPECT_NE(launches[0].find("\"directory\":" + JsonString((m_root / "c/pub").string())), std::string::npos)
        << launches[0];
    ASSERT_EQ(harness.LogLinesOf("dialog_open").size(), 1u) << "the quit asks the exit password";
    bool quit = false;
    // Takes messages off the queue until WM_QUIT turns up. An empty queue ends the loop as well,
    // with quit still false, so the test fails instead of waiting.
    for (MSG msg; !quit && PeekMessageA(&msg, HWND(), 0, 0, PM_REMOVE);)
        quit = msg.message == WM_QUIT;
    EXPECT_TRUE(quit) << "the right password lets the launch end the run";
}

TEST_F(LaunchTest, WebAddressesGoToTheRegisteredBrowser) {
    // Stands in for the system's opener, so the test starts no real browser.
    Put(m_root / "bin/xdg-open", "#!/bin/sh\n", true);
    SetWebPageHandlerForTesting("browser.desktop");
    KHeadlessHarness harness;
    ServicesApp app;
    ASSERT_TRUE(app.Load(Publication()));
    for (const char* address : {"www.example.org/a b", "javascript:alert(1)"}) {
        QRVLaunchAction action = ServiceAction<QRVLaunchAction>(QRVLaunchManager::kReceiverNumber,
                                                                QRVLaunchManager::kOpenWebAddress, 1);
        action.m_file = address;
        app.DeliverAction(action);
    }
    const std::vector<std::string> launches = harness.LogLinesOf("launch");
    ASSERT_EQ(launches.size(), 1u) << "a script address is refused";
    EXPECT_NE(launches[0].find("\"argc\":1,\"arg1\":\"http://www.example.org/a b\""), std::string::npos)
        << launches[0];

    SetWebPageHandlerForTesting("");
    QRVLaunchAction action = ServiceAction<QRVLaunchAction>(QRVLaunchManager::kReceiverNumber,
                                                            QRVLaunchManager::kOpenWebAddress, 1);
    action.m_file = "http://example.org";
    app.DeliverAction(action);
    // The log covers the whole life of the harness, so the count of 1 is the earlier launch and
    // shows that no second one was added.
    EXPECT_EQ(harness.LogLinesOf("launch").size(), 1u) << "no browser registered: nothing happens";
}

} // namespace

namespace {

TEST_F(LaunchTest, APublicationOpenedByARelativePathLaunchesTheSameFileEveryTime) {
    Put(m_root / "c/pub/docs/about.txt", "about");
    Put(m_root / "bin/xdg-open", "#!/bin/sh\n", true);
    // The relative path given to Load below resolves from here, so this must come first.
    SetCurrentDirectoryA((m_root / "c").string().c_str());
    KHeadlessHarness harness;
    ServicesApp app;
    // Called only to put show.qrv in place; the drive path it returns is left unused on purpose of
    // loading by the relative one.
    Publication();
    ASSERT_TRUE(app.Load("pub/show.qrv"));
    // One launch would not be enough: if it moved the current directory, a path still relative to
    // the old one would fail only the next time.
    for (int i = 0; i < 2; ++i) {
        QRVLaunchAction action = Launch("PUBDIR", "docs", "about.txt");
        app.DeliverAction(action);
    }
    const std::vector<std::string> launches = harness.LogLinesOf("launch");
    ASSERT_EQ(launches.size(), 2u) << "the second launch still finds the file";
    const std::string host = JsonString((m_root / "c/pub/docs/about.txt").string());
    EXPECT_NE(launches[0].find("\"arg1\":" + host), std::string::npos) << launches[0];
    EXPECT_NE(launches[1].find("\"arg1\":" + host), std::string::npos) << launches[1];
}

} // namespace
