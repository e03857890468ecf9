// The web-browser pane (1,17): a page object that hosts a web browser control of the container library in
// a child window of its view, drives it by name through automation, shows "  Idle" or "  Connecting....."
// in a status bar, and, where no control can be attached, says so or opens the address in the system's
// browser.
#pragma once

#include "objects/QRVGraphicalObject.h"
#include "objects/QRVPlayerObject.h"
#include "platform/WinOle.h"
#include "player/QRVRunView.h"
#include "qrvfile/QRVString.h"
#include "services/QRVOleContainerClass.h"

#include <cstdint>
#include <string>

class QRVBrowserAction;

class QRVBrowser : public QRVGraphicalObject {
public:
    static constexpr int16_t kKind = 17;
    static constexpr uint32_t kBrowserAction = 980;
    enum SubCommand : int32_t {
        kNavigate = 0,
        kNavigateToVariable = 1,
        kStop = 2,
        kGoBack = 3,
        kGoForward = 4,
        kGoHome = 5,
        kPollBusy = 6,
    };
    enum AddressLocation : int32_t { kAsWritten = 0, kOnCdRom = 1, kBesidePublication = 2 };
    enum Status : int32_t { kIdle = 0, kConnecting = 1, kForceRedraw = 2 };
    static constexpr DISPID kUnknownMember = -2000;
    static constexpr DWORD kPollInterval = 300;
    static constexpr const char* kIdleText = "  Idle";
    static constexpr const char* kConnectingText = "  Connecting.....";
    static constexpr const char* kUnavailableText = "The Internet Browser is not available";

    class QRVBrowserProperties : public QRVGraphicalObject::QRVGraphicalObjectProperties {
    public:
        QRVBrowserProperties() = default;
        QRVBrowserProperties(const QRVBrowserProperties& other);
        QRVBrowserProperties& operator=(const QRVBrowserProperties&) = delete;

        // The graphical part, then the browser's fields; each byte that a record lacks keeps its default.
        void Read(QRVCompiledFile& file) override;
        QRVObjectProperties* Clone() const override { return new QRVBrowserProperties(*this); }
        void CopyFrom(const QRVObjectProperties& other) override;

        uint8_t m_AutoNavigate = 1;
        QRVString m_StartAddress;
        uint8_t m_AskBeforeConnecting = 0;
        uint8_t m_Border = 1;
        uint8_t m_StatusBar = 1;
        int32_t m_AddressLocation = kAsWritten;
        uint8_t m_SystemBrowserFallback = 0;

    private:
        void CopyOwnFields(const QRVBrowserProperties& source);
    };

    // The child window's messages: its paint draws the pane as it stands.
    class BrowserChildWindowCallback : public QRVRunView::ChildWindowCallback {
    public:
        explicit BrowserChildWindowCallback(QRVBrowser& browser) : m_browser(browser) {}
        bool OnChildWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    private:
        QRVBrowser& m_browser;
    };

    QRVBrowser(uint32_t classWord, int32_t number);
    QRVBrowser(const QRVBrowser& other);
    ~QRVBrowser() override;

    // Action 980 runs its sub-command (0-6; any other is ignored) and is taken.
    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override;
    void EnterPageInstance(QRVPageInstance& instance, bool active) override;
    void LeavePageInstance(bool active) override;
    void Start() override;
    void Show(int32_t depth) override;
    void Hide(int32_t depth) override;
    void Paint(const QRVRect& clip, QRVGraphicsContext& context) override;
    void SetBounds(const QRVRect& rect) override;

    void Navigate(const QRVBrowserAction& action);
    void Stop();
    void GoBack();
    void GoForward();
    void GoHome();
    void PollBusy();
    bool AttachControl();
    void OpenInSystemBrowser(const std::string& address);
    // Draws the status bar when its status changed; answers the text height (0 without a bar).
    int32_t DrawStatusBar();

    // What the control is handed for an address: http and https as written, an existing file (also a
    // file: address) as a file: address of its host path, "http://" before a bare name that is no file;
    // empty (refused) for any other scheme or a missing file.
    static std::string AddressForControl(const std::string& address);

    bool IsAttached() const { return m_attached; }
    int32_t GetStatus() const { return m_status; }
    HWND GetChildWindow() const { return m_childWindow; }
    HWND GetControlWindow() const { return m_controlWindow; }
    QRVBrowserProperties& GetBrowserProperties();

private:
    // The address to use for the action: its own, the variable it names, or the start address, with a
    // local file resolved for the action's location. Empty when there is none.
    std::string AddressOf(const QRVBrowserAction& action, bool& local);
    // The file: address of an existing file named by a Windows path; empty when it is not there.
    static std::string LocalFileAddress(const std::string& path);
    std::string ResolveLocalFile(const std::string& address, int32_t location);
    // A command of the control without arguments, once attached (or attaching first for GoHome).
    void RunControlCommand(const char* name);
    void SetStatus(int32_t status);
    void SchedulePoll();
    void ReleaseControl();
    // The frame, the message when no control is attached, and the status bar, on the child window.
    void DrawPane(HDC dc);
    void DrawFrame(HDC dc);
    void DrawUnavailableMessage(HDC dc);
    int32_t StatusBarHeight();
    void PlaceControlWindow();
    // The object's rectangle in the view window's coordinates.
    QRVRect ChildRect() const;
    bool CallControl(const char* name, VARIANT* arguments, UINT count);

    HWND m_childWindow = HWND();
    HWND m_controlWindow = HWND();
    IDispatch* m_container = nullptr;
    IDispatch* m_control = nullptr;
    bool m_attached = false;
    int32_t m_status = kIdle;
    int32_t m_drawnStatus = kForceRedraw;
    DISPID m_busyMember = kUnknownMember;
    bool m_pollPending = false;
    QRVPageInstance* m_pageInstance = nullptr;
    BrowserChildWindowCallback m_callback;
};

// The stored class (1,17).
using QRVPlayerBrowser = QRVPlayerObject<QRVBrowser, QRVBrowser::QRVBrowserProperties>;
