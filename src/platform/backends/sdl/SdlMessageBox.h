// Message boxes shown as SDL windows whose title carries the text, answered from the keyboard.
#pragma once

#include "platform/Backend.h"

#include <string>

// Escape takes the Cancel button when the box has one, otherwise the default button.
int MessageBoxEscapeAnswer(UINT type, int defaultAnswer);
// The title of the stand-in window, in code page 1252: caption, text, and which key gives which answer.
std::string MessageBoxTitle(const KMessageBoxNotice& box);
