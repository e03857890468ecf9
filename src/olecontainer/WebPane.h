// One page of the web engine in a window of its own that lies over a window of the player: no other
// windows, no downloads, nothing kept on disk between runs, only web and file addresses.
#pragma once

#include "platform/WinNativeHost.h"

#include <memory>
#include <string>

class WebPane {
public:
    // Starts the engine on X11 once for the run; false when it cannot run here.
    static bool StartEngine();
    // Whether the address's scheme is one the pane loads (http, https, file).
    static bool IsLoadableAddress(const std::string& utf8Address);

    WebPane();
    ~WebPane();
    WebPane(const WebPane&) = delete;
    WebPane& operator=(const WebPane&) = delete;

    // Puts the window into the placement's parent at its rectangle and zoom, and shows or hides it with it.
    void Follow(const QRVNativePlacement& placement);
    // Hidden and put back under the screen's root, so that the window lives on when the parent goes.
    void Withdraw();
    // The first address loaded is the home address.
    void Navigate(const std::string& utf8Address);
    void Stop();
    void GoBack();
    void GoForward();
    void GoHome();
    bool IsLoading() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    std::string m_home;
    unsigned long m_parent = 0;
    QRVNativePlacement m_placed{};
    bool m_shown = false;
    double m_zoom = 1;
};
