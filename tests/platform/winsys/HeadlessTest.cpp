/*
 * Exercises the scripted window system that runs without a display: script and screen parsing, the
 * virtual clock, screenshots, closing and sizing of windows, and the event log. Script lines carry
 * times on that clock, which moves when the program peeks in vain, sleeps, waits or keeps reading
 * the time, so exact milliseconds can be checked. Tests with a script start the harness before
 * they create windows, then advance the clock or pump messages until GetMessageA returns 0. One
 * test runs in a child process because it limits the memory of the whole process.
 */
#include "WinsysFixture.h"

#include "platform/backends/headless/PngWriter.h"
#include "platform/winsys/EventLog.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

namespace {

class HeadlessTest : public WinsysTest {
protected:
    void StartWithScript(const std::string& script) {
        KHarnessOptions options;
        options.script = script;
        Start(options);
    }
};

TEST(HeadlessScriptTest, MalformedLinesNameTheLineAndItsText) {
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"10 jump 1 2", "QRV_SCRIPT line 1: unknown verb: 10 jump 1 2"},
        {"# fine\n\n20 click 1", "QRV_SCRIPT line 3: expected X Y in screen pixels: 20 click 1"},
        {"20 end\n10 end", "QRV_SCRIPT line 2: TIME goes backwards: 10 end"},
        {"x move 1 1", "QRV_SCRIPT line 1: expected TIME in milliseconds: x move 1 1"},
        {"-5 move 1 1", "QRV_SCRIPT line 1: expected TIME in milliseconds: -5 move 1 1"},
        {"1 key NOPE", "QRV_SCRIPT line 1: unknown key name: 1 key NOPE"},
        {"1 answer MAYBE", "QRV_SCRIPT line 1: expected OK, CANCEL, YES or NO: 1 answer MAYBE"},
        {"1 shot", "QRV_SCRIPT line 1: expected FILE: 1 shot"},
        {"1 shot a.png window", "QRV_SCRIPT line 1: expected a window number or screen: 1 shot a.png window"},
        {"1 close", "QRV_SCRIPT line 1: expected a window number: 1 close"},
        {"1 wheel 1 2", "QRV_SCRIPT line 1: expected wheel DELTA: 1 wheel 1 2"},
        {"1 move 1 2 3", "QRV_SCRIPT line 1: too many arguments: 1 move 1 2 3"},
        {"1 move 99999 2", "QRV_SCRIPT line 1: expected X Y in screen pixels: 1 move 99999 2"},
        {"1 type", "QRV_SCRIPT line 1: expected TEXT: 1 type"},
        {"1 size 0 10", "QRV_SCRIPT line 1: expected W H from 0 to 65535: 1 size 0 10"},
        {"1 size 0 10 65536", "QRV_SCRIPT line 1: expected W H from 0 to 65535: 1 size 0 10 65536"},
        {"1 size -1 10 10", "QRV_SCRIPT line 1: expected a window number: 1 size -1 10 10"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KHeadlessHarness::ScriptError(c.script), c.error);
    }
    // An empty string means the script is valid. This one also shows that CRLF line ends, negative
    // coordinates, repeated times and key names in mixed case are accepted.
    EXPECT_EQ(KHeadlessHarness::ScriptError(
                  "# all verbs\r\n0 move -1 2\n0 click 1 1\n0 rclick 1 1\n0 dblclick 1 1\n"
                  "0 down 1 1\n0 up 1 1\n0 wheel 1 1 120\n1 key f12\n1 keydown Return\n"
                  "1 keyup ESCAPE\n2 type two words\n2 close 1\n2 answer OK secret word\n"
                  "2 shot a.png\n2 shot b.png 3\n2 shot c.png screen\n2 size 1 640 480\n3 end\n"),
              "");
    EXPECT_THROW(KHeadlessHarness(KHarnessOptions{KScreenInfo(), 0, "1 nope", 0}), std::invalid_argument);
}

TEST(HeadlessScreenTest, ScreenSpecs) {
    struct Case {
        const char* text;
        bool ok;
        int width, height, bits;
    };
    // The whole text has to match, so a trailing space is refused; both x and X separate the
    // numbers.
    const Case cases[] = {{"800x600x16", true, 800, 600, 16}, {"1024X768X8", true, 1024, 768, 8},
                          {"800x600", false, 0, 0, 0},        {"800x600x32", false, 0, 0, 0},
                          {"0x600x24", false, 0, 0, 0},       {"40000x600x24", false, 0, 0, 0},
                          {"800x600x24 ", false, 0, 0, 0},    {"x600x24", false, 0, 0, 0}};
    for (const Case& c : cases) {
        KScreenInfo screen;
        ASSERT_EQ(ParseScreenSpec(c.text, screen), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(screen.width, c.width);
            EXPECT_EQ(screen.height, c.height);
            EXPECT_EQ(screen.bitsPerPixel, c.bits);
        }
    }
}

TEST_F(HeadlessTest, VirtualClockMovesOnEmptyPeeksSpinsSleepsAndWaits) {
    const DWORD start = timeGetTime();
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, HWND(), 0, 0, PM_NOREMOVE));
    EXPECT_EQ(timeGetTime() - start, 1u);
    // Reading the clock also moves it, by about 1 ms per 1000 reads, so a loop that spins on the
    // time comes to an end. The 2000 reads add 2 ms to the 1 ms of the empty peek.
    for (int i = 0; i < 2000; ++i) {
        timeGetTime();
    }
    EXPECT_EQ(timeGetTime() - start, 3u);
    Sleep(250);
    EXPECT_EQ(timeGetTime() - start, 253u);
    SetTimer(HWND(), 0, 1000, nullptr);
    ASSERT_EQ(GetMessageA(&msg, HWND(), 0, 0), TRUE);
    EXPECT_EQ(msg.time - start, 1253u);
    // A program busy with messages at one instant: every request finds one, and time still passes.
    const DWORD busy = timeGetTime();
    PostMessageA(HWND(), WM_USER, 0, 0);
    // PM_NOREMOVE leaves the message in the queue, so each peek finds it and none counts as empty.
    for (int i = 0; i < 1999; ++i)
        ASSERT_TRUE(PeekMessageA(&msg, HWND(), 0, 0, PM_NOREMOVE));
    EXPECT_GE(timeGetTime() - busy, 1u);
    EXPECT_LE(timeGetTime() - busy, 2u);
}

TEST_F(HeadlessTest, ShotsWriteTheClientAreaAndTheScreen) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("winsys_shot_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string windowFile = (dir / "w.png").string();
    const std::string screenFile = (dir / "s.png").string();
    KHarnessOptions options;
    options.screen = KScreenInfo{64, 48, 24};
    options.script = "10 shot " + windowFile + "\n10 shot " + screenFile + " screen\n20 shot nowhere.png 5\n";
    Start(options);
    HWND w = TopLevel(8, 4, 16, 12);
    KHeadlessHarness::FillClient(w, RECT{0, 0, 16, 12}, RGB(255, 0, 0));
    KHeadlessHarness::FillClient(w, RECT{0, 0, 4, 4}, RGB(0, 0, 255));
    harness->Advance(20);
    Drain();
    KSurface shot;
    ASSERT_TRUE(ReadSurfacePng(windowFile, shot));
    EXPECT_EQ(shot.width, 16);
    EXPECT_EQ(shot.height, 12);
    // Pixels are three bytes with blue first, so offset 0 is blue and offset 2 is red; 15 * 3 + 2
    // is the red byte of the row's last pixel.
    EXPECT_EQ(shot.Row(0)[0], 255) << "blue corner";
    EXPECT_EQ(shot.Row(11)[15 * 3 + 2], 255) << "red elsewhere";
    ASSERT_TRUE(ReadSurfacePng(screenFile, shot));
    EXPECT_EQ(shot.width, 64);
    EXPECT_EQ(shot.Row(4)[8 * 3 + 0], 255) << "the window's blue corner at its place on screen";
    EXPECT_EQ(shot.Row(0)[0 * 3 + 1], 128) << "background";
    auto shots = harness->LogLinesOf("shot");
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_NE(shots[0].find("\"window\":\"0\",\"width\":16,\"height\":12"), std::string::npos) << shots[0];
    auto errors = harness->LogLinesOf("error");
    // The shot of window 5 fails with a log entry at its script time of 20 and leaves the other
    // two shots intact.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no window 5"), std::string::npos);
    EXPECT_EQ(errors[0].rfind("{\"t\":20,", 0), 0u) << errors[0];
    std::filesystem::remove_all(dir);
}

TEST_F(HeadlessTest, CloseAndEndGoThroughTheProgramsOwnPaths) {
    // Windows are numbered from 0 in order of creation, so 1 is the second one.
    StartWithScript("100 close 1\n200 end\n");
    HWND first = TopLevel(0, 0, 10, 10);
    HWND second = TopLevel(20, 0, 10, 10, "Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    MSG msg;
    int dispatched = 0;
    while (GetMessageA(&msg, HWND(), 0, 0)) {
        DispatchMessageA(&msg);
        // Bounds the loop, so that a stream of messages without end fails the test instead of
        // hanging it.
        ASSERT_LT(++dispatched, 100);
    }
    EXPECT_TRUE(IsWindow(first));
    EXPECT_FALSE(IsWindow(second)) << "the close box is SC_CLOSE, which DefWindowProc turns into a destroy";
    EXPECT_EQ(harness->Backend().ElapsedMs(), 200u);
    EXPECT_EQ(harness->LogLinesOf("script_end").size(), 1u);
    EXPECT_EQ(harness->LogLinesOf("window_destroy").size(), 1u);
}

TEST_F(HeadlessTest, SizeResizesTheClientAreaAsDraggingTheFrameWould) {
    StartWithScript("100 size 0 300 200\n150 size 0 60000 60000\n200 end\n");
    HWND w = TopLevel(0, 0, 100, 100, "Test", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE);
    std::vector<LPARAM> sizes;
    // Set after the window exists, so sizes sent during creation are not recorded and two entries
    // remain, one for each script line.
    hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        if (hwnd == w && message == WM_SIZE)
            sizes.push_back(lParam);
        return false;
    };
    MSG msg;
    int dispatched = 0;
    while (GetMessageA(&msg, HWND(), 0, 0)) {
        DispatchMessageA(&msg);
        ASSERT_LT(++dispatched, 100);
    }
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], MAKELPARAM(300, 200)) << "the client area, beside the bar the window keeps";
    RECT frame;
    GetWindowRect(w, &frame);
    EXPECT_EQ(frame.right - frame.left, 1036) << "no larger than the maximum tracking size";
    EXPECT_EQ(frame.bottom - frame.top, 780);
}

TEST_F(HeadlessTest, AWaitWithNothingLeftEndsTheRun) {
    MSG msg;
    Drain();
    // No message, timer or script event is left, so waiting could never end. The call returns
    // FALSE, as it does for WM_QUIT, and one idle entry is logged.
    EXPECT_EQ(GetMessageA(&msg, HWND(), 0, 0), FALSE);
    EXPECT_EQ(harness->LogLinesOf("idle").size(), 1u);
}

// Reads the process's address-space size in bytes from /proc; 0 when it cannot.
uint64_t AddressSpaceSize() {
    std::FILE* status = std::fopen("/proc/self/statm", "r");
    unsigned long long pages = 0;
    if (!status)
        return 0;
    const int read = std::fscanf(status, "%llu", &pages);
    std::fclose(status);
    return read == 1 ? pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

[[noreturn]] void ReportWithoutAWindowSystem(const std::string& script) {
    setenv("QRV_BACKEND", "headless", 1);
    setenv("QRV_SCRIPT", script.c_str(), 1);
    unsetenv("QRV_LOG");
    // Allows 256 MiB beyond what the process already uses, so that the script fails to load while
    // the code after it can still run. The limit holds for the whole process, so this has to run
    // in the child of a death test.
    const rlim_t limit = AddressSpaceSize() + (rlim_t{256} << 20);
    const rlimit bound{limit, limit};
    setrlimit(RLIMIT_AS, &bound);
    try {
        // Starts the window system, which reads the script and runs out of memory. The exception
        // is swallowed so that the message box is asked for in that state.
        GetScreenInfo();
    } catch (const std::bad_alloc&) {
    }
    MessageBoxA(HWND(), "New failed : 8 bytes", "QRVSEEXCEPTION", MB_OK);
    std::fflush(stderr);
    // Leaves without running destructors or exit handlers; the code 5 tells the test that the
    // message box returned.
    _exit(5);
}

// The window system cannot start: its script needs more memory than the process may have. A message box
// asked for then (the report of that very failure) goes to standard error instead of a window system that
// does not exist.
TEST(WindowSystemStartTest, AMessageBoxBeforeTheWindowSystemCanStartGoesToStandardError) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit and the sanitizer's shadow memory do not mix";
#else
    const std::string script = ::testing::TempDir() + "/huge_script";
    {
        std::FILE* out = std::fopen(script.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::string lines;
        // Builds 4096 lines of 6 bytes, which are then written 1024 times: 4194304 lines in 24
        // MiB, which have to outgrow the memory limit once parsed.
        for (int i = 0; i < 4096; ++i)
            lines += "0 end\n";
        for (int i = 0; i < 1024; ++i)
            std::fwrite(lines.data(), 1, lines.size(), out);
        std::fclose(out);
    }
    // The threadsafe style runs the test binary anew for the child, so the child carries no window
    // system over from earlier tests and writes the script file again before it reaches the exit
    // statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ReportWithoutAWindowSystem(script), ::testing::ExitedWithCode(5),
                "qrvplayer: QRVSEEXCEPTION: New failed : 8 bytes\n");
#endif
}

TEST(EventLogTest, StringsAreEscapedAndSecretsMasked) {
    EXPECT_EQ(JsonString("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
    // Bytes above 0x7F are read as Windows-1252, where 0x80 is the euro sign, U+20AC.
    EXPECT_EQ(JsonString("\x80\xe9"), "\"\\u20ac\\u00e9\"");
    KHeadlessHarness harness;
    LogEvent(
        KLogRecord("dialog").Str("title", "Password").Secret("text", "hunter2").Rect("r", RECT{1, 2, 3, 4}));
    ASSERT_EQ(harness.LogLines().size(), 1u);
    EXPECT_EQ(harness.LogLines()[0],
              "{\"t\":0,\"ev\":\"dialog\",\"title\":\"Password\",\"text\":{\"masked\":true},"
              "\"r\":[1,2,3,4]}");
    EXPECT_EQ(harness.LogLines()[0].find("hunter2"), std::string::npos);
}

} // namespace
