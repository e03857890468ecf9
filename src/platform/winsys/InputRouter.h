// Turns the backend's input into window messages: key table, focus and capture routing, double-clicks.
#pragma once

#include "platform/Backend.h"

class KInputRouter final : public KInputSink {
public:
    void KeyDown(UINT vk, UINT scanCode, bool extended) override;
    void KeyUp(UINT vk, UINT scanCode, bool extended) override;
    void Char(BYTE ch) override;
    void MouseMove(POINT screen) override;
    void MouseButton(KMouseButton button, bool down, POINT screen) override;
    void MouseWheel(POINT screen, int delta) override;
    void CloseRequested(HWND topLevel) override;
    void ResizeRequested(HWND topLevel, int clientWidth, int clientHeight) override;
    void FocusChanged(HWND topLevel, bool gained) override;
    void DialogAnswer(int button, const std::string& text) override;
    void EndRequested(const std::string& reason) override;
};

// The MK_ flags of the buttons and modifier keys that are down now.
WPARAM CurrentMouseKeyFlags();
// The character a key down gives under the shift state of the last input message taken (code page
// 1252, US layout), or 0.
BYTE CharacterForKey(UINT vk);
