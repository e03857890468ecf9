// Message boxes shown as SDL windows whose title carries the text, answered from the keyboard.
#include "platform/backends/sdl/SdlMessageBox.h"

#include "platform/WinUser.h"

namespace {

// The low four bits hold the button set; icon and default-button flags lie above them and must be
// masked off before comparing.
constexpr UINT kButtonsMask = 0x0000000Fu;

bool HasCancelButton(UINT type) {
    UINT buttons = type & kButtonsMask;
    return buttons == MB_OKCANCEL || buttons == MB_YESNOCANCEL || buttons == MB_RETRYCANCEL;
}

const char* ButtonName(int id) {
    switch (id) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDABORT:
        return "Abort";
    case IDRETRY:
        return "Retry";
    case IDIGNORE:
        return "Ignore";
    case IDYES:
        return "Yes";
    case IDNO:
        return "No";
    default:
        return "?";
    }
}

} // namespace

int MessageBoxEscapeAnswer(UINT type, int defaultAnswer) {
    return HasCancelButton(type) ? IDCANCEL : defaultAnswer;
}

// An empty caption drops its colon too. Caption "Save", text "Keep?", MB_YESNOCANCEL with IDYES as
// default gives "Save: Keep?   [Enter: Yes, Esc: Cancel]".
std::string MessageBoxTitle(const KMessageBoxNotice& box) {
    std::string title = box.caption.empty() ? box.text : box.caption + ": " + box.text;
    title += "   [Enter: ";
    title += ButtonName(box.defaultAnswer);
    int escape = MessageBoxEscapeAnswer(box.type, box.defaultAnswer);
    // When Escape gives the same answer as Enter, naming it again would only lengthen the title.
    if (escape != box.defaultAnswer) {
        title += ", Esc: ";
        title += ButtonName(escape);
    }
    title += "]";
    return title;
}
