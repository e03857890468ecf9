// What the rest of the platform and the tests reach in the window system beyond the Windows calls.
#pragma once

#include "platform/Backend.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Runs `action` on the queue's thread once the clock reaches `when` (a sound or MCI completion); a
// GetMessage that waits wakes for it, and the headless clock jumps to it. Answers an ID for cancelling.
uint64_t ScheduleClockEvent(DWORD when, std::function<void()> action);
void CancelClockEvent(uint64_t id);

// The answer queued for the next dialog or message box (script `answer`, SDL Enter/Escape): the button
// ID (IDOK, IDCANCEL, IDYES, IDNO) and the text for its first edit field. False when none is queued.
bool TakeDialogAnswer(int& button, std::string& text);
// Whether an answer may still come for a dialog that is waiting (false: take the default at once).
bool DialogAnswerMayArrive();

// Top-level windows that are on screen, bottom of the z-order first (screen shots).
std::vector<HWND> VisibleTopLevelWindowsBottomUp();
// The frame rectangle and client rectangle on screen of a window, and whether it has a caption.
bool GetWindowScreenGeometry(HWND hwnd, RECT& frame, RECT& client, bool& caption);

// Tests: throws away every window, class, timer and queued message and installs `backend` (the
// harness's headless backend) with `screen`; null leaves the backend to be made from the environment.
void ResetWindowSystem(std::unique_ptr<KBackend> backend, const KScreenInfo& screen);
// Why the run ends, for the final log line ("quit", "script", "idle").
void SetRunEndReason(const std::string& reason);
// Writes the "end" log line with the reason; called once at exit.
void LogRunEnd();
