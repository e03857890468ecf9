// The root of the stored model: the chapters, the settings of the whole run and the look-ups of pages
// across chapters.
#pragma once

#include "model/QRVObjectProperties.h"
#include "model/QRVPasswordList.h"
#include "model/QRVRecursiveObjectContainer.h"
#include "model/QRVWindowPlacement.h"
#include "qrvfile/QRVActionReceiver.h"
#include "qrvfile/QRVObjectCode.h"
#include "qrvfile/QRVString.h"
#include "resources/QRVExternalResourceIdentifier.h"
#include "services/QRVBookmarks.h"
#include "services/QRVLaunchManager.h"

#include <cstdint>

class KXString;
class QRVChapter;
class QRVPage;
class QRVVariableList;

// What the chapter password check needs of the run: the variables and the password dialog. The
// application hands it to the publication it has created.
class QRVChapterPasswordServices {
public:
    virtual ~QRVChapterPasswordServices() = default;
    virtual QRVVariableList* GetVariableList() = 0;
    // Empty when the dialog was cancelled.
    virtual KXString AskPassword() = 0;
};

class QRVPublication : public QRVRecursiveObjectContainer, public QRVActionReceiver {
public:
    static constexpr int16_t kCategory = 0;
    static constexpr int16_t kKind = 1;

    enum Flags : uint32_t {
        kTimeOut = 0x1,
        kTimeOutExits = 0x2,
        kExitPage = 0x4,
        kEscapeExits = 0x10,
        kCloseBoxExits = 0x20,
        kExitPassword = 0x40,
        kMultipleBookmarks = 0x100,
        kTopmost = 0x200,
        kSelfScrolling = 0x400,
    };

    // Constructed with the defaults of a publication that was not read; a record that ends early
    // gives its missing fields other values (flags 0, not 0x30).
    struct QRVPublicationProperties : QRVObjectProperties {
        bool m_FullScreen = true;
        bool m_Caption = true;
        bool m_DisplayModeChange = false;
        uint32_t m_FrameStyle = 1;
        int32_t m_PositionX = 0;
        int32_t m_PositionY = 0;
        int32_t m_Width = 640;
        int32_t m_Height = 480;
        QRVString m_Title;
        uint32_t m_WindowStyle = 0xCB0000;
        uint32_t m_Flags = 0x30;
        uint32_t m_TimeOutSeconds = 600;
        QRVObjectCode m_TimeOutPage = QRVObjectCode::None();
        QRVObjectCode m_ExitPage = QRVObjectCode::None();
        uint32_t m_ExitDelaySeconds = 30;
        QRVString m_ExitPassword;
        QRVExternalResourceIdentifier m_DefaultCursor;
        QRVExternalResourceIdentifier m_BusyCursor;
        uint8_t m_DisplayModeIndex = 0;
        uint32_t m_DefaultPageColour = 0;
        uint16_t m_CharacterSet = 0;
        bool m_HasPasswords = false;
        QRVPasswordList m_Passwords;
        QRVObjectCode m_PasswordFailurePage = QRVObjectCode::None();
        int32_t m_AskAtChapter = 1;

        // Reads the open properties record and the cursors' sub-folders inside it.
        void Read(QRVCompiledFile& file) override;
        QRVObjectProperties* Clone() const override { return new QRVPublicationProperties(*this); }
        void CopyFrom(const QRVObjectProperties& other) override;

    private:
        void ReadWindowFields(QRVCompiledFile& file);
        void ReadBehaviourFields(QRVCompiledFile& file);
        void ReadLookFields(QRVCompiledFile& file);
        void ReadPasswordFields(QRVCompiledFile& file);
    };

    QRVPublication(uint32_t classWord, int32_t number);
    // Deletes every chapter.
    ~QRVPublication() override;

    bool CanContain(const QRVObjectCode& classCode) const override;
    virtual bool CheckKind() const { return GetCode().m_Kind == kKind; }
    virtual uint32_t GetColourDepth() const = 0;
    virtual const QRVPublicationProperties& GetPublicationProperties() const = 0;
    // Offered to the launch manager and then to the bookmarks.
    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override;

    // Page look-ups across the chapters, in stored order; none of them wraps around.
    QRVPage* FindPage(const QRVObjectCode& pageCode);
    QRVPage* FindNextPage(const QRVObjectCode& pageCode);
    QRVPage* FindPreviousPage(const QRVObjectCode& pageCode);
    QRVChapter* FindChapterOfPage(const QRVObjectCode& pageCode);
    QRVChapter* GetChapterAt(int32_t index);
    // The zero code when there is none.
    QRVObjectCode GetFirstPageCode();
    QRVObjectCode GetFirstChapterCode();

    // Asks the password when the chapter is protected and the current one does not grant it. Without
    // the services a protected chapter is refused.
    bool CheckChapterAccess(const QRVObjectCode& chapterCode);
    // Whether the password held in CHAPTER_PASSWORD opens the chapter (always without passwords); asks
    // nothing.
    bool HeldPasswordGrants(const QRVObjectCode& chapterCode);
    void SetPasswordServices(QRVChapterPasswordServices* services) { m_passwordServices = services; }
    const QRVObjectCode& GetPasswordFailurePage() const {
        return GetPublicationProperties().m_PasswordFailurePage;
    }

    uint32_t GetWindowStyle() const;
    bool GetTitle(QRVString& title) const;
    QRVWindowPlacement GetWindowPlacement() const;

    bool AllowsMultipleBookmarks() const { return HasFlag(kMultipleBookmarks); }
    bool EscapeExits() const { return HasFlag(kEscapeExits); }
    bool CloseBoxExits() const { return HasFlag(kCloseBoxExits); }
    bool IsTopmost() const { return HasFlag(kTopmost); }
    bool IsFullScreenWithoutScrollBars() const;
    uint32_t GetDefaultPageColour() const { return GetPublicationProperties().m_DefaultPageColour; }
    bool HasTimeOut() const { return HasFlag(kTimeOut); }
    uint32_t GetTimeOutSeconds() const { return GetPublicationProperties().m_TimeOutSeconds; }
    bool HasExitPassword() const { return HasFlag(kExitPassword); }
    const QRVString& GetExitPassword() const { return GetPublicationProperties().m_ExitPassword; }
    bool ChangesDisplayMode() const { return GetPublicationProperties().m_DisplayModeChange; }

    // Inside the open root folder: the page's chapter reads the page's objects, in the publication's folder.
    void ReadPageObjects(QRVCompiledFile& file, QRVPage& page);

    void SetFilePath(const char* path) { m_filePath = path; }
    const QRVString& GetFilePath() const { return m_filePath; }
    QRVBookmarks& GetBookmarks() { return m_bookmarks; }
    QRVLaunchManager& GetLaunchManager() { return m_launchManager; }

protected:
    bool ReadsChildOfClass(const QRVObjectCode& code) const override { return CanContain(code); }

private:
    bool HasFlag(uint32_t flag) const { return (GetPublicationProperties().m_Flags & flag) != 0; }
    // The page next to the given one in the direction the chapters are walked.
    QRVPage* FindNeighbourPage(const QRVObjectCode& pageCode, bool forward);

    // Declared in this order so that the launch manager goes first and the bookmarks, which save to a
    // file named after the path, before the path.
    QRVString m_filePath;
    QRVBookmarks m_bookmarks;
    QRVLaunchManager m_launchManager;
    QRVChapterPasswordServices* m_passwordServices = nullptr;
};
