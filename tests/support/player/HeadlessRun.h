// Plays a publication as the program does, on the headless backend driven by a script. Only for
// programs that link the whole player.
#pragma once

#include "player/QRVPlayerApp.h"
#include "support/headless/Harness.h"

#include <functional>
#include <memory>
#include <string>

// `beforeRun` runs once the headless window system stands, before the player starts.
inline void PlayHeadless(const std::string& path, const std::string& script,
                         const std::function<void()>& beforeRun = {}) {
    KHarnessOptions options;
    options.script = script;
    KHeadlessHarness harness(options);
    if (beforeRun)
        beforeRun();
    auto app = std::make_unique<QRVPlayerApp>(HINSTANCE());
    app->Run(path.c_str());
}
