// The search library beside the program: handed the publication's dictionary, opened by action 105,
// and calling the player back with the page the reader chose.
#include "ServicesRun.h"

#include "platform/WinBase.h"
#include "platform/WinShell.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

namespace {

class SearchTest : public ::testing::Test {
protected:
    // The test library as the player loaded it; the loader hands out another handle to the same one.
    template <class F> F Export(const char* name) {
        char self[4096] = {};
        // A null module names the running program. The library's name replaces everything after
        // the last slash; without a slash, npos + 1 is 0 and the bare name is left.
        const DWORD n = GetModuleFileNameA(HMODULE(), self, sizeof self);
        std::string path(self, n);
        path = path.substr(0, path.find_last_of('/') + 1) + kQRVSearchLibraryName;
        // Loaded at the first request and kept, so later calls use the same handle and TearDown
        // frees it once.
        if (!m_library)
            m_library = LoadLibraryA(path.c_str());
        return reinterpret_cast<F>(GetProcAddress(m_library, name));
    }
    // 0 asks for the dictionary loads, 1 for the launches; another number gives the count of
    // filtered messages.
    int Count(int what) { return Export<int (*)(int)>("searchTestCount")(what); }
    void Search(ServicesApp& app) {
        QRVObjectAction action;
        action.SetTarget(QRVObjectCode(0, 0, 1));
        action.SetActionCode(105);
        app.DeliverAction(action);
    }
    void TearDown() override {
        if (m_library)
            FreeLibrary(m_library);
    }
    HMODULE m_library;
};

TEST_F(SearchTest, WithoutADictionaryTheLibraryIsNotLoaded) {
    KHeadlessHarness harness;
    ServicesApp app;
    ASSERT_TRUE(app.Load(WriteServicesPublication("nodictionary", {})));
    // The counters are globals of the library and may already have counted loads, so the number is
    // compared with this starting value.
    const int loads = Count(0);
    app.LoadSearchLibrary();
    Search(app);
    EXPECT_EQ(Count(0), loads);
    EXPECT_EQ(Count(1), 0);
}

TEST_F(SearchTest, TheDictionaryIsHandedOverAndAResultShowsItsPage) {
    KHeadlessHarness harness;
    ServicesApp app;
    // The length is explicit because a zero byte follows the four letters: 4 + 3 gives 7, where a
    // plain literal would end at "dict".
    const std::string dictionary = std::string("dict\0\x01\x0A", 7);
    ASSERT_TRUE(app.Load(WriteServicesPublication("search", {.pages = 12, .searchDictionary = dictionary})));
    app.Goto(1);
    app.LoadSearchLibrary();
    // The export returns a C string, which ends at that zero byte, so only the letters can be
    // compared.
    EXPECT_EQ(std::string(Export<const char* (*)()>("searchTestDictionary")(), 4), "dict");
    EXPECT_TRUE(app.GetPublication()->GetSearchDictionary().empty()) << "the library keeps what it needs";

    auto setAnswer = Export<void (*)(int)>("searchTestSetLaunchAnswer");
    // The launch answer is set to failure for the first search and to success for the next two.
    // The first and second reach the library, the third finds the window open, so the count goes
    // 1, 2, 2.
    setAnswer(0);
    Search(app);
    EXPECT_EQ(Count(1), 1);
    setAnswer(1);
    Search(app);
    Search(app);
    EXPECT_EQ(Count(1), 2) << "a failed launch may be tried again; an open window is not opened twice";

    // Calls back through the function the player passed at its latest launch, with 12, the last
    // page of the publication.
    Export<void (*)(int)>("searchTestPick")(12);
    EXPECT_EQ(app.ShownPage(), 12);
    Search(app);
    EXPECT_EQ(Count(1), 3) << "a choice closes the window";
    // A negative page makes the library call back with a null result, which must leave the shown
    // page alone.
    Export<void (*)(int)>("searchTestPick")(-1);
    EXPECT_EQ(app.ShownPage(), 12) << "closing without a choice shows nothing";
}

} // namespace
