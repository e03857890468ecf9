// Runs the built player as its own process on the headless backend and collects its event log.
#pragma once

#include <string>
#include <vector>

struct PlayerRun {
    int exitStatus = -1;
    // One JSON object a line, as the player wrote them.
    std::vector<std::string> logLines;
    std::string standardError;
};

// Runs `qrvplayer ARGS...` (or a copy of it at program) with QRV_BACKEND=headless, a fresh QRV_LOG and,
// when script is not empty, a QRV_SCRIPT holding it. workDirectory receives the log, the script and what
// the player wrote on standard error. `environment` ("NAME=value") takes the place of those variables.
PlayerRun RunPlayer(const std::vector<std::string>& arguments, const std::string& script,
                    const std::string& workDirectory, const std::string& program = QRV_PLAYER_BINARY,
                    const std::vector<std::string>& environment = {});
