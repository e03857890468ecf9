// Starts programs and opens documents and web addresses for the publication.
#pragma once

#include "events/QRVObjectAction.h"
#include "qrvfile/QRVActionReceiver.h"
#include "qrvfile/QRVString.h"

#include <set>
#include <string>

class QRVLaunchAction;

class QRVLaunchManager : public QRVActionReceiver {
public:
    static constexpr uint32_t kLaunch = 1000;
    static constexpr uint32_t kOpenWebAddress = 1001;
    // Joined paths longer than this are not resolved.
    static constexpr size_t kPathLimit = 259;
    static constexpr int32_t kReceiverNumber = 13;

    QRVLaunchManager() : QRVActionReceiver(QRVClassWord(0, 0), kReceiverNumber) {}

    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override;
    // The path to open for the action (also kept), or null when it names none or cannot be resolved.
    virtual const char* ResolvePath(const QRVLaunchAction& action);
    // Hands the address to the program registered for web pages; nothing without one.
    virtual void OpenWebAddress(const char* address);

    void Launch(const QRVLaunchAction& action);

    // The browser's program from the command registered for web pages: the text inside the first
    // quotes, or the text before the first blank that a "-" or "%" follows, without trailing blanks.
    static std::string ReduceBrowserCommand(const std::string& command);
    // What a browser is handed for an address: http, https, ftp and mailto addresses as written, the
    // host path of an existing file (also for a file: address), "http://" before a bare name that is no
    // file; empty (refused) for any other scheme.
    static std::string AddressForBrowser(const std::string& address);
    // The program registered for web pages started with the address (AddressForBrowser) as its one
    // parameter, followed by a blank when asked; nothing without a program or for a refused address.
    static void OpenInSystemBrowser(const std::string& address, bool trailingBlank);

private:
    // A program runs only once the reader agreed; asked once per path in a run.
    bool ReaderAllowsProgram(const std::string& path);

    QRVString m_resolvedPath;
    std::set<std::string> m_allowedPrograms;
    std::set<std::string> m_refusedPrograms;
};
