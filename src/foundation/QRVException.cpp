/*
 * Builds a one-line text from the number a failure carries and shows it in a task-modal message
 * box, or prints it on standard error when that box throws. Report calls its own class's
 * GetReportText and passes the result to ShowReport with the caption.
 */
#include "foundation/QRVException.h"

#include "platform/WinUser.h"

#include <cstdio>

namespace {

constexpr UINT kReportStyle = MB_TASKMODAL | MB_ICONEXCLAMATION;

template <class... Args> KXString Format(const char* format, Args... args) {
    // The longest text, a structured exception with eight hex digits, takes 31 characters;
    // snprintf would cut one above 63.
    char text[64];
    std::snprintf(text, sizeof text, format, args...);
    return KXString(text);
}

// A report made when memory has run out may fail in its turn; it then goes to standard error.
void ShowReport(const KXString& text, const char* caption) {
    try {
        MessageBoxA(nullptr, text.GetBuffer(), caption, kReportStyle);
    } catch (...) {
        std::fprintf(stderr, "qrvplayer: %s: %s\n", caption, text.GetBuffer());
    }
}

} // namespace

void QRVNewFailException::Report() {
    ShowReport(GetReportText(), "QRVSEEXCEPTION");
}

KXString QRVNewFailException::GetReportText() const {
    return Format("New failed : %ld bytes", static_cast<long>(m_byteCount));
}

KXString QRVSEException::GetReportText() const {
    return Format("Structured exception : %x", static_cast<unsigned>(m_code));
}

void QRVDeviceErrorException::Report() {
    ShowReport(GetReportText(), "QRVEXCEPTION");
}

KXString QRVDeviceErrorException::GetReportText() const {
    // The signed cast prints 0xFFFFFFFF as -1.
    return Format("WAVE ERROR : %d", static_cast<int>(static_cast<int32_t>(m_code)));
}
