// The headless input script (QRV_SCRIPT): one timed command a line, parsed whole before the run starts.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class KScriptVerb {
    Move,
    Click,
    RClick,
    DblClick,
    Down,
    Up,
    Wheel,
    Key,
    KeyDown,
    KeyUp,
    Type,
    Close,
    Answer,
    Shot,
    Size,
    End
};

struct KScriptCommand {
    uint64_t time = 0; // virtual ms from the start of the run
    KScriptVerb verb = KScriptVerb::End;
    int line = 0;
    POINT pt;
    int delta = 0;       // wheel
    UINT vk = 0;         // key, keydown, keyup
    std::string text;    // type, answer's text, shot's file
    int window = 0;      // close, shot, size
    int width = 0;       // size: the client area's new width and height
    int height = 0;
    bool screen = false; // shot of the whole screen
    int button = 0;      // answer: IDOK, IDCANCEL, IDYES, IDNO
};

// Parses a whole script. On a malformed line answers false with one line naming the line number and
// its text ("QRV_SCRIPT line 3: unknown verb: 100 jump 1 2").
bool ParseScript(std::string_view text, std::vector<KScriptCommand>& commands, std::string& error);
// The virtual-key code of a key name (ESCAPE, RETURN, F1, A, 7, ...), case-insensitive; 0 when unknown.
UINT VirtualKeyFromName(std::string_view name);
