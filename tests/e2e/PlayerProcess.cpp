#include "e2e/PlayerProcess.h"

#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> PlayerEnvironment(const std::string& logPath, const std::string& scriptPath) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string variable = *entry;
        if (variable.rfind("QRV_", 0) != 0)
            variables.push_back(variable);
    }
    variables.push_back("QRV_BACKEND=headless");
    variables.push_back("QRV_LOG=" + logPath);
    if (!scriptPath.empty())
        variables.push_back("QRV_SCRIPT=" + scriptPath);
    return variables;
}

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

PlayerRun RunPlayer(const std::vector<std::string>& arguments, const std::string& script,
                    const std::string& workDirectory, const std::string& program) {
    std::string logPath = workDirectory + "/run.log";
    std::remove(logPath.c_str());
    std::string scriptPath;
    if (!script.empty()) {
        scriptPath = workDirectory + "/run.script";
        std::ofstream(scriptPath) << script;
    }
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = PlayerEnvironment(logPath, scriptPath);
    std::vector<char*> argvPointers = PointersTo(argv);
    std::vector<char*> envpPointers = PointersTo(envp);

    PlayerRun run;
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argvPointers.data(), envpPointers.data()) != 0)
        return run;
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    run.logLines = ReadLines(logPath);
    return run;
}
