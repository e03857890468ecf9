// The one application object: start-up, main loop and shutdown of a run of one publication.
#pragma once

#include "foundation/KXString.h"
#include "model/QRVPublication.h"
#include "player/QRVCoverWindow.h"
#include "player/QRVInactivityTimer.h"
#include "player/QRVPlayer.h"
#include "player/QRVPublicationPath.h"
#include "resources/QRVExternalResourceIdentifier.h"
#include "services/QRVSearch.h"

#include <memory>
#include <string>
#include <vector>

class QRVCompiledFile;
class QRVCompiledFileOpener;
class QRVPlayerPublication;
class QRVPrinterDlg;

class QRVPlayerApp : public QRVPlayer {
public:
    // Process exit statuses of a run.
    static constexpr int kExitNormal = 0;
    static constexpr int kExitPublicationUnavailable = 1;

    explicit QRVPlayerApp(HINSTANCE instance);
    ~QRVPlayerApp() override;

    // The start-up, the main loop and the shutdown; a null or empty command line looks for the
    // publication beside the program. Answers the process's exit status.
    int Run(const char* commandLine);
    // Returns when WM_QUIT is taken from the queue.
    void RunMessageLoop();
    // Answers whether the Escape key was consumed.
    bool HandleEscapeKey();
    // Answers whether a publication now exists.
    bool LoadPublicationRoot();
    void SetDefaultPublicationPath();
    void DetectPaletteDisplay();

    QRVCompiledFileOpener* GetCompiledFileOpener() override { return m_CompiledFileOpener.get(); }
    HINSTANCE GetInstanceHandle() override { return m_Instance; }
    QRVPlayerPublication* GetPublication() override { return m_Publication.get(); }
    int RequestExit(QRVObjectAction& action) override;
    bool ConfirmInternetConnection() override;
    int IsNonPaletteDisplay() const { return m_NonPaletteDisplay; }
    // Answers the typed text; empty when the dialog was cancelled or nothing was typed.
    KXString AskPassword();
    // The modeless "Printing" dialog of a print job, owned by the main view's window; showing it again
    // replaces it. Answers its window.
    HWND ShowPrintingDialog() override;
    std::string GetPublicationDirectory() const override { return DirectoryOfPath(m_PublicationLocation.path); }
    void ClosePrintingDialog() override;
    int ShowBookmarksDialog(QRVBookmarkDialogRequest& request) override;
    bool LaunchSearcher() override;
    void ReleaseCoverWindow() override;
    QRVCoverWindow* GetCoverWindow() const { return m_Cover.get(); }
    const std::vector<std::string>& GetInstalledFonts() const { return m_InstalledFonts; }
    QRVInactivityTimer& GetInactivityTimer() { return m_InactivityTimer; }

    const QRVPublicationLocation& GetPublicationLocation() const { return m_PublicationLocation; }

protected:
    // Start-up steps that the tests also take one at a time.
    void LocatePublication(const char* commandLine);
    void CreateCompiledFileOpener();
    void CreateResourceManager();
    void InitialiseVideoFileLibrary();
    void CreateSoundManager();
    // The run without the process-wide failure handlers: start-up and main loop, then the shutdown.
    void StartUpAndRunMainLoop(const char* commandLine);
    void Shutdown();
    // The font files beside the publication, for the run only.
    void InstallPublicationFonts();
    void InstallFontFiles(const std::string& directory, const char* pattern);
    void InstallFontFile(const std::string& path);
    void RemovePublicationFonts();
    // Loads the container library beside the program and registers it, when the publication asks.
    void RegisterOleContainer();
    // Hands the publication's search dictionary to the search library beside the program.
    void LoadSearchLibrary();

private:
    void InstallFailureHandlers();
    void ReportMissingPublicationFile();
    bool ReadPublicationRoot(QRVCompiledFile& file);
    // Answers whether the run may go on: no start-up password, or one that was accepted.
    bool AskStartupPassword();
    void StartInactivityTimer();
    bool ShowFirstPage();
    // Hands a goto straight to the goto operation, past the event queue.
    int GotoStartPage(const QRVObjectCode& pageCode, const QRVObjectCode& ownViewCode);

    // One pass of the main loop; answers false when WM_QUIT was taken.
    bool RunMessageLoopPass();
    void RunDueUpdates();
    // Answers whether the idle work did something, so that the next pass should not wait.
    bool DoIdleWork();
    void DispatchTakenMessage(const MSG& msg);
    void DeliverTickAfterMessage();

    // Steps that the services of the run fill in; each does nothing while its service does not exist.
    void BecomePrinterOwner();
    void ShowCoverWindow();
    void CloseCoverWindowWhenDue(DWORD now);
    void RegisterContainerLibrary() { RegisterOleContainer(); }
    void ChangeDisplayMode();
    void RestoreDisplayMode() { QRVPlayer::ChangeDisplayMode(-1); }
    void CheckInactivityWhenDue(DWORD now);
    // At most one page a pass, so that the idle work stays short.
    void TrimPageCache() { m_PageManager.TrimCache(); }
    void IdleAllViews() { PreloadAllViews(); }
    void EnforceResourceBudget();
    bool PreloadOneResource();
    bool IsSearcherMessage(const MSG& msg) {
        return m_SearcherMessageFilter && m_SearcherMessageFilter(&msg);
    }
    // What the search library hands back: the page the reader chose, or null when the window closed.
    static void OnSearcherResult(const QRVSearchResult* result);
    void DeleteCoverWindow() { m_Cover.reset(); }
    void DeletePrintingDialog() { ClosePrintingDialog(); }
    // The window that owns the player's dialogs: the main view's, none before there is a view.
    HWND GetMainViewWindow() const;
    void CloseCoverWindowAtOnce() { m_Cover.reset(); }
    void DeleteSoundManager();
    void DeleteFileManager() { m_FileManager.reset(); }
    void DeleteResourceManager() { m_ResourceManager.reset(); }

    HINSTANCE m_Instance;
    QRVPublicationLocation m_PublicationLocation;
    // The publication file as the file manager makes it: its path as written.
    QRVExternalResourceIdentifier m_PublicationIdentifier;
    std::unique_ptr<QRVCompiledFileOpener> m_CompiledFileOpener;
    std::unique_ptr<QRVPlayerPublication> m_Publication;
    int m_NonPaletteDisplay = 0;
    bool m_SearchWindowOpen = false;
    std::unique_ptr<QRVCoverWindow> m_Cover;
    DWORD m_CoverShownAt = 0;
    bool m_CoverMayClose = false;
    bool m_OleInitialised = false;
    HMODULE m_ContainerLibrary;
    std::vector<std::string> m_InstalledFonts;
    QRVInactivityTimer m_InactivityTimer;
    HMODULE m_SearchLibrary;
    bool m_DictionaryLoaded = false;
    QRVIsSearcherMessageFunction m_SearcherMessageFilter = nullptr;
    bool m_ExitGuard = false;
    std::unique_ptr<QRVPrinterDlg> m_PrintingDialog;

    // What the publication's chapter password check asks of the run.
    class PasswordServices : public QRVChapterPasswordServices {
    public:
        explicit PasswordServices(QRVPlayerApp& app) : m_App(app) {}
        QRVVariableList* GetVariableList() override { return m_App.GetVariableList(); }
        KXString AskPassword() override { return m_App.AskPassword(); }

    private:
        QRVPlayerApp& m_App;
    };
    PasswordServices m_PasswordServices{*this};
    bool m_InternetAsked = false;
    bool m_InternetAnswer = false;
    int m_ExitStatus = kExitNormal;
};
