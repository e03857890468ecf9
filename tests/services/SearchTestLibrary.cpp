// A search library for the tests: it records what the player hands it and lets the test pick a result.
#include "services/QRVSearch.h"

#include <string>

namespace {

std::string g_dictionary;
int g_loads = 0;
int g_launches = 0;
int g_launchAnswer = 1;
int g_filtered = 0;
QRVSearchResultCallback g_callback = nullptr;

} // namespace

extern "C" {

void loadDictionary(const uint8_t* bytes, uint32_t count) {
    g_dictionary.assign(reinterpret_cast<const char*>(bytes), count);
    ++g_loads;
}

int isSearcherMessage(const MSG* message) {
    ++g_filtered;
    return message && message->message == WM_USER + 77;
}

int launchSearcher(HWND, QRVSearchResultCallback callback, void*) {
    ++g_launches;
    g_callback = callback;
    return g_launchAnswer;
}

// What the tests ask of it.
const char* searchTestDictionary() {
    return g_dictionary.c_str();
}
int searchTestCount(int what) {
    return what == 0 ? g_loads : what == 1 ? g_launches : g_filtered;
}
void searchTestSetLaunchAnswer(int answer) {
    g_launchAnswer = answer;
}
void searchTestPick(int page) {
    if (!g_callback)
        return;
    if (page < 0) {
        g_callback(nullptr);
        return;
    }
    const QRVSearchResult result{0, page};
    g_callback(&result);
}
}
