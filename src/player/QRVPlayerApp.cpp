/*
 * Runs a publication from the command line to the exit status. The start-up finds and opens the
 * file, builds the services, reads the publication's root, asks for a password where one is needed
 * and shows the first page; then the message loop takes over. Each pass of the loop runs due
 * updates, does idle work or takes one message, and delivers due actions after each message taken.
 * The exit action, Escape and the inactivity timer lead to RequestExit, which posts the quit
 * message that ends the loop. Shutdown follows in every case and takes things down in order of
 * dependence.
 */
#include "player/QRVPlayerApp.h"

#include "events/QRVActionKinds.h"
#include "foundation/QRVException.h"
#include "foundation/QRVNewFailure.h"
#include "media/QRVSoundManager.h"
#include "model/QRVPlayerPublication.h"
#include "model/QRVVariable.h"
#include "model/QRVVariableList.h"
#include "platform/FatalSignal.h"
#include "platform/WinAVIFile.h"
#include "platform/WinBase.h"
#include "platform/WinCrt.h"
#include "platform/WinGdi.h"
#include "platform/WinOle.h"
#include "platform/WinShell.h"
#include "platform/WinTime.h"
#include "platform/WinUser.h"
#include "player/QRVBookmarkDlg.h"
#include "player/QRVPasswordDlg.h"
#include "player/QRVPlayerDialogTemplates.h"
#include "player/QRVPlayerView.h"
#include "player/QRVPrinter.h"
#include "player/QRVPrinterDlg.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVCompiledFileGuard.h"
#include "qrvfile/QRVCompiledFileOpener.h"
#include "qrvfile/QRVFileException.h"
#include "qrvfile/QRVFileFolderGuard.h"
#include "resources/QRVClassRegistry.h"
#include "resources/QRVInternalResourceIdentifier.h"
#include "resources/QRVResourceManager.h"
#include "richtext/KXRichText.h"

#include <algorithm>

namespace {

constexpr const char* kMissingPublicationText = "Cannot find publication file!!";
constexpr const char* kMissingPublicationCaption = "QRV";
constexpr const char* kIncorrectPasswordText = "Incorrect Password";
// The variable that holds the password accepted last; chapters it grants open without asking.
constexpr const char* kChapterPasswordVariable = "CHAPTER_PASSWORD";
constexpr const char* kConnectQuestionText =
    "This Quorvane publication would like to connect to the internet\nConnect?";
constexpr DWORD kModuleFileNameLimit = 1024;
constexpr int32_t kCoverResourceNumber = 1;
constexpr int32_t kCoverResourceKind = 12;
// The cover stays at least this long, and goes with the first page.
constexpr DWORD kCoverShortestMs = 2000;
constexpr const char* kContainerLibraryName = "QRVOleContainer.dll";
// Timed objects due this soon are stepped in a busy wait rather than left to the 100 ms ticks.
constexpr DWORD kUpdateLookAheadMs = 400;
// The own view field of the start-up's goto and of Escape's exit; no receiver reads it.
const QRVObjectCode kStartViewCode(0, 0, 6);
const QRVObjectCode kEscapeViewCode(0, 0, 5);
constexpr int32_t kLastNumberedStartPage = 199;
constexpr int16_t kPageCategory = 0;
constexpr int16_t kPageKind = 4;

void ShowSystemCursor(LPCSTR id) {
    SetCursor(LoadCursorA(nullptr, id));
}

bool IsMessageWaiting() {
    MSG msg;
    // PM_NOREMOVE leaves the message in the queue for GetMessageA to take later.
    return PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) != FALSE;
}

} // namespace

QRVPlayerApp::QRVPlayerApp(HINSTANCE instance) : m_Instance(instance) {
    QRVPlayerDialogTemplates::Register();
    // Made this early because LocatePublication gives it the base directory and the file opener
    // reads through it.
    m_FileManager = std::make_unique<QRVPlayerFileManager>();
}

// After Run, many of these members are already empty and resetting them does nothing; the resets
// matter when the object is destroyed without a run. The container library is freed before OLE is
// closed, and the global pointer is cleared last.
QRVPlayerApp::~QRVPlayerApp() {
    // The views show pages of the publication: they go first.
    DestroyAllViews();
    m_SoundManager.reset();
    m_Publication.reset();
    m_CompiledFileOpener.reset();
    m_ResourceManager.reset();
    m_FileManager.reset();
    m_Cover.reset();
    if (m_ContainerLibrary)
        FreeLibrary(m_ContainerLibrary);
    if (m_OleInitialised)
        OleUninitialize();
    g_pQRVApp = nullptr;
}

// Every way out of the start-up or the main loop, a caught exception included, passes through
// Shutdown. A user exit ends the run without a report, and the exit status stays as it was unless
// a step has set it.
int QRVPlayerApp::Run(const char* commandLine) {
    InstallFailureHandlers();
    try {
        StartUpAndRunMainLoop(commandLine);
    } catch (QRVNewFailException& failure) {
        QRVNewFailException copy(failure);
        copy.Report();
    } catch (QRVAssertException* failure) {
        failure->Report();
        delete failure;
    } catch (QRVUserExitException&) {
    } catch (QRVException* failure) {
        failure->Report();
        delete failure;
    } catch (...) {
    }
    Shutdown();
    return m_ExitStatus;
}

void QRVPlayerApp::InstallFailureHandlers() {
    InstallNewFailureHandler();
    // A processor fault cannot become an exception here; the process ends at once instead.
    InstallFatalSignalHandler();
}

// The order matters: the location is needed by the opener, the opener by the file guard, and the
// loaded publication by the steps for fonts, password, display mode and time-out. The event queue
// is made before the window whose ticks drain it. An early return ends the run by way of Shutdown
// in Run.
void QRVPlayerApp::StartUpAndRunMainLoop(const char* commandLine) {
    DetectMmx();
    ShowSystemCursor(IDC_WAIT);
    DetectPaletteDisplay();
    BecomePrinterOwner();
    CreateResourceManager();
    LocatePublication(commandLine);
    CreateCompiledFileOpener();

    // Keeps the publication file open until the main loop has ended.
    QRVCompiledFileGuard fileGuard(*m_CompiledFileOpener);
    if (!fileGuard.Open()) {
        ReportMissingPublicationFile();
        return;
    }
    ShowCoverWindow();
    InitialiseVideoFileLibrary();
    CreateSoundManager();
    CreateEventQueue();
    CreateTimerWindow(m_Instance);
    m_LastTickTime = 0;

    if (!LoadPublicationRoot()) {
        ReportMissingPublicationFile();
        return;
    }
    m_Publication->SetFilePath(m_PublicationLocation.path.c_str());
    RegisterContainerLibrary();
    LoadSearchLibrary();
    InstallPublicationFonts();
    if (!AskStartupPassword())
        return;
    ChangeDisplayMode();
    StartInactivityTimer();
    if (!ShowFirstPage())
        return;
    ShowSystemCursor(IDC_ARROW);
    RunMessageLoop();
}

// A non-empty command line names the publication; otherwise it is looked for beside the program.
void QRVPlayerApp::LocatePublication(const char* commandLine) {
    if (commandLine != nullptr && *commandLine != '\0')
        m_PublicationLocation = LocatePublicationFromCommandLine(commandLine);
    else
        SetDefaultPublicationPath();
    // A publication named by a relative path is anchored once, so that its media are still found after a
    // launch has moved the current directory.
    if (PathIsRelativeA(m_PublicationLocation.path.c_str())) {
        // With the current directory /data, the path show/main becomes /data/show/main, and the
        // base directory gets the same prefix. When the current directory cannot be read, both
        // stay relative.
        const std::string current = CurrentDirectoryText();
        if (!current.empty()) {
            const std::string anchor =
                current.back() == '/' || current.back() == '\\' ? current : current + "/";
            m_PublicationLocation.path = anchor + m_PublicationLocation.path;
            m_PublicationLocation.baseDirectory = anchor + m_PublicationLocation.baseDirectory;
        }
    }
    // Passed on only now, so that the score manager and the file manager get the anchored
    // directory.
    m_ScoreManager.SetPublicationDirectory(m_PublicationLocation.baseDirectory.c_str());
    if (m_FileManager)
        m_FileManager->SetBaseDirectory(m_PublicationLocation.baseDirectory.c_str());
}

void QRVPlayerApp::SetDefaultPublicationPath() {
    // One byte longer than the limit and zeroed, so that the name is terminated even when it is
    // cut.
    char moduleFileName[kModuleFileNameLimit + 1] = {};
    GetModuleFileNameA(nullptr, moduleFileName, kModuleFileNameLimit);
    m_PublicationLocation = LocatePublicationBesideProgram(moduleFileName);
}

void QRVPlayerApp::CreateCompiledFileOpener() {
    m_PublicationIdentifier = QRVExternalResourceIdentifier(QRVExternalResourceIdentifier::kPathAsWritten,
                                                            m_PublicationLocation.path.c_str(),
                                                            QRVExternalResourceIdentifier::kKindOther);
    // Nothing is opened yet: the opener calls this function when it needs the file. The function
    // captures this object, so the opener must not outlive it, and it answers null once the file
    // manager has gone.
    m_CompiledFileOpener = std::make_unique<QRVCompiledFileOpener>([this]() -> KXFile* {
        return m_FileManager ? m_FileManager->OpenFile(m_PublicationIdentifier) : nullptr;
    });
}

void QRVPlayerApp::CreateResourceManager() {
    m_ResourceManager = std::make_unique<QRVResourceManager>();
}

void QRVPlayerApp::InitialiseVideoFileLibrary() {
    AVIFileInit();
}

void QRVPlayerApp::CreateSoundManager() {
    m_SoundManager = std::make_unique<QRVSoundManager>();
}

void QRVPlayerApp::DeleteSoundManager() {
    m_SoundManager.reset();
}

void QRVPlayerApp::EnforceResourceBudget() {
    if (m_ResourceManager)
        m_ResourceManager->UpdateBudget();
}

bool QRVPlayerApp::PreloadOneResource() {
    return m_ResourceManager && m_ResourceManager->PreloadNext();
}

void QRVPlayerApp::DetectPaletteDisplay() {
    HDC screen = GetDC(nullptr);
    // The flag is the reverse of the capability: 1 on a display without a palette.
    m_NonPaletteDisplay = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) ? 0 : 1;
    ReleaseDC(nullptr, screen);
}

void QRVPlayerApp::ReportMissingPublicationFile() {
    MessageBoxA(nullptr, kMissingPublicationText, kMissingPublicationCaption, MB_ICONEXCLAMATION);
    m_ExitStatus = kExitPublicationUnavailable;
}

// Opens the file through a guard of its own and turns only file exceptions into false; others go
// on to the handlers in Run.
bool QRVPlayerApp::LoadPublicationRoot() {
    QRVCompiledFileGuard fileGuard(*m_CompiledFileOpener);
    if (!fileGuard.Open())
        return false;
    try {
        return ReadPublicationRoot(*fileGuard.GetFile());
    } catch (const QRVFileException&) {
        // A damaged root is the same to the user as a missing file.
        return false;
    }
}

// The first class code in the root folder decides which class is created, so a missing or unset
// code ends the reading before anything is built. The password services are attached here, before
// any chapter can be entered.
bool QRVPlayerApp::ReadPublicationRoot(QRVCompiledFile& file) {
    const QRVObjectCode rootKey(0, 0, 0);
    QRVFileFolderGuard rootGuard(file);
    rootGuard.Open(rootKey, QRVObjectCode::kClassKeyLength, false, true, true);
    QRVObjectCode classCode;
    if (!file.ReadFirstClassCode(classCode, QRVObjectCode::kClassKeyLength) || classCode.IsUnset())
        return false;
    m_Publication.reset(QRVClassRegistry::GetInstance().CreateAndRead<QRVPlayerPublication>(file, classCode));
    if (m_Publication != nullptr)
        m_Publication->SetPasswordServices(&m_PasswordServices);
    rootGuard.Close();
    return m_Publication != nullptr;
}

// Answers true at once when there are no passwords or when asking is left to the chapters.
// Otherwise it asks until a password grants the first chapter. Cancel and an empty entry both
// arrive as empty text and end the run.
bool QRVPlayerApp::AskStartupPassword() {
    const auto& properties = m_Publication->GetPublicationProperties();
    if (!properties.m_HasPasswords || properties.m_AskAtChapter != 0)
        return true;
    CloseCoverWindowAtOnce();
    const QRVObjectCode firstChapter = m_Publication->GetFirstChapterCode();
    for (;;) {
        KXString typed = AskPassword();
        if (typed.GetLength() == 0)
            return false;
        if (properties.m_Passwords.Grants(typed.GetBuffer(), firstChapter)) {
            // Stored so that chapters granted by the same password do not ask for it again.
            GetVariableList()->FindOrCreate(kChapterPasswordVariable)->SetText(typed);
            return true;
        }
        MessageBoxA(nullptr, kIncorrectPasswordText, "", MB_ICONEXCLAMATION);
    }
}

void QRVPlayerApp::StartInactivityTimer() {
    if (!m_Publication->HasTimeOut())
        return;
    m_InactivityTimer.Start(m_Publication->GetTimeOutSeconds());
}

void QRVPlayerApp::CheckInactivityWhenDue(DWORD now) {
    if (m_InactivityTimer.IsArmed() && TimeIsDue(now, m_InactivityTimer.GetNextCheck()))
        m_InactivityTimer.Check();
}

void QRVPlayerApp::ShowCoverWindow() {
    QRVResourceManager* resources = GetResourceManager();
    if (resources == nullptr)
        return;
    const uint32_t cover = resources->OpenInternalResource(
        QRVInternalResourceIdentifier(kCoverResourceNumber, kCoverResourceKind), 0, 0, 0);
    // Without a cover resource there is no cover window, and the later cover steps find nothing to
    // do.
    if (cover == 0)
        return;
    m_Cover = std::make_unique<QRVCoverWindow>(m_Instance, cover);
    m_CoverShownAt = timeGetTime();
    m_CoverMayClose = false;
}

void QRVPlayerApp::ReleaseCoverWindow() {
    if (!m_Cover)
        return;
    // The unsigned difference stays right when the clock wraps: shown at 0xFFFFFF00 and released
    // at 0x00000900, the cover has been up for 2560 ms and goes at once. If it is too early, only
    // the wish is noted, and CloseCoverWindowWhenDue closes the cover from the main loop.
    if (timeGetTime() - m_CoverShownAt > kCoverShortestMs)
        m_Cover.reset();
    else
        m_CoverMayClose = true;
}

void QRVPlayerApp::CloseCoverWindowWhenDue(DWORD now) {
    if (m_Cover && m_CoverMayClose && now - m_CoverShownAt > kCoverShortestMs)
        m_Cover.reset();
}

void QRVPlayerApp::InstallPublicationFonts() {
    const std::string directory = m_PublicationLocation.baseDirectory;
    for (const char* pattern : {"*.fon", "*.fnt", "*.ttf", "*.fot"})
        InstallFontFiles(directory, pattern);
}

void QRVPlayerApp::InstallFontFiles(const std::string& directory, const char* pattern) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((directory + pattern).c_str(), &found);
    // No matching file is the usual case for some patterns and is not an error.
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        InstallFontFile(directory + found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

void QRVPlayerApp::InstallFontFile(const std::string& path) {
    // The same file found by two patterns (a.TTF and a.ttf on a case-blind search) is installed once.
    if (std::find(m_InstalledFonts.begin(), m_InstalledFonts.end(), path) != m_InstalledFonts.end())
        return;
    // Only files that were really added are remembered, so RemovePublicationFonts takes back
    // exactly those.
    if (AddFontResourceA(path.c_str()) != 0)
        m_InstalledFonts.push_back(path);
}

void QRVPlayerApp::RemovePublicationFonts() {
    while (!m_InstalledFonts.empty()) {
        RemoveFontResourceA(m_InstalledFonts.back().c_str());
        m_InstalledFonts.pop_back();
    }
}

// Does nothing unless the publication wants the container library. OLE is initialised before the
// library is loaded and closed again at once if the registration function is not found.
void QRVPlayerApp::RegisterOleContainer() {
    if (m_Publication == nullptr || !m_Publication->WantsContainerLibrary())
        return;
    if (OleInitialize(nullptr) < 0)
        return;
    m_OleInitialised = true;
    char program[kModuleFileNameLimit + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, program, kModuleFileNameLimit);
    char drive[_MAX_DRIVE] = {}, directory[_MAX_DIR] = {};
    // A length equal to the limit means that the path may have been cut; the library is not loaded
    // then.
    if (length > 0 && length < kModuleFileNameLimit)
        _splitpath(program, drive, directory, nullptr, nullptr);
    const std::string path = std::string(drive) + directory + kContainerLibraryName;
    m_ContainerLibrary = length > 0 && length < kModuleFileNameLimit ? LoadLibraryA(path.c_str()) : HMODULE();
    using RegisterServer = HRESULT (*)();
    // Handle values up to 31 count as a failed load.
    auto registerServer =
        m_ContainerLibrary.id > 31
            ? reinterpret_cast<RegisterServer>(GetProcAddress(m_ContainerLibrary, "DllRegisterServer"))
            : nullptr;
    if (registerServer == nullptr) {
        // The run goes on without the container library.
        OleUninitialize();
        m_OleInitialised = false;
        return;
    }
    registerServer();
}

void QRVPlayerApp::ChangeDisplayMode() {
    if (m_Publication->ChangesDisplayMode())
        QRVPlayer::ChangeDisplayMode(m_Publication->GetPublicationProperties().m_DisplayModeIndex);
}

bool QRVPlayerApp::ShowFirstPage() {
    QRVObjectCode firstPage = m_Publication->GetFirstPageCode();
    if (!firstPage.IsNone()) {
        // A run whose first page could not be shown has no window to go on in: the view made for it
        // never showed its window, and nothing could end the run.
        return GotoStartPage(firstPage, kStartViewCode) != 0;
    }
    // Without a first page code, pages 1 to 199 are tried in turn until one is shown. If none can
    // be, the start-up ends before the message loop.
    for (int32_t number = 1; number <= kLastNumberedStartPage; ++number) {
        if (GotoStartPage(QRVObjectCode(kPageCategory, kPageKind, number), QRVObjectCode::None()))
            return true;
    }
    return false;
}

int QRVPlayerApp::GotoStartPage(const QRVObjectCode& pageCode, const QRVObjectCode& ownViewCode) {
    QRVPlayerGotoPageAction gotoAction;
    gotoAction.SetTarget(GetCode());
    gotoAction.SetActionCode(kGotoPageAction);
    gotoAction.m_gotoPageCode = pageCode;
    gotoAction.m_gotoViewCode = ownViewCode;
    // Called directly and not through DeliverAction, so that the result comes back and exceptions
    // reach the handlers in Run.
    return GotoPage(gotoAction);
}

void QRVPlayerApp::RunMessageLoop() {
    while (RunMessageLoopPass()) {
    }
}

// Idle work is done only while no message waits. As long as it preloads a resource, the pass ends
// early and the next one looks for messages again, so input waits for one resource at most. Once
// nothing is left to preload, the pass blocks in GetMessageA.
bool QRVPlayerApp::RunMessageLoopPass() {
    DWORD now = timeGetTime();
    CloseCoverWindowWhenDue(now);
    CheckInactivityWhenDue(now);
    RunDueUpdates();
    if (!IsMessageWaiting() && DoIdleWork())
        return true;
    MSG msg;
    // GetMessageA answers 0 for WM_QUIT, which is how the message posted by RequestExit ends the
    // loop.
    if (!GetMessageA(&msg, nullptr, 0, 0))
        return false;
    // Escape is kept from the windows only when the publication lets it exit; otherwise it is
    // dispatched like any other key.
    bool consumed = msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && HandleEscapeKey();
    if (!consumed)
        DispatchTakenMessage(msg);
    DeliverTickAfterMessage();
    return true;
}

void QRVPlayerApp::RunDueUpdates() {
    // The clock and the message queue are checked before every step, so a long run of updates
    // gives way as soon as input arrives.
    while (m_UpdateController.IsAnyDueWithin(timeGetTime(), kUpdateLookAheadMs) && !IsMessageWaiting()) {
        m_UpdateController.Run();
        UpdateAllViews();
    }
}

// The budget is enforced after the views' own idle work and before one further resource is loaded.
// The answer tells the loop whether to come back without blocking.
bool QRVPlayerApp::DoIdleWork() {
    TrimPageCache();
    IdleAllViews();
    EnforceResourceBudget();
    return PreloadOneResource();
}

void QRVPlayerApp::DispatchTakenMessage(const MSG& msg) {
    // An open search window gets each message first; what it takes is neither translated nor
    // dispatched.
    if (m_SearchWindowOpen && IsSearcherMessage(msg))
        return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

void QRVPlayerApp::DeliverTickAfterMessage() {
    m_LastTickTime = timeGetTime();
    // Due actions are thus delivered after every message taken, whichever window it was for, and
    // not only on the timer window's ticks.
    OnTimerTick(m_LastTickTime);
}

// Sends the same exit action as the publication's own, so the exit page and the exit password
// apply here too. The key counts as handled even when the exit is then refused.
bool QRVPlayerApp::HandleEscapeKey() {
    if (m_Publication == nullptr || !m_Publication->EscapeExits())
        return false;
    QRVPlayerGotoPageAction exitAction;
    exitAction.SetTarget(GetCode());
    exitAction.SetActionCode(kExitAction);
    exitAction.m_gotoPageCode = QRVObjectCode::None();
    exitAction.m_gotoViewCode = kEscapeViewCode;
    DeliverAction(exitAction);
    return true;
}

int QRVPlayerApp::RequestExit(QRVObjectAction&) {
    // An exit that arrives while the password dialog is open is refused, not queued.
    if (m_ExitGuard)
        return 0;
    if (m_Publication != nullptr && m_Publication->HasExitPassword()) {
        KXString typed;
        {
            // The dialog's loop may deliver another exit; it must not ask again. Cleared however the
            // dialog ends.
            m_ExitGuard = true;
            struct ExitGuardReset {
                bool& guard;
                ~ExitGuardReset() { guard = false; }
            } reset{m_ExitGuard};
            typed = AskPassword();
        }
        if (typed != m_Publication->GetExitPassword()) {
            // Empty text means that the user gave up the exit, so only a wrong password brings the
            // message.
            if (typed.GetLength() != 0)
                MessageBoxA(nullptr, kIncorrectPasswordText, "", MB_ICONEXCLAMATION);
            return 0;
        }
    }
    PostQuitMessage(0);
    return 1;
}

bool QRVPlayerApp::ConfirmInternetConnection() {
    // One question per run; a No keeps holding, so the publication cannot ask its way past it.
    if (!m_InternetAsked) {
        m_InternetAsked = true;
        m_InternetAnswer =
            MessageBoxA(nullptr, kConnectQuestionText, "", MB_ICONQUESTION | MB_YESNO) == IDYES;
    }
    return m_InternetAnswer;
}

KXString QRVPlayerApp::AskPassword() {
    QRVPasswordDlg dialog(m_Instance, GetMainViewWindow());
    if (dialog.DoModal() != KXDialog::kEndOK)
        return KXString();
    return dialog.GetTypedText();
}

// Null until the first view exists, so the start-up password dialog has no owner window.
HWND QRVPlayerApp::GetMainViewWindow() const {
    return m_Views.empty() ? HWND() : m_Views.front()->GetWindow();
}

void QRVPlayerApp::BecomePrinterOwner() {
    // The base constructor could give the printer only an empty instance handle; this puts the
    // real one in its place.
    m_Printer->SetOwner(this, m_Instance);
}

HWND QRVPlayerApp::ShowPrintingDialog() {
    // Ends an earlier dialog first, so that at most one exists.
    ClosePrintingDialog();
    m_PrintingDialog = std::make_unique<QRVPrinterDlg>(*this, m_Instance, GetMainViewWindow());
    return m_PrintingDialog->Create();
}

void QRVPlayerApp::ClosePrintingDialog() {
    m_PrintingDialog.reset();
}

// The views go before the publication whose pages they show, and the display mode is restored
// while the publication can still be asked about it. The file opener goes before the file manager
// that its function uses.
void QRVPlayerApp::Shutdown() {
    ShowSystemCursor(IDC_WAIT);
    DestroyAllViews();
    if (m_Publication != nullptr && m_Publication->ChangesDisplayMode())
        RestoreDisplayMode();
    RemovePublicationFonts();
    m_Publication.reset();
    m_CompiledFileOpener.reset();
    DeleteCoverWindow();
    DeletePrintingDialog();
    DeleteSoundManager();
    DeleteFileManager();
    DeleteResourceManager();
    ShowSystemCursor(IDC_ARROW);
    // Last: no cached font handle may outlive the window system's tables.
    KXRichText::FreeFontCache();
}

int QRVPlayerApp::ShowBookmarksDialog(QRVBookmarkDialogRequest& request) {
    QRVBookmarkDlg dialog(m_Instance, GetMainViewWindow(), request);
    dialog.DoModal();
    return 1;
}

// Does nothing for a publication without a search dictionary. A library that cannot be loaded
// leaves the run without a search but does not stop it.
void QRVPlayerApp::LoadSearchLibrary() {
    if (m_Publication == nullptr || m_Publication->GetSearchDictionary().empty())
        return;
    char program[kModuleFileNameLimit + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, program, kModuleFileNameLimit);
    if (length == 0 || length >= kModuleFileNameLimit)
        return;
    std::string path(program, length);
    // Keeps the directory with its slash: /opt/player/run gives /opt/player/. Without a slash,
    // npos + 1 is 0 and the bare library name is left.
    path = path.substr(0, path.find_last_of('/') + 1) + kQRVSearchLibraryName;
    m_SearchLibrary = LoadLibraryA(path.c_str());
    if (!m_SearchLibrary)
        return;
    if (auto load =
            reinterpret_cast<QRVLoadDictionaryFunction>(GetProcAddress(m_SearchLibrary, "loadDictionary"))) {
        const std::vector<uint8_t>& dictionary = m_Publication->GetSearchDictionary();
        load(dictionary.data(), static_cast<uint32_t>(dictionary.size()));
        m_Publication->ReleaseSearchDictionary();
        // Set only when loadDictionary was found; without it LaunchSearcher opens nothing.
        m_DictionaryLoaded = true;
    }
    m_SearcherMessageFilter =
        reinterpret_cast<QRVIsSearcherMessageFunction>(GetProcAddress(m_SearchLibrary, "isSearcherMessage"));
}

// Answers true without opening anything when no dictionary was loaded or when the search window is
// already open. False means that the library, its function or the launch itself failed.
bool QRVPlayerApp::LaunchSearcher() {
    if (!m_DictionaryLoaded)
        return true;
    if (m_SearchWindowOpen)
        return true;
    if (!m_SearchLibrary)
        return false;
    auto launch =
        reinterpret_cast<QRVLaunchSearcherFunction>(GetProcAddress(m_SearchLibrary, "launchSearcher"));
    if (!launch)
        return false;
    // Only a window that opened makes the search active, so a failed launch can be tried again.
    if (!launch(GetMainViewWindow(), &QRVPlayerApp::OnSearcherResult, this))
        return false;
    m_SearchWindowOpen = true;
    return true;
}

void QRVPlayerApp::OnSearcherResult(const QRVSearchResult* result) {
    // The application is found through the global pointer, which its destructor clears, so a
    // result that comes later is ignored.
    auto* app = dynamic_cast<QRVPlayerApp*>(g_pQRVApp);
    if (app == nullptr)
        return;
    // A null result goes to no page and only marks the search window as closed.
    if (result != nullptr)
        DeliverPlayerGoto(kGotoPageAction, QRVObjectCode(0, 4, result->pageNumber));
    // From here on LaunchSearcher may open the window again, and messages go straight to the
    // normal dispatch.
    app->m_SearchWindowOpen = false;
}
