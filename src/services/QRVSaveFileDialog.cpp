#include "services/QRVSaveFileDialog.h"

#include "platform/WinUser.h"
#include "platform/winsys/EventLog.h"
#include "platform/winsys/WindowSystem.h"

#include <algorithm>
#include <string>

namespace {

constexpr const char* kTitle = "Saving information to file";
constexpr const char* kFilterDescription = "Text files (*.TXT)";
constexpr const char* kFilterPattern = "*.TXT";
// The name buffer holds 200 characters with its terminator.
constexpr size_t kLongestName = 199;

std::string CutToNameBuffer(const char* name) {
    std::string text = name != nullptr ? name : "";
    text.resize(std::min(text.size(), kLongestName));
    return text;
}

// The answer for this dialog, waiting inside a modal loop while one may still come. A quit taken while
// waiting ends the wait and is posted again for the loop that runs the program.
bool WaitForAnswer(int& button, std::string& text) {
    for (;;) {
        if (TakeDialogAnswer(button, text))
            return true;
        if (!DialogAnswerMayArrive())
            return false;
        MSG msg;
        if (!GetMessageA(&msg, HWND(), 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

} // namespace

bool AskSaveFileName(const KXString& initialName, KXString& chosen) {
    const std::string initial = CutToNameBuffer(initialName.GetBuffer());
    int button = IDCANCEL;
    std::string typed;
    if (!WaitForAnswer(button, typed))
        button = IDCANCEL;
    // OK without typing keeps the name the field started with; an empty name cannot be saved to.
    const std::string name = CutToNameBuffer(typed.empty() ? initial.c_str() : typed.c_str());
    const bool saved = button == IDOK && !name.empty();
    LogEvent(KLogRecord("dialog")
                 .Str("kind", "save_file")
                 .Str("title", kTitle)
                 .Str("filter", kFilterDescription)
                 .Str("pattern", kFilterPattern)
                 .Str("initial", initial)
                 .Int("answer", saved ? IDOK : IDCANCEL)
                 .Str("file", saved ? name : std::string()));
    if (saved)
        chosen = name.c_str();
    return saved;
}
