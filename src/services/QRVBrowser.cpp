/*
 * Runs a browser control inside a child window of the page view and drives it through automation
 * calls by member name. Entering a page instance makes the window and then attaches the control to
 * it; leaving the instance gives both up. Commands arrive as actions in HandleAction, and Start
 * posts the first navigation to the object itself in the same way. A command sets the status to
 * connecting and schedules a poll, and each poll reads the control's Busy property until it is
 * false or cannot be read. m_attached tells whether commands can reach a control, and
 * m_drawnStatus remembers what the status bar shows, so that it is repainted only when needed.
 */
#include "services/QRVBrowser.h"

#include "events/QRVActionKinds.h"
#include "interfaces/QRVApp.h"
#include "model/QRVPageInstance.h"
#include "model/QRVVariable.h"
#include "model/QRVVariableList.h"
#include "platform/WinBase.h"
#include "platform/WinCrt.h"
#include "platform/WinGdi.h"
#include "platform/WinShell.h"
#include "platform/WinUser.h"
#include "qrvfile/QRVFieldReader.h"
#include "render/QRVGraphicsContext.h"
#include "resources/QRVClassRegistry.h"
#include "resources/QRVExternalResourceIdentifier.h"
#include "resources/QRVFileManager.h"
#include "services/QRVLaunchManager.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>
#include <cstring>
#include <vector>

namespace {

// A static object, so the class is registered with its factory during static initialization,
// without a call from elsewhere in this code.
const QRVClassRegistration registration(QRVGraphicalObject::kCategory, QRVBrowser::kKind,
                                        QRVCreateObject<QRVPlayerBrowser>);

// Names go to UTF-16 through a buffer of this many characters, so a longer one is cut.
constexpr int kNameBuffer = 100;
constexpr COLORREF kPaneGrey = RGB(192, 192, 192);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A null buffer becomes an empty string, since building a std::string from a null pointer is
// undefined.
std::string text(const QRVString& value) {
    return value.GetBuffer() ? std::string(value.GetBuffer()) : std::string();
}

// One place of the buffer is kept for the terminating zero, so at most 99 characters are used. The
// conversion must give one wide character for each byte, otherwise the name is refused. An empty
// name skips the conversion, which fails for a length of 0.
bool findMember(IDispatch* target, const char* name, DISPID& member) {
    WCHAR buffer[kNameBuffer] = {};
    const int length = int(std::min<size_t>(std::strlen(name), kNameBuffer - 1));
    if (length > 0 && MultiByteToWideChar(CP_ACP, 0, name, length, buffer, kNameBuffer - 1) != length)
        return false;
    buffer[length] = 0;
    LPOLESTR names[1] = {buffer};
    return SUCCEEDED(target->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &member));
}

HRESULT invokeMember(IDispatch* target, DISPID member, WORD flags, VARIANT* arguments, UINT count,
                     VARIANT* result) {
    // Arguments are positional only. Invoke expects them last first, which a caller with more than
    // one must observe.
    DISPPARAMS parameters{arguments, nullptr, count, 0};
    return target->Invoke(member, IID_NULL, LOCALE_SYSTEM_DEFAULT, flags, &parameters, result, nullptr,
                          nullptr);
}

// A property read by name into `value`; false when the name is unknown or the read fails.
bool readProperty(IDispatch* target, const char* name, VARIANT& value) {
    DISPID member = 0;
    // Initialized before anything can fail, so callers may clear the value whatever the outcome.
    VariantInit(&value);
    return findMember(target, name, member) &&
           SUCCEEDED(invokeMember(target, member, DISPATCH_PROPERTYGET, nullptr, 0, &value));
}

// The caller owns the result; in Navigate the VariantClear of the argument frees it. One wide
// character for each input byte is room enough, and a failed conversion gives an empty string.
BSTR bstrFromAnsi(const std::string& ansi) {
    if (ansi.empty())
        return SysAllocStringLen(nullptr, 0);
    std::vector<WCHAR> wide(ansi.size());
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), wide.data(), int(wide.size()));
    return SysAllocStringLen(wide.data(), UINT(std::max(n, 0)));
}

// A host path as a file: address, every byte but the unreserved ones and '/' percent-encoded.
std::string fileAddressOf(const std::string& hostPath) {
    static const char* kHex = "0123456789ABCDEF";
    std::string address = "file://";
    // The bytes are taken as unsigned because isalnum is undefined for negative values and the
    // shift must give an index from 0 to 15. A space, 0x20, becomes %20, and a character of
    // several bytes is encoded byte by byte.
    for (unsigned char c : hostPath) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            address.push_back(char(c));
        } else {
            address.push_back('%');
            address.push_back(kHex[c >> 4]);
            address.push_back(kHex[c & 15]);
        }
    }
    return address;
}

} // namespace

// ---- Record ----

QRVBrowser::QRVBrowserProperties::QRVBrowserProperties(const QRVBrowserProperties& other)
    : QRVGraphicalObjectProperties(other) {
    // Shared with CopyFrom, so a new field has to be added there only once.
    CopyOwnFields(other);
}

// The order of the reads is the layout of the record; moving one would shift every field after it.
void QRVBrowser::QRVBrowserProperties::Read(QRVCompiledFile& file) {
    QRVGraphicalObjectProperties::Read(file);
    ReadOptional(m_AutoNavigate, uint8_t{1}, [&] { return ReadUInt8(file); });
    m_StartAddress.Read(file);
    ReadOptional(m_AskBeforeConnecting, uint8_t{0}, [&] { return ReadUInt8(file); });
    ReadOptional(m_Border, uint8_t{1}, [&] { return ReadUInt8(file); });
    ReadOptional(m_StatusBar, uint8_t{1}, [&] { return ReadUInt8(file); });
    // Stored as one byte but held as 32 bits, to compare directly with the AddressLocation values.
    ReadOptional(m_AddressLocation, int32_t{kAsWritten}, [&] { return int32_t(ReadUInt8(file)); });
    ReadOptional(m_SystemBrowserFallback, uint8_t{0}, [&] { return ReadUInt8(file); });
}

void QRVBrowser::QRVBrowserProperties::CopyFrom(const QRVObjectProperties& other) {
    // A record of another type is ignored as a whole, its graphical part included.
    const auto* source = dynamic_cast<const QRVBrowserProperties*>(&other);
    if (!source || source == this)
        return;
    CopyOwnFields(*source);
    QRVGraphicalObjectProperties::CopyFrom(other);
}

void QRVBrowser::QRVBrowserProperties::CopyOwnFields(const QRVBrowserProperties& source) {
    m_AutoNavigate = source.m_AutoNavigate;
    // A null address is copied as an empty one; text() reads both alike.
    m_StartAddress = source.m_StartAddress.GetBuffer() ? source.m_StartAddress.GetBuffer() : "";
    m_AskBeforeConnecting = source.m_AskBeforeConnecting;
    m_Border = source.m_Border;
    m_StatusBar = source.m_StatusBar;
    m_AddressLocation = source.m_AddressLocation;
    m_SystemBrowserFallback = source.m_SystemBrowserFallback;
}

// ---- Life cycle ----

QRVBrowser::QRVBrowser(uint32_t classWord, int32_t number)
    : QRVGraphicalObject(classWord, number), m_callback(*this) {}

// Only the base part is copied. Window, control and status start from their defaults, because the
// counted references and the window belong to one object, and the callback must point to this
// object rather than to the source.
QRVBrowser::QRVBrowser(const QRVBrowser& other) : QRVGraphicalObject(other), m_callback(*this) {}

// Covers an object that is destroyed without LeavePageInstance; after that call the handles are
// null and nothing is left to do here.
QRVBrowser::~QRVBrowser() {
    ReleaseControl();
    if (m_childWindow)
        if (QRVRunView* view = GetRunView())
            view->DestroyChildWindow(m_childWindow);
}

QRVBrowser::QRVBrowserProperties& QRVBrowser::GetBrowserProperties() {
    // The cast is unchecked: the object must have been given browser properties, as the
    // QRVPlayerBrowser pairing does.
    return static_cast<QRVBrowserProperties&>(GetGraphicalProperties());
}

QRVRect QRVBrowser::ChildRect() const {
    const QRVRunView* view = GetRunView();
    // Without a view there is nothing to convert with, so the page coordinates are returned as
    // they are.
    return view ? view->PageToWindowRect(GetBounds()) : GetBounds();
}

void QRVBrowser::EnterPageInstance(QRVPageInstance& instance, bool active) {
    QRVGraphicalObject::EnterPageInstance(instance, active);
    m_pageInstance = &instance;
    QRVRunView* view = GetRunView();
    // A printed page shows the pane's frame only: no second control for a copy of the page.
    if (!view || !view->GetWindow() || !IsViewLive())
        return;
    m_childWindow = view->CreateChildWindow(ChildRect(), &m_callback);
    // The window has to exist first, since the control is attached to its id. A failure here is
    // not final: Navigate and GoHome try again.
    if (m_childWindow && !m_attached)
        AttachControl();
}

void QRVBrowser::LeavePageInstance(bool active) {
    if (m_childWindow)
        if (QRVRunView* view = GetRunView())
            view->DestroyChildWindow(m_childWindow);
    // Cleared at once, so that no later call draws on or moves a destroyed window.
    m_childWindow = HWND();
    ReleaseControl();
    QRVGraphicalObject::LeavePageInstance(active);
    m_attached = false;
    m_pageInstance = nullptr;
}

// Also serves an attachment that stopped halfway, when only the container is set. The nulls make a
// second call harmless.
void QRVBrowser::ReleaseControl() {
    if (m_control)
        m_control->Release();
    if (m_container)
        m_container->Release();
    m_control = m_container = nullptr;
    m_controlWindow = HWND();
    m_attached = false;
    // The id was given by the released control, and the next one must be asked again.
    m_busyMember = kUnknownMember;
}

// Each step runs only if the ones before it succeeded: create the container, attach it to the
// window, fetch the control, fetch the control's window. A failure at any step ends in the common
// cleanup near the end, so the object is either fully attached or holds nothing.
bool QRVBrowser::AttachControl() {
    if (!m_childWindow)
        return false;
    void* made = nullptr;
    bool attached = SUCCEEDED(CoCreateInstance(kQRVOleContainerClassId, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_IDispatch, &made)) &&
                    made;
    m_container = static_cast<IDispatch*>(made);
    if (attached) {
        VARIANT window;
        VariantInit(&window);
        window.vt = VT_I4;
        // The window travels as a plain number, since the container takes it as a 32-bit integer
        // argument.
        window.lVal = LONG(m_childWindow.id);
        DISPID member = 0;
        attached = findMember(m_container, "AttachToWebInterface", member) &&
                   SUCCEEDED(invokeMember(m_container, member, DISPATCH_METHOD, &window, 1, nullptr));
    }
    VARIANT value;
    if (attached) {
        // The type is checked before the pointer is used, as the property could return any kind of
        // value.
        attached = readProperty(m_container, "GetWebDispatchPtr", value) && value.vt == VT_DISPATCH &&
                   value.pdispVal;
        if (attached) {
            m_control = value.pdispVal;
            value.vt = VT_EMPTY; // the reference is the object's now
        }
        // After a failure this frees whatever the property returned. After success the variant is
        // marked empty, so the reference kept in m_control is not released here.
        VariantClear(&value);
    }
    if (attached) {
        // The handle may come in another numeric type or as text, so it is converted in place
        // before it is read.
        attached = readProperty(m_container, "m_HWND", value) &&
                   SUCCEEDED(VariantChangeType(&value, &value, 0, VT_I4));
        if (attached)
            m_controlWindow = HWND(uint32_t(value.lVal));
        VariantClear(&value);
    }
    if (!attached) {
        ReleaseControl();
        // Drawn at once, without waiting for the window's next paint message.
        if (const HDC dc = GetDC(m_childWindow)) {
            DrawUnavailableMessage(dc);
            ReleaseDC(m_childWindow, dc);
        }
        return false;
    }
    m_attached = true;
    // Needs m_controlWindow, so it comes after the last property has been read.
    PlaceControlWindow();
    return true;
}

void QRVBrowser::PlaceControlWindow() {
    if (!m_controlWindow)
        return;
    const QRVRect& r = GetBounds();
    // The position is relative to the child window. With bounds 200 high and text 16 high the bar
    // takes 18, leaving 182 for the control; bounds of 10 would give -8, which is raised to 0.
    MoveWindow(m_controlWindow, 0, 0, r.GetWidth(), std::max(0, r.GetHeight() - StatusBarHeight()), TRUE);
}

int32_t QRVBrowser::StatusBarHeight() {
    if (!GetBrowserProperties().m_StatusBar || !m_childWindow)
        return 0;
    // The 2 must match the margin that DrawStatusBar adds to the text height. Asking for the
    // height may also paint the bar, if its status is out of date.
    return DrawStatusBar() + 2;
}

void QRVBrowser::Start() {
    QRVGraphicalObject::Start();
    QRVRunView* view = GetRunView();
    if (!view || !view->GetWindow() || !m_childWindow)
        return;
    if (IsVisible())
        ShowWindow(m_childWindow, SW_SHOWNORMAL);
    const QRVRect rect = ChildRect();
    MoveWindow(m_childWindow, rect.left, rect.top, rect.GetWidth(), rect.GetHeight(), TRUE);
    SetStatus(kConnecting);
    if (const HDC dc = GetDC(m_childWindow)) {
        DrawPane(dc);
        ReleaseDC(m_childWindow, dc);
    }
    const QRVBrowserProperties& p = GetBrowserProperties();
    // Without automatic navigation, or with no address to go to, the pane rests at idle until a
    // command comes.
    if (!p.m_AutoNavigate || text(p.m_StartAddress).empty()) {
        SetStatus(kIdle);
        return;
    }
    // The action's own address stays empty, which makes AddressOf fall back to the start address.
    auto* action = new QRVBrowserAction();
    action->SetActionCode(kBrowserAction);
    action->m_subCommand = kNavigate;
    action->m_addressLocation = uint8_t(p.m_AddressLocation);
    PostToSelf(action, 0);
    SetStatus(kConnecting);
    // Does nothing while no control is attached; Navigate then attaches one and schedules the poll
    // itself.
    SchedulePoll();
}

void QRVBrowser::Show(int32_t depth) {
    // The child window is a window of its own and does not follow the object's visibility unless
    // told to.
    if (m_childWindow)
        ShowWindow(m_childWindow, SW_SHOWNORMAL);
    QRVGraphicalObject::Show(depth);
}

void QRVBrowser::Hide(int32_t depth) {
    if (m_childWindow) {
        RECT covered;
        // Taken in screen coordinates, to know which part of the parent the pane covered.
        const bool known = GetWindowRect(m_childWindow, &covered);
        ShowWindow(m_childWindow, SW_HIDE);
        QRVGraphicalObject::Hide(depth);
        const HWND parent = ::GetParent(m_childWindow);
        if (known && parent) {
            // A RECT has the layout of two POINTs, hence the cast and the count of 2. The null
            // window stands for the screen as the source.
            MapWindowPoints(HWND(), parent, reinterpret_cast<POINT*>(&covered), 2);
            // Has the parent repaint the area that the hidden window leaves free.
            InvalidateRect(parent, &covered, TRUE);
        }
        return;
    }
    QRVGraphicalObject::Hide(depth);
}

void QRVBrowser::Paint(const QRVRect& clip, QRVGraphicsContext& context) {
    QRVGraphicalObject::Paint(clip, context);
    const QRVRunView* view = GetRunView();
    if (!view || !view->GetWindow() || !m_childWindow)
        return;
    // Colour 0 is black. Without a border the outline is still drawn, but in white.
    context.SetSolidPen(GetBrowserProperties().m_Border ? 0 : kWhite);
    context.SetSolidBrush(kPaneGrey);
    context.DrawRectangle(GetBounds());
}

void QRVBrowser::SetBounds(const QRVRect& rect) {
    QRVGraphicalObject::SetBounds(rect);
    if (!m_childWindow)
        return;
    const QRVRect r = ChildRect();
    MoveWindow(m_childWindow, r.left, r.top, r.GetWidth(), r.GetHeight(), TRUE);
    // The bar moves with the lower edge, so it has to be painted again although its status is the
    // same. This comes before PlaceControlWindow, which asks for the bar's height and thereby
    // draws it.
    m_drawnStatus = kForceRedraw;
    PlaceControlWindow();
}

// ---- Actions ----

bool QRVBrowser::HandleAction(QRVObjectAction& action, QRVActionContext& context) {
    auto* browserAction = dynamic_cast<QRVBrowserAction*>(&action);
    // Both the type and the code must match; anything else is left to the base class.
    if (!browserAction || action.GetActionCode() != kBrowserAction)
        return QRVGraphicalObject::HandleAction(action, context);
    switch (browserAction->m_subCommand) {
    // Both go the same way, and AddressOf tells them apart by the sub-command.
    case kNavigate:
    case kNavigateToVariable:
        Navigate(*browserAction);
        break;
    case kStop:
        Stop();
        break;
    case kGoBack:
        GoBack();
        break;
    case kGoForward:
        GoForward();
        break;
    case kGoHome:
        GoHome();
        break;
    case kPollBusy:
        // Not a command from outside but the action that SchedulePoll posts to this object.
        PollBusy();
        break;
    default:
        break;
    }
    return true;
}

std::string QRVBrowser::AddressOf(const QRVBrowserAction& action, bool& local) {
    // Tells Navigate which conversion to use: true for a file resolved by location, false for an
    // address taken as it is written.
    local = false;
    std::string address = text(action.m_address);
    // The address is the variable's name here. Its value is returned without applying the
    // location, so it is never treated as a local file; an empty name falls through to the start
    // address.
    if (!address.empty() && action.m_subCommand == kNavigateToVariable) {
        QRVVariableList* variables = g_pQRVApp ? g_pQRVApp->GetVariableList() : nullptr;
        const QRVVariable* variable = variables ? variables->Find(address.c_str()) : nullptr;
        const char* value = variable ? variable->GetValue() : nullptr;
        // A variable that does not exist or holds nothing navigates nowhere.
        return value ? std::string(value) : std::string();
    }
    if (address.empty())
        address = text(GetBrowserProperties().m_StartAddress);
    // An address with a scheme of its own is no local file, whatever its location says.
    if (address.empty() || action.m_addressLocation == kAsWritten || !WebAddressScheme(address).empty())
        return address;
    local = true;
    return ResolveLocalFile(address, action.m_addressLocation);
}

std::string QRVBrowser::ResolveLocalFile(const std::string& address, int32_t location) {
    char drive[_MAX_DRIVE] = {}, directory[_MAX_DIR] = {}, name[_MAX_FNAME] = {}, extension[_MAX_EXT] = {};
    _splitpath(address.c_str(), drive, directory, name, extension);
    const std::string file = std::string(name) + extension;
    const bool onCdRom = location == kOnCdRom;
    // The drive is dropped in both cases. "D:\docs\a.htm" becomes "\docs\a.htm" for the CD-ROM and
    // "a.htm" beside the publication.
    const std::string path = onCdRom ? directory + file : file;
    QRVFileManager* files = g_pQRVApp ? g_pQRVApp->GetFileManager() : nullptr;
    KXString resolved;
    // Without an application or file manager, or when the file cannot be resolved, the result is
    // empty and Navigate stops.
    if (!files || !files->ResolvePath(QRVExternalResourceIdentifier(onCdRom ? QRVExternalResourceIdentifier::kOnCdRom
                                                                            : QRVExternalResourceIdentifier::kBesidePublication,
                                                                    path.c_str(), 1),
                                      resolved) ||
        !resolved.GetBuffer())
        return std::string();
    return resolved.GetBuffer();
}

std::string QRVBrowser::AddressForControl(const std::string& address) {
    const std::string scheme = WebAddressScheme(address);
    if (scheme == "http" || scheme == "https")
        return address;
    if (!scheme.empty() && scheme != "file")
        return std::string();
    // The result either carries a scheme and is returned as it is, or is a host path that still
    // has to be turned into a file address.
    const std::string target = QRVLaunchManager::AddressForBrowser(address);
    if (target.empty() || !WebAddressScheme(target).empty())
        return target;
    return fileAddressOf(target);
}

std::string QRVBrowser::LocalFileAddress(const std::string& path) {
    std::string host;
    struct stat status {};
    // stat needs the host's form of the path, so the mapping comes first; if either fails the
    // address is empty.
    if (!MapToHostPath(path.c_str(), host) || ::stat(host.c_str(), &status) != 0)
        return std::string();
    return fileAddressOf(host);
}

// The order matters: the address is settled and checked first, then the reader is asked, and only
// then is a control attached. An address that is refused or a connection that is declined leaves
// the status and the pane as they were.
void QRVBrowser::Navigate(const QRVBrowserAction& action) {
    bool local = false;
    const std::string address = AddressOf(action, local);
    if (address.empty())
        return;
    // A file of the publication goes to the control only when it is there.
    const std::string target = local ? LocalFileAddress(address) : AddressForControl(address);
    if (target.empty())
        return;
    // Only a connection asks; the publication's own files never do.
    if (GetBrowserProperties().m_AskBeforeConnecting && WebAddressScheme(target) != "file" && g_pQRVApp &&
        !g_pQRVApp->ConfirmInternetConnection())
        return;
    if (!m_attached && !AttachControl()) {
        // Nothing connects in the pane, so its status does not say so.
        SetStatus(kIdle);
        // The system's browser gets the address from before the conversion for the control.
        if (GetBrowserProperties().m_SystemBrowserFallback)
            OpenInSystemBrowser(address);
        return;
    }
    // Shown and scheduled before the call, so the pane already says that it is connecting while
    // the control takes the command.
    SetStatus(kConnecting);
    SchedulePoll();
    DISPID member = 0;
    if (!findMember(m_control, "Navigate", member)) {
        MessageBoxA(m_childWindow, "GetIDsOfNames fail", "Browser Error", MB_OK);
        return;
    }
    VARIANT argument;
    VariantInit(&argument);
    // The variant owns the string from here on, and VariantClear frees it after the call.
    argument.vt = VT_BSTR;
    argument.bstrVal = bstrFromAnsi(target);
    // The result is not looked at; the status follows the Busy property through the polls.
    invokeMember(m_control, member, DISPATCH_METHOD, &argument, 1, nullptr);
    VariantClear(&argument);
}

// False when there is no control, when the name is unknown or when the call fails. As with
// invokeMember, several arguments go last first.
bool QRVBrowser::CallControl(const char* name, VARIANT* arguments, UINT count) {
    DISPID member = 0;
    return m_control && findMember(m_control, name, member) &&
           SUCCEEDED(invokeMember(m_control, member, DISPATCH_METHOD, arguments, count, nullptr));
}

void QRVBrowser::RunControlCommand(const char* name) {
    if (!m_attached)
        return;
    // Set for every command, Stop included; the next poll puts the status back to idle if the
    // control is not busy.
    SetStatus(kConnecting);
    SchedulePoll();
    CallControl(name, nullptr, 0);
}

void QRVBrowser::Stop() { RunControlCommand("Stop"); }
void QRVBrowser::GoBack() { RunControlCommand("GoBack"); }
void QRVBrowser::GoForward() { RunControlCommand("GoForward"); }

void QRVBrowser::GoHome() {
    // Attaches like Navigate, but a failure ends quietly here: the status stays and the system's
    // browser is not opened.
    if (!m_attached && !AttachControl())
        return;
    RunControlCommand("GoHome");
}

void QRVBrowser::SetStatus(int32_t status) {
    m_status = status;
    // Paints only when the status differs from the one last drawn, so repeated polls with the same
    // result do not repaint the bar.
    DrawStatusBar();
}

// ---- Polling ----

void QRVBrowser::SchedulePoll() {
    // One poll at a time, and only of an attached control.
    if (!m_attached || m_pollPending)
        return;
    auto* action = new QRVBrowserAction();
    action->SetActionCode(kBrowserAction);
    action->m_subCommand = kPollBusy;
    // Keeps a second command from starting another chain of polls; PollBusy clears it when the
    // action arrives.
    m_pollPending = true;
    PostToSelf(action, int32_t(kPollInterval));
}

void QRVBrowser::PollBusy() {
    // Cleared first, since SchedulePoll at the end would otherwise refuse to post the next poll. A
    // poll that arrives after the control was released ends just below.
    m_pollPending = false;
    if (!m_attached || !m_control)
        return;
    // The id is looked up once for each control and kept until ReleaseControl forgets it.
    if (m_busyMember == kUnknownMember && !findMember(m_control, "Busy", m_busyMember)) {
        // A failed lookup may have written another value, which later polls would take for a valid
        // id.
        m_busyMember = kUnknownMember;
        return;
    }
    VARIANT busy;
    VariantInit(&busy);
    // A failed read counts as not busy, so the status goes to idle and the polling stops.
    const bool read = SUCCEEDED(invokeMember(m_control, m_busyMember, DISPATCH_PROPERTYGET, nullptr, 0, &busy)) &&
                      SUCCEEDED(VariantChangeType(&busy, &busy, 0, VT_BOOL));
    // Compared with VARIANT_FALSE because a true VARIANT_BOOL is -1, not 1.
    const bool connecting = read && busy.boolVal != VARIANT_FALSE;
    VariantClear(&busy);
    SetStatus(connecting ? kConnecting : kIdle);
    // Once the page has loaded nothing more is polled until the next command.
    if (connecting)
        SchedulePoll();
}

// ---- Drawing on the child window ----

bool QRVBrowser::BrowserChildWindowCallback::OnChildWindowMessage(UINT message, WPARAM, LPARAM) {
    if (message != WM_PAINT)
        return false;
    const HWND window = m_browser.m_childWindow;
    PAINTSTRUCT paint;
    // BeginPaint also marks the area as painted; without it the system would keep sending
    // WM_PAINT.
    const HDC dc = BeginPaint(window, &paint);
    if (dc)
        m_browser.DrawPane(dc);
    // Each BeginPaint needs its EndPaint, even when no device context was returned.
    EndPaint(window, &paint);
    return true;
}

void QRVBrowser::DrawPane(HDC dc) {
    // The frame fills the whole client area, so it has to come before the message and the bar.
    DrawFrame(dc);
    if (!m_attached)
        DrawUnavailableMessage(dc);
    // The frame has just covered the bar. This value is never set as a status, so the comparison
    // in DrawStatusBar is sure to differ.
    m_drawnStatus = kForceRedraw;
    DrawStatusBar();
}

void QRVBrowser::DrawFrame(HDC dc) {
    RECT client;
    GetClientRect(m_childWindow, &client);
    const bool border = GetBrowserProperties().m_Border != 0;
    const HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_MENU));
    // With a border the pen already selected in the device context draws the outline. Rectangle
    // leaves out its right and bottom edges: for a client area 100 wide, -1 to 101 puts the white
    // lines at -1 and 100, while the area itself is 0 to 99.
    const HPEN pen = border ? HPEN() : CreatePen(PS_SOLID, 1, kWhite);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    const HGDIOBJ oldPen = pen ? SelectObject(dc, pen) : HGDIOBJ();
    // Without a border the white pen lies one pixel outside the client area.
    if (border)
        Rectangle(dc, client.left, client.top, client.right, client.bottom);
    else
        Rectangle(dc, client.left - 1, client.top - 1, client.right + 1, client.bottom + 1);
    // The old objects go back first, because a brush or pen must not be deleted while it is
    // selected in a device context.
    SelectObject(dc, oldBrush);
    if (pen) {
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    DeleteObject(brush);
}

void QRVBrowser::DrawUnavailableMessage(HDC dc) {
    RECT client;
    GetClientRect(m_childWindow, &client);
    SetBkMode(dc, TRANSPARENT);
    // DT_VCENTER works only together with DT_SINGLELINE.
    DrawTextA(dc, kUnavailableText, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// The height is returned even when nothing is painted, since StatusBarHeight needs it for placing
// the control.
int32_t QRVBrowser::DrawStatusBar() {
    if (!m_childWindow || !GetBrowserProperties().m_StatusBar)
        return 0;
    const HDC dc = GetDC(m_childWindow);
    if (!dc)
        return 0;
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    const int32_t height = metrics.tmHeight;
    if (m_drawnStatus != m_status) {
        RECT client;
        GetClientRect(m_childWindow, &client);
        // With a client bottom of 200 and text 16 high the bar runs from 182 to 200, just below
        // the space given to the control.
        RECT bar{client.left, client.bottom - (height + 2), client.right, client.bottom};
        const HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_MENU));
        FillRect(dc, &bar, brush);
        DeleteObject(brush);
        SetBkMode(dc, TRANSPARENT);
        // One pixel in from the left and from the bottom, so the text does not touch the edge.
        RECT line{bar.left + 1, bar.top, bar.right, bar.bottom - 1};
        DrawTextA(dc, m_status == kConnecting ? kConnectingText : kIdleText, -1, &line,
                  DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
        // Recorded only after painting; from here on calls with the same status just measure.
        m_drawnStatus = m_status;
    }
    ReleaseDC(m_childWindow, dc);
    return height;
}

// ---- The system's browser ----

void QRVBrowser::OpenInSystemBrowser(const std::string& address) {
    QRVLaunchManager::OpenInSystemBrowser(address, false);
}
