#include "platform/FatalSignal.h"

#include <csignal>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

namespace {

constexpr int kFatalSignalExitStatus = 3;

const char* NameOf(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "qrvplayer: fatal signal SIGSEGV\n";
    case SIGBUS:
        return "qrvplayer: fatal signal SIGBUS\n";
    case SIGFPE:
        return "qrvplayer: fatal signal SIGFPE\n";
    default:
        return "qrvplayer: fatal signal SIGILL\n";
    }
}

// Only async-signal-safe calls here.
extern "C" void OnFatalSignal(int signal) {
    const char* line = NameOf(signal);
    ssize_t ignored = ::write(STDERR_FILENO, line, std::strlen(line));
    (void)ignored;
    ::_exit(kFatalSignalExitStatus);
}

// A stack overflow leaves no stack to run the handler on: it runs on this one. Static, so that installing
// the handler allocates nothing.
alignas(16) char g_signalStack[64 * 1024];

} // namespace

void InstallFatalSignalHandler() {
    stack_t alternate;
    std::memset(&alternate, 0, sizeof alternate);
    alternate.ss_sp = g_signalStack;
    alternate.ss_size = sizeof g_signalStack;
    sigaltstack(&alternate, nullptr);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnFatalSignal;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        sigaction(signal, &action, nullptr);
}
