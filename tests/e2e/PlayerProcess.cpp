/*
 * Starts the player as a child process, waits until it ends and gathers what it left behind. The
 * environment is built first, then the pointer arrays that posix_spawn takes, and the log and
 * error files are read only once the child is gone. File names within the work directory are
 * fixed, so runs that overlap need directories of their own.
 */
#include "e2e/PlayerProcess.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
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

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string NameOf(const std::string& variable) {
    return variable.substr(0, variable.find('='));
}

std::vector<std::string> PlayerEnvironment(const std::string& logPath, const std::string& scriptPath,
                                           const std::vector<std::string>& overrides) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string variable = *entry;
        // Inherited QRV_ settings are dropped, so the caller's shell cannot change a run.
        if (variable.rfind("QRV_", 0) != 0)
            variables.push_back(variable);
    }
    variables.push_back("QRV_BACKEND=headless");
    variables.push_back("QRV_LOG=" + logPath);
    if (!scriptPath.empty())
        variables.push_back("QRV_SCRIPT=" + scriptPath);
    for (const std::string& override : overrides) {
        // Erasing by name first leaves one entry for each overridden variable; of two overrides
        // with the same name the later wins.
        std::erase_if(variables, [&](const std::string& v) { return NameOf(v) == NameOf(override); });
        variables.push_back(override);
    }
    return variables;
}

// The pointers lead into the strings themselves, so texts must outlive them and stay unchanged;
// the closing null marks the end for posix_spawn.
std::vector<char*> PointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

PlayerRun RunPlayer(const std::vector<std::string>& arguments, const std::string& script,
                    const std::string& workDirectory, const std::string& program,
                    const std::vector<std::string>& environment) {
    std::string logPath = workDirectory + "/run.log";
    // Without this, a player that never opens its log would seem to have written the previous
    // run's lines.
    std::remove(logPath.c_str());
    std::string scriptPath;
    if (!script.empty()) {
        scriptPath = workDirectory + "/run.script";
        // The temporary stream closes at the end of the statement, so the script is complete
        // before the child starts.
        std::ofstream(scriptPath) << script;
    }
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = PlayerEnvironment(logPath, scriptPath, environment);
    std::vector<char*> argvPointers = PointersTo(argv);
    std::vector<char*> envpPointers = PointersTo(envp);

    const std::string errorPath = workDirectory + "/run.stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    PlayerRun run;
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argvPointers.data(), envpPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // A failed start keeps exitStatus at -1 and reads no files.
    if (spawned != 0)
        return run;
    int status = 0;
    // A child ended by a signal also keeps -1, but its log and errors are still collected.
    if (waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    run.logLines = ReadLines(logPath);
    run.standardError = ReadAll(errorPath);
    return run;
}
