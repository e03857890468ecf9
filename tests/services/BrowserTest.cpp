// The web-browser pane on the headless backend: with a container library of the tests that notes every
// automation call, and with no container library at all.
#include "objects/ObjectTestSupport.h"

#include "model/QRVVariable.h"
#include "model/QRVVariableList.h"
#include "platform/WinBase.h"
#include "platform/WinGdi.h"
#include "platform/WinOle.h"
#include "platform/WinShell.h"
#include "platform/WinUser.h"
#include "player/QRVPrinterView.h"
#include "services/QRVBrowser.h"
#include "support/builder/BrowserWriters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace objecttest {
namespace {

namespace fs = std::filesystem;

// The pane's object number, used both to build it into page 1 and to look it up afterwards.
constexpr int32_t kPane = 1;
// The pane's rectangle on the 200 x 100 page.
const QRVRect kPaneRect(10, 10, 190, 90);

// Entry points of the test library, filled in by LoadFakeContainer. They are null in tests that do
// not load it and must not be called after TearDown has freed it, so Calls() is only for tests
// that load the library.
struct FakeContainer {
    const char* (*log)() = nullptr;
    int (*live)() = nullptr;
    void (*reset)() = nullptr;
    void (*setBusy)(int) = nullptr;
    void (*setFailAttach)(int) = nullptr;
    void (*setControlWindow)(uint32_t) = nullptr;
    void (*hideName)(const char*) = nullptr;
};

// Null counts as empty text, which gives no lines. A last line without a line end is still
// returned.
std::vector<std::string> Lines(const char* text) {
    std::vector<std::string> lines;
    std::istringstream in(text ? text : "");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Compares whole lines, so "call Navigate" does not count a line that goes on with an address.
size_t CountOf(const std::vector<std::string>& lines, const std::string& line) {
    return size_t(std::count(lines.begin(), lines.end(), line));
}

// Each test builds a two-page publication with a browser pane on page 1, shows it, and checks the
// pane from outside: the library's log of calls, the pixels on the page, and the harness's launch
// and message box lines. Tests that want a control call LoadFakeContainer before ShowPane, since
// the pane attaches on entering the page; tests that leave it out see the pane without one. Run
// lets time pass, which the start address and the polling depend on.
class BrowserTest : public ObjectTest {
protected:
    void SetUp() override {
        OleInitialize(nullptr);
        // Has to come before setenv, since the saved value is also used to build the new PATH.
        Save("PATH");
        fs::create_directories(m_directory / "bin");
        // A stub placed first on PATH, so a lookup of xdg-open finds it before one installed on
        // the machine. It is created without execute permission, hence the step after it.
        std::ofstream(m_directory / "bin/xdg-open") << "#!/bin/sh\n";
        fs::permissions(m_directory / "bin/xdg-open", fs::perms::owner_all, fs::perm_options::add);
        setenv("PATH", ((m_directory / "bin").string() + ":" + m_saved["PATH"]).c_str(), 1);
        // Follows the change to PATH, and TearDown repeats it after putting the old value back.
        ReloadPathEnvironment();
        SetWebPageHandlerForTesting("browser.desktop");
    }
    void TearDown() override {
        m_app.reset(); // every control goes before its library
        // Null in tests that never loaded the library.
        if (m_library)
            FreeLibrary(m_library);
        OleUninitialize();
        for (const auto& [name, value] : m_saved)
            setenv(name.c_str(), value.c_str(), 1);
        ReloadPathEnvironment();
        ResetRegistryForTesting();
    }
    void Save(const char* name) {
        const char* value = std::getenv(name);
        m_saved[name] = value ? value : "";
    }
    // The test's container library, loaded as the player loads its own.
    void LoadFakeContainer() {
        // A null module gives the path of the running program, so the library is expected beside
        // the test executable.
        char self[4096] = {};
        const DWORD n = GetModuleFileNameA(HMODULE(), self, sizeof self);
        const fs::path library = fs::path(std::string(self, n)).parent_path() / "QRVOleContainer.so";
        m_library = LoadLibraryA(library.string().c_str());
        ASSERT_TRUE(m_library) << library;
        auto find = [&](auto& field, const char* name) {
            // `field` is a reference to the pointer, so the reference has to be stripped to get
            // the function type to cast to. Each entry point thus gets the signature declared in
            // FakeContainer.
            field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(GetProcAddress(m_library, name));
            ASSERT_NE(field, nullptr) << name;
        };
        find(m_fake.log, "FakeContainerLog");
        find(m_fake.live, "FakeContainerLiveObjects");
        find(m_fake.reset, "FakeContainerReset");
        find(m_fake.setBusy, "FakeContainerSetBusy");
        find(m_fake.setFailAttach, "FakeContainerSetFailAttach");
        find(m_fake.setControlWindow, "FakeContainerSetControlWindow");
        find(m_fake.hideName, "FakeContainerHideName");
        // Starts the log afresh, so lines from an earlier test are not counted in this one.
        m_fake.reset();
    }
    std::vector<std::string> Calls() const { return Lines(m_fake.log()); }

    // Sets only the rectangle, the start address and its location; the rest stay at the builder's
    // defaults, and a test changes those it needs before calling ShowPane.
    qrvbuild::BrowserPaneFields Pane(const std::string& start = "", uint8_t location = 0) {
        qrvbuild::BrowserPaneFields fields;
        fields.graphical.left = kPaneRect.left;
        fields.graphical.top = kPaneRect.top;
        fields.graphical.right = kPaneRect.right;
        fields.graphical.bottom = kPaneRect.bottom;
        fields.startAddress = start;
        fields.addressLocation = location;
        return fields;
    }
    QRVBrowser& ShowPane(const qrvbuild::BrowserPaneFields& fields) {
        qrvbuild::AddBrowserPane(AddPage(1), kPane, fields);
        // A second page for the tests that leave the pane's page. Both pages must be added before
        // Show.
        AddPage(2);
        Show();
        return Object<QRVBrowser>(kPane);
    }
    // Sends the action to the pane as a page would. The result says that the action was taken, not
    // that anything was opened: a refused address also gives true.
    bool Command(uint8_t subCommand, const std::string& address = "", uint8_t location = 0) {
        QRVBrowserAction action;
        action.SetTarget(Object<QRVObject>(kPane).GetCode());
        action.SetActionCode(QRVBrowser::kBrowserAction);
        action.m_subCommand = subCommand;
        action.m_address = address.c_str();
        action.m_addressLocation = location;
        return Send(action);
    }
    std::vector<std::string> Launches() const { return m_harness.LogLinesOf("launch"); }
    std::vector<std::string> MessageBoxes() const { return m_harness.LogLinesOf("message_box"); }

    // The status bar's strip of the pane: its height is the text height of the child's font and 2.
    int32_t TextHeight(HWND child) {
        const HDC dc = GetDC(child);
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        ReleaseDC(child, dc);
        return metrics.tmHeight;
    }
    // Measures on the child window's own device context, as TextHeight does, and counts blanks in
    // the text as width.
    int32_t TextWidth(HWND child, const char* text) {
        const HDC dc = GetDC(child);
        SIZE size{};
        GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size);
        ReleaseDC(child, dc);
        return size.cx;
    }
    // The columns of the pane's bottom strip that differ from the menu colour: first and last, page x.
    std::pair<int32_t, int32_t> InkColumns(int32_t top, int32_t bottom) {
        const COLORREF menu = GetSysColor(COLOR_MENU);
        // Columns are scanned from left to right, so `first` is set once and `last` keeps moving.
        // A strip with no ink gives {-1, -1}. `bottom` itself is not scanned.
        int32_t first = -1, last = -1;
        for (int32_t x = kPaneRect.left; x < kPaneRect.right; ++x)
            for (int32_t y = top; y < bottom; ++y)
                if (PagePixel(x, y) != menu) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return {first, last};
    }

    HMODULE m_library = HMODULE();
    FakeContainer m_fake;
    std::map<std::string, std::string> m_saved;
};

// With two trailing bytes the record still holds the consent and border settings but ends before
// the status bar, the address location and the fallback. Those three are set to values other than
// their defaults (0 for 1, 2 for 0, 1 for 0), so a value read past the end could not pass for a
// default.
TEST_F(BrowserTest, ARecordThatEndsEarlyKeepsTheDefaultsOfItsLastBytes) {
    qrvbuild::BrowserPaneFields fields = Pane("http://a.example/");
    fields.autoNavigate = 0;
    fields.askBeforeConnecting = 1;
    fields.border = 0;
    fields.statusBar = 0;
    fields.addressLocation = 2;
    fields.systemBrowserFallback = 1;
    fields.trailingBytes = 2;
    ShowPane(fields);
    auto& pane = Object<QRVPlayerBrowser>(kPane);
    const QRVBrowser::QRVBrowserProperties& p = pane.GetKindProperties();
    EXPECT_EQ(p.m_AutoNavigate, 0);
    EXPECT_STREQ(p.m_StartAddress.GetBuffer(), "http://a.example/");
    EXPECT_EQ(p.m_AskBeforeConnecting, 1);
    EXPECT_EQ(p.m_Border, 0);
    EXPECT_EQ(p.m_StatusBar, 1) << "the record ended before it";
    EXPECT_EQ(p.m_AddressLocation, 0);
    EXPECT_EQ(p.m_SystemBrowserFallback, 0);

    // The clone belongs to the caller. Its properties must match the ones read from the record,
    // the text of the address included.
    std::unique_ptr<QRVObject> copy(pane.Clone());
    auto& cloned = static_cast<QRVPlayerBrowser&>(*copy).GetKindProperties();
    EXPECT_STREQ(cloned.m_StartAddress.GetBuffer(), "http://a.example/");
    EXPECT_EQ(cloned.m_Border, 0);
}

TEST_F(BrowserTest, EnteringAttachesTheControlAndShowingGoesToTheStartAddress) {
    LoadFakeContainer();
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "BrowserTestControl";
    RegisterClassA(&windowClass);
    // A small window that plays the control's own. It starts at 5 by 5, so the size checked later
    // can only come from the pane.
    const HWND control = CreateWindowExA(0, "BrowserTestControl", "", WS_POPUP, 0, 0, 5, 5, HWND(), HMENU(),
                                         HINSTANCE(), nullptr);
    ASSERT_TRUE(control);
    // Must precede ShowPane, because the pane asks for m_HWND while it attaches.
    m_fake.setControlWindow(control.id);
    QRVBrowser& pane = ShowPane(Pane("http://www.example.org/start"));
    ASSERT_TRUE(pane.IsAttached());
    const HWND child = pane.GetChildWindow();
    ASSERT_TRUE(IsWindowVisible(child));
    EXPECT_EQ(pane.GetControlWindow(), control);
    const std::vector<std::string> attach = {"create container",
                                             "name AttachToWebInterface",
                                             "call AttachToWebInterface " + std::to_string(child.id),
                                             "name GetWebDispatchPtr",
                                             "get GetWebDispatchPtr",
                                             "name m_HWND",
                                             "get m_HWND"};
    std::vector<std::string> calls = Calls();
    // Guards the range built next, which takes the first seven lines; other calls may follow them.
    ASSERT_GE(calls.size(), attach.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + long(attach.size())), attach);

    RECT placed;
    GetWindowRect(control, &placed);
    EXPECT_EQ(placed.right - placed.left, kPaneRect.GetWidth()) << "the control fills the pane's width";
    EXPECT_EQ(placed.bottom - placed.top, kPaneRect.GetHeight() - (TextHeight(child) + 2))
        << "and its height above the status bar";

    // The start address is opened only once some time has passed after the page is shown, and it
    // must be opened exactly once.
    Run(10);
    calls = Calls();
    EXPECT_EQ(CountOf(calls, "call Navigate 'http://www.example.org/start'"), 1u);
    EXPECT_EQ(pane.GetStatus(), QRVBrowser::kConnecting);
    // This window was made by the test and is not the pane's, so the test destroys it.
    DestroyWindow(control);
}

TEST_F(BrowserTest, AddressesFollowTheirLocationAndTheSchemeRules) {
    LoadFakeContainer();
    std::ofstream(m_directory / "index.htm") << "<p>";
    // The canonical path is needed because the temporary directory may be reached through a
    // symbolic link.
    const std::string local = "'file://" + fs::canonical(m_directory / "index.htm").string() + "'";
    QRVBrowser& pane = ShowPane(Pane());
    ASSERT_TRUE(pane.IsAttached());
    struct Case {
        std::string address;
        uint8_t location;
        std::string navigated; // empty: refused
    };
    const std::vector<Case> cases = {
        {"docs\\index.htm", 2, local},
        {"HTTP://Example.com/Page.htm", 2, "'HTTP://Example.com/Page.htm'"},
        {"https://example.com/", 2, "'https://example.com/'"},
        {"www.example.com", 0, "'http://www.example.com'"},
        {"ftp://example.com/file", 0, ""},
        {"javascript:alert(1)", 0, ""},
        {"docs\\missing.htm", 2, ""},
    };
    for (const Case& c : cases) {
        // Clears the log for each case, so a navigation from the previous address cannot be
        // counted again.
        m_fake.reset();
        EXPECT_TRUE(Command(QRVBrowser::kNavigate, c.address, c.location));
        const std::vector<std::string> calls = Calls();
        // Matches by prefix, so a refused address fails the test whatever form it was passed on
        // in.
        const size_t navigations =
            std::count_if(calls.begin(), calls.end(), [](const std::string& l) { return l.rfind("call Navigate", 0) == 0; });
        if (c.navigated.empty())
            EXPECT_EQ(navigations, 0u) << c.address;
        else
            EXPECT_EQ(CountOf(calls, "call Navigate " + c.navigated), 1u) << c.address;
    }
}

TEST_F(BrowserTest, SubCommandsDriveTheControlAndAVariableNamesTheAddress) {
    LoadFakeContainer();
    QRVBrowser& pane = ShowPane(Pane());
    ASSERT_TRUE(pane.IsAttached());
    m_app->GetVariableList()->FindOrCreate("where")->SetText("http://example.net/v");
    // Drops the calls made while attaching; the pane has no start address, so what follows comes
    // from the commands alone.
    m_fake.reset();
    // Six numbers go in and four calls come out; the others are accepted without reaching the
    // control.
    for (uint8_t subCommand : {2, 3, 4, 5, 7, 200})
        EXPECT_TRUE(Command(subCommand)) << "every sub-command is taken";
    EXPECT_TRUE(Command(QRVBrowser::kNavigateToVariable, "where"));
    // A name with no variable behind it must not navigate, so only the address held by "where"
    // appears in the calls.
    EXPECT_TRUE(Command(QRVBrowser::kNavigateToVariable, "nowhere"));
    std::vector<std::string> calls = Calls();
    // Name lookups are left out of the comparison, which is about the calls and their order.
    calls.erase(std::remove_if(calls.begin(), calls.end(), [](const std::string& l) { return l.rfind("name ", 0) == 0; }),
                calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"call Stop", "call GoBack", "call GoForward", "call GoHome",
                                               "call Navigate 'http://example.net/v'"}));
}

TEST_F(BrowserTest, TheStatusBarShowsConnectingWhileBusyAndPollsStopOnceLoaded) {
    LoadFakeContainer();
    // Set before the pane is shown, so that its first poll already finds the control busy.
    m_fake.setBusy(1);
    QRVBrowser& pane = ShowPane(Pane("http://www.example.org/"));
    const HWND child = pane.GetChildWindow();
    // The bar takes up the text height and 2 pixels at the bottom: a text height of 13 would put
    // its top at 90 - 15 = 75.
    const int32_t barTop = kPaneRect.bottom - (TextHeight(child) + 2);
    Run(1000);
    EXPECT_EQ(pane.GetStatus(), QRVBrowser::kConnecting);
    // In 1000 ms, polls 300 ms apart come at about 300, 600 and 900. The limits of 2 and 4 leave
    // one either way for timing.
    const size_t polls = CountOf(Calls(), "get Busy");
    EXPECT_GE(polls, 2u);
    EXPECT_LE(polls, 4u) << "every 300 ms";
    auto [first, last] = InkColumns(barTop, kPaneRect.bottom);
    // The text starts after its two blanks, one pixel in, and ends where its width does.
    EXPECT_GE(first, kPaneRect.left + 1 + TextWidth(child, "  ") - 1);
    // Two pixels of tolerance, because the last glyph's ink need not end exactly where its
    // measured width does.
    EXPECT_NEAR(last, kPaneRect.left + 1 + TextWidth(child, QRVBrowser::kConnectingText), 2);

    m_fake.setBusy(0);
    // Longer than one interval, so at least one poll sees that the control is no longer busy.
    Run(400);
    EXPECT_EQ(pane.GetStatus(), QRVBrowser::kIdle);
    std::tie(first, last) = InkColumns(barTop, kPaneRect.bottom);
    EXPECT_NEAR(last, kPaneRect.left + 1 + TextWidth(child, QRVBrowser::kIdleText), 2);
    const size_t settled = CountOf(Calls(), "get Busy");
    // Long enough for six polls, had they gone on.
    Run(2000);
    EXPECT_EQ(CountOf(Calls(), "get Busy"), settled) << "no polls once the page has loaded";

    EXPECT_TRUE(Command(QRVBrowser::kGoBack));
    Run(400);
    // 400 ms has room for the poll at 300 but not for one at 600, and the control is idle, so the
    // first poll after the command is also the last.
    EXPECT_EQ(CountOf(Calls(), "get Busy"), settled + 1) << "a command polls again";
}

// Both lookups fail but end differently: a missing Navigate is reported in a message box, while a
// missing Busy stops the polling silently. That is why there is one box, although the control is
// set to busy.
TEST_F(BrowserTest, UnknownNamesGiveTheBrowserErrorOrStopThePolling) {
    LoadFakeContainer();
    m_fake.hideName("Navigate");
    m_fake.hideName("Busy");
    m_fake.setBusy(1);
    ShowPane(Pane("http://www.example.org/"));
    Run(1000);
    const std::vector<std::string> boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("\"text\":\"GetIDsOfNames fail\""), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("\"caption\":\"Browser Error\""), std::string::npos) << boxes[0];
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(CountOf(calls, "name Busy"), 1u) << "a name that cannot be found ends the polling";
    EXPECT_EQ(CountOf(calls, "get Busy"), 0u);
}

TEST_F(BrowserTest, ConsentIsAskedOnceAndNeverForThePublicationsFiles) {
    LoadFakeContainer();
    std::ofstream(m_directory / "index.htm") << "<p>";
    qrvbuild::BrowserPaneFields fields = Pane("index.htm", 2);
    // The start address is a file beside the publication, so opening it must not raise the
    // question. The first web address does, and the second goes through on the same answer.
    fields.askBeforeConnecting = 1;
    ShowPane(fields);
    Run(10);
    EXPECT_TRUE(MessageBoxes().empty()) << "a file of the publication connects nowhere";
    EXPECT_TRUE(Command(QRVBrowser::kNavigate, "http://example.org/"));
    EXPECT_TRUE(Command(QRVBrowser::kNavigate, "http://example.org/2"));
    EXPECT_EQ(MessageBoxes().size(), 1u);
    // With no answer queued the question's default button, Yes, lets the navigations through.
    EXPECT_EQ(CountOf(Calls(), "call Navigate 'http://example.org/2'"), 1u);
}

// Leaving has to undo everything that entering made: both automation objects, the child window and
// the view's record of it. The last wait covers three polling intervals, so a timer left running
// would show up as new calls.
TEST_F(BrowserTest, LeavingThePageReleasesTheControlAndItsChildWindow) {
    LoadFakeContainer();
    QRVBrowser& pane = ShowPane(Pane("http://www.example.org/"));
    ASSERT_TRUE(pane.IsAttached());
    const HWND child = pane.GetChildWindow();
    EXPECT_EQ(m_fake.live(), 2) << "container and control";
    EXPECT_EQ(m_app->Goto(2), 1);
    EXPECT_EQ(m_fake.live(), 0);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(m_app->View()->GetChildWindowCount(), 0u);
    const size_t calls = Calls().size();
    Run(1000);
    EXPECT_EQ(Calls().size(), calls) << "nothing is polled after leaving";
}

TEST_F(BrowserTest, APrintedCopyOfThePageAttachesNothing) {
    LoadFakeContainer();
    ShowPane(Pane("http://www.example.org/"));
    // The pane on the screen has already attached; clearing the log leaves only what the printed
    // copy causes.
    m_fake.reset();
    QRVPrinterView printer;
    ASSERT_TRUE(printer.CreateViewWindow(HINSTANCE(), QRVRect(0, 0, 200, 100)));
    QRVPage* page = m_app->GetPublication()->FindPage(QRVObjectCode(0, 4, 1));
    ASSERT_TRUE(page->ShowInView(printer, true));
    printer.Render();
    EXPECT_EQ(printer.GetChildWindowCount(), 0u);
    // The page is taken out of the printer view while that view still exists. The screen's view
    // shows the same page throughout.
    page->ReleaseFromView(printer);
    EXPECT_TRUE(Calls().empty()) << "no second container";
}

TEST_F(BrowserTest, WithoutTheLibraryThePaneSaysSoAndKeepsSayingItAfterARepaint) {
    QRVBrowser& pane = ShowPane(Pane());
    EXPECT_FALSE(pane.IsAttached());
    const HWND child = pane.GetChildWindow();
    ASSERT_TRUE(IsWindowVisible(child));
    const COLORREF menu = GetSysColor(COLOR_MENU);
    // Counts the pixels that differ from the menu colour in a band around the middle of the pane,
    // 2 pixels in from the sides so that the frame is left out. Here the middle is (10 + 90) / 2 =
    // 50, so rows 46 to 54 are read.
    auto messageInk = [&] {
        const int32_t middle = (kPaneRect.top + kPaneRect.bottom) / 2;
        int32_t ink = 0;
        for (int32_t x = kPaneRect.left + 2; x < kPaneRect.right - 2; ++x)
            for (int32_t y = middle - 4; y <= middle + 4; ++y)
                ink += PagePixel(x, y) != menu;
        return ink;
    };
    const int32_t ink = messageInk();
    EXPECT_GT(ink, 20) << QRVBrowser::kUnavailableText;
    EXPECT_EQ(PagePixel(kPaneRect.left, kPaneRect.top), RGB(0, 0, 0)) << "the frame";
    EXPECT_EQ(PagePixel(kPaneRect.left + 1, kPaneRect.top + 1), menu);
    const int32_t barTop = kPaneRect.bottom - (TextHeight(child) + 2);
    // Stops one row short of the bottom, because the frame's line there would count as ink across
    // the whole width.
    const auto idle = InkColumns(barTop, kPaneRect.bottom - 1);
    EXPECT_NEAR(idle.second, kPaneRect.left + 1 + TextWidth(child, QRVBrowser::kIdleText), 2);

    // The child window is painted over in white, in its own coordinates, so pixels left from the
    // first drawing cannot satisfy the checks that follow.
    RECT all{0, 0, kPaneRect.GetWidth(), kPaneRect.GetHeight()};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    const HDC dc = GetDC(child);
    FillRect(dc, &all, white);
    ReleaseDC(child, dc);
    DeleteObject(white);
    InvalidateRect(child, nullptr, TRUE);
    // Paints at once instead of waiting for the message queue, so the pixels can be read on the
    // next line.
    UpdateWindow(child);
    EXPECT_EQ(messageInk(), ink) << "the repaint draws the message again";
    EXPECT_EQ(InkColumns(barTop, kPaneRect.bottom - 1), idle) << "and the status";
}

TEST_F(BrowserTest, WithoutTheLibraryTheFallbackHandsEachNavigationToTheSystemBrowser) {
    qrvbuild::BrowserPaneFields fields = Pane("www.example.org/start page");
    fields.systemBrowserFallback = 1;
    QRVBrowser& pane = ShowPane(fields);
    Run(10);
    EXPECT_EQ(pane.GetStatus(), QRVBrowser::kIdle) << "nothing connects in the pane";
    EXPECT_TRUE(Command(QRVBrowser::kNavigate, "http://example.org/second"));
    EXPECT_TRUE(Command(QRVBrowser::kNavigate, "mailto:someone@example.org"));
    const std::vector<std::string> launches = Launches();
    ASSERT_EQ(launches.size(), 2u) << "once per navigation; a mail address is refused";
    EXPECT_NE(launches[0].find("\"argc\":1,\"arg1\":\"http://www.example.org/start page\""), std::string::npos)
        << "the address whole, as one argument: " << launches[0];
    EXPECT_NE(launches[0].find("\"started\":false"), std::string::npos) << "headless starts nothing";
    EXPECT_NE(launches[1].find("\"arg1\":\"http://example.org/second\""), std::string::npos) << launches[1];
}

} // namespace
} // namespace objecttest
