// The entry routine: one application object, run with the command line, then deleted.
#include "player/QRVPlayerApp.h"

#include <string>

namespace {

// The program's arguments joined by single spaces are the publication's path; there are no switches.
std::string JoinCommandLine(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    return commandLine;
}

} // namespace

int main(int argc, char** argv) {
    std::string commandLine = JoinCommandLine(argc, argv);
    auto* app = new QRVPlayerApp(HINSTANCE());
    int exitStatus = app->Run(commandLine.empty() ? nullptr : commandLine.c_str());
    delete app;
    return exitStatus;
}
