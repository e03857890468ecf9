/*
 * Turns a launch action into a started program or opened document, and a web address into a start
 * of the registered browser. A launch resolves its path, moves the process's current directory to
 * the publication's, asks the reader before a native program runs, and then calls the shell. A web
 * address is first reduced to a form a browser may be handed, then the registry is followed from
 * the .htm extension to a command line, whose program part is started. The reader's answers are
 * kept per path in two sets. A step that yields an empty string ends the work without a message.
 */
#include "services/QRVLaunchManager.h"

#include "events/QRVActionKinds.h"
#include "events/QRVObjectAction.h"
#include "interfaces/QRVApp.h"
#include "model/QRVPlayerPublication.h"
#include "platform/WinBase.h"
#include "platform/WinCrt.h"
#include "platform/WinShell.h"
#include "platform/WinUser.h"
#include "resources/QRVExternalResourceIdentifier.h"
#include "resources/QRVFileManager.h"

#include <cctype>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr const char* kProgramQuestion =
    "This Quorvane publication would like to start a program:\n%s\nStart it?";
// In bytes, with the terminator. A default value that does not fit makes the query fail, which
// registryDefaultValue answers as empty.
constexpr LONG kRegistryValueLimit = 1024;

// A QRVString can have a null buffer, from which a std::string must not be built; it becomes the
// empty string.
std::string text(const QRVString& value) {
    return value.GetBuffer() ? std::string(value.GetBuffer()) : std::string();
}

// An empty directory stays empty, so each caller decides what a missing directory means.
std::string withTrailingBackslash(const std::string& directory) {
    return directory.empty() || directory.back() == '\\' ? directory : directory + "\\";
}

// Replaces each "%" and its two hex digits by one character: "a%20b" gives "a b". A "%" without
// two digits after it is copied as it stands. Decoded characters are not looked at again, so
// "%2541" gives "%41" and not "A".
std::string percentDecoded(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // The casts are needed because isxdigit is undefined for negative char values, which bytes
        // above 127 can be.
        if (value[i] == '%' && i + 2 < value.size() &&
            std::isxdigit(static_cast<unsigned char>(value[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(value[i + 2]))) {
            out += char(std::stoi(value.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

// The host path of an existing file or directory, or empty.
std::string existingHostPath(const std::string& path) {
    std::string host;
    struct stat st {};
    if (path.empty() || !MapToHostPath(path.c_str(), host) || ::stat(host.c_str(), &st) != 0)
        return std::string();
    return host;
}

// The null subkey name asks for the default value of the key itself. A failed query and an empty
// value look the same to the caller, which stops on both.
std::string registryDefaultValue(HKEY key) {
    char value[kRegistryValueLimit] = {};
    LONG size = kRegistryValueLimit;
    if (RegQueryValueA(key, nullptr, value, &size) != LONG(ERROR_SUCCESS))
        return std::string();
    return value;
}

} // namespace

bool QRVLaunchManager::HandleAction(QRVObjectAction& action, QRVActionContext&) {
    auto* launch = dynamic_cast<QRVLaunchAction*>(&action);
    // The cast comes before the codes are compared, so code 1000 or 1001 on an action of another
    // class is left unhandled.
    if (!launch)
        return false;
    switch (action.GetActionCode()) {
    case kLaunch:
        Launch(*launch);
        return true;
    case kOpenWebAddress:
        OpenWebAddress(launch->m_file.GetBuffer());
        return true;
    default:
        return false;
    }
}

// The returned pointer belongs to m_resolvedPath and lasts only until that string changes, so
// Launch copies it at once. The kept path is cleared first, so a failure leaves no earlier result
// behind.
const char* QRVLaunchManager::ResolvePath(const QRVLaunchAction& action) {
    m_resolvedPath = "";
    const std::string file = text(action.m_file);
    if (file.empty())
        return nullptr;
    const std::string directory = text(action.m_directory);
    const std::string kind = text(action.m_locationKind);
    std::string joined;
    int16_t location = QRVExternalResourceIdentifier::kPathAsWritten;
    if (kind == "CDROM") {
        location = QRVExternalResourceIdentifier::kOnCdRom;
        // The drive letter written in the action is dropped, as the disc may have another one at
        // the reader's: "D:\MEDIA" with "SHOW.EXE" is looked up as "\MEDIA\SHOW.EXE".
        std::string onDisc = directory.size() >= 2 && directory[1] == ':' ? directory.substr(2) : directory;
        joined = (onDisc.empty() ? std::string("\\") : withTrailingBackslash(onDisc)) + file;
    } else if (kind == "PUBDIR") {
        location = QRVExternalResourceIdentifier::kBesidePublication;
        joined = directory.empty() ? file : withTrailingBackslash(directory) + file;
    } else {
        // Without a directory the file is taken from the root of a drive, not from the current
        // directory.
        joined = (directory.empty() ? std::string("\\") : withTrailingBackslash(directory)) + file;
    }
    if (joined.size() > kPathLimit)
        return nullptr;
    if (location == QRVExternalResourceIdentifier::kPathAsWritten) {
        m_resolvedPath = joined.c_str();
        return m_resolvedPath.GetBuffer();
    }
    QRVFileManager* files = g_pQRVApp ? g_pQRVApp->GetFileManager() : nullptr;
    KXString resolved;
    // The limit is tested again because the resolved path can be longer than the joined one.
    if (!files || !files->ResolvePath(QRVExternalResourceIdentifier(location, joined.c_str(), 1), resolved) ||
        !resolved.GetBuffer() || std::strlen(resolved.GetBuffer()) > kPathLimit)
        return nullptr;
    m_resolvedPath = resolved.GetBuffer();
    return m_resolvedPath.GetBuffer();
}

// Both sets are searched with the path's exact spelling, so the same program written in another
// letter case is asked about again.
bool QRVLaunchManager::ReaderAllowsProgram(const std::string& path) {
    if (m_allowedPrograms.count(path))
        return true;
    if (m_refusedPrograms.count(path))
        return false;
    // The buffer is long enough because the two characters of "%s" give way to the path; the
    // resize then drops what is left over.
    std::string question(std::strlen(kProgramQuestion) + path.size(), '\0');
    const int n = std::snprintf(question.data(), question.size() + 1, kProgramQuestion, path.c_str());
    question.resize(n > 0 ? size_t(n) : 0);
    // The second button, No, is the default, so pressing Enter at once refuses. An answer other
    // than Yes, also from a box that could not be shown, is remembered as a refusal for the run.
    const int answer = MessageBoxA(HWND(), question.c_str(), "", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    (answer == IDYES ? m_allowedPrograms : m_refusedPrograms).insert(path);
    return answer == IDYES;
}

void QRVLaunchManager::Launch(const QRVLaunchAction& action) {
    // The path is resolved, and made absolute, before the current directory moves: a publication opened
    // by a relative path has a relative directory, which would otherwise be taken twice.
    const char* resolved = ResolvePath(action);
    const std::string path = resolved ? resolved : "";
    std::string target = path;
    if (!path.empty())
        MapToHostPath(path.c_str(), target);
    if (g_pQRVApp && g_pQRVApp->GetPublication()) {
        // The process's current directory becomes the publication's drive and directory.
        const std::string publication = text(g_pQRVApp->GetPublication()->GetFilePath());
        char drive[_MAX_DRIVE] = {}, directory[_MAX_DIR] = {};
        _splitpath(publication.c_str(), drive, directory, nullptr, nullptr);
        const std::string current = std::string(drive) + directory;
        std::string hostCurrent;
        if (!current.empty() && MapToHostPath(current.c_str(), hostCurrent))
            SetCurrentDirectoryA(hostCurrent.c_str());
    }
    // An action without a usable path has still moved the current directory by now.
    if (path.empty())
        return;
    // The host path decides whether this is a program, but the reader is asked about, and
    // remembered by, the publication's own path.
    if (IsNativeProgram(target.c_str()) && !ReaderAllowsProgram(path)) {
        m_resolvedPath = "";
        return;
    }
    const HINSTANCE result = ShellExecuteA(HWND(), "open", target.c_str(), action.m_parameters.GetBuffer(),
                                           nullptr, SW_SHOWNORMAL);
    // ShellExecute reports success by a value above 32. A failed launch therefore leaves the
    // publication open even when the action asks to quit afterwards.
    if (result.id > 32 && action.m_quitAfterLaunch && g_pQRVApp) {
        QRVObjectAction quit; // class (3,1)
        quit.SetTarget(QRVObjectCode(0, 0, 1));
        quit.SetActionCode(103);
        quit.SetViewCode(QRVObjectCode::None());
        quit.SetPageCode(QRVObjectCode::None());
        g_pQRVApp->DeliverAction(quit);
    }
    m_resolvedPath = "";
}

std::string QRVLaunchManager::ReduceBrowserCommand(const std::string& command) {
    std::string program;
    // Quotes win over blanks: "C:\My Apps\b.exe" in quotes, followed by -new, gives C:\My
    // Apps\b.exe. If the closing quote is absent, the rest of the command is taken.
    const size_t quote = command.find('"');
    if (quote != std::string::npos) {
        const size_t end = command.find('"', quote + 1);
        program = command.substr(quote + 1, end == std::string::npos ? std::string::npos : end - quote - 1);
    } else {
        program = command;
        for (size_t i = 0; i + 1 < command.size(); ++i) {
            // A blank alone does not end the program, since directories may contain blanks: C:\My
            // Apps\b.exe -new is cut before -new and not after C:\My.
            if ((command[i] == ' ' || command[i] == '\t') &&
                (command[i + 1] == '-' || command[i + 1] == '%')) {
                program = command.substr(0, i);
                break;
            }
        }
    }
    while (!program.empty() && (program.back() == ' ' || program.back() == '\t'))
        program.pop_back();
    return program;
}

std::string QRVLaunchManager::AddressForBrowser(const std::string& address) {
    const std::string scheme = WebAddressScheme(address);
    if (scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto")
        return address;
    if (scheme == "file") {
        // The five characters of "file:" are cut off and the rest is decoded before its slashes
        // are examined. "///C:/a%20b.htm" becomes "C:/a b.htm", while "///docs/a.htm" keeps one
        // slash as "/docs/a.htm".
        std::string path = percentDecoded(address.substr(5));
        if (path.rfind("///", 0) == 0)
            path = path.size() > 4 && path[4] == ':' ? path.substr(3) : path.substr(2);
        else if (path.rfind("//localhost/", 0) == 0)
            path = path.substr(11);
        return existingHostPath(path);
    }
    if (!scheme.empty())
        return std::string();
    const std::string host = existingHostPath(address);
    return host.empty() && !address.empty() ? "http://" + address : host;
}

void QRVLaunchManager::OpenWebAddress(const char* address) { OpenInSystemBrowser(address ? address : "", true); }

void QRVLaunchManager::OpenInSystemBrowser(const std::string& address, bool trailingBlank) {
    const std::string target = AddressForBrowser(address);
    if (target.empty())
        return;
    HKEY typeKey;
    // RegCreateKey opens the key or makes it when missing, so a system without a web page type is
    // noticed by the empty value below, not here.
    if (RegCreateKeyA(HKEY_CLASSES_ROOT, ".htm", &typeKey) != LONG(ERROR_SUCCESS))
        return;
    const std::string type = registryDefaultValue(typeKey);
    RegCloseKey(typeKey);
    if (type.empty())
        return;
    HKEY commandKey;
    // The extension's default value names a type, and the command lies under that type: "htmlfile"
    // leads to "htmlfile\shell\open\command".
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, (type + "\\shell\\open\\command").c_str(), &commandKey) !=
        LONG(ERROR_SUCCESS))
        return;
    const std::string program = ReduceBrowserCommand(registryDefaultValue(commandKey));
    RegCloseKey(commandKey);
    if (program.empty())
        return;
    // Quoting keeps an address or file path with blanks together as one parameter. The optional
    // blank is added after the quoted argument and so is not part of the address.
    const std::string parameters = QuoteCommandLineArgument(target) + (trailingBlank ? " " : "");
    ShellExecuteA(HWND(), "open", program.c_str(), parameters.c_str(), nullptr, SW_SHOW);
}
