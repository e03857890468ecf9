/*
 * Reads the settings of the publication, finds pages across its chapters, guards protected
 * chapters and works out the window's placement. The settings are reached through
 * GetPublicationProperties, which the derived class supplies, so the same look-ups and checks
 * serve any derived publication. Page searches walk the chapters with cursors held by guards. The
 * password check first tries the password kept in a variable and asks the user just when that
 * fails.
 */
#include "model/QRVPublication.h"

#include "model/QRVChapter.h"
#include "model/QRVContainerCursorGuard.h"
#include "model/QRVPage.h"
#include "model/QRVVariableList.h"
#include "platform/WinUser.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFileException.h"
#include "qrvfile/QRVFileFolderGuard.h"

namespace {

constexpr const char* kChapterPasswordVariable = "CHAPTER_PASSWORD";

// A publication written before the cursors were stored has no sub-folder for them: the default stays.
void ReadCursor(QRVCompiledFile& file, QRVExternalResourceIdentifier& cursor) {
    // Only a missing sub-folder is tolerated; other read errors still reach the caller.
    try {
        cursor.Read(file);
    } catch (const QRVFileFolderNotFoundException&) {
    }
}

} // namespace

// Each group starts reading where the one before it stopped, so the groups and the fields inside
// them must keep this order.
void QRVPublication::QRVPublicationProperties::Read(QRVCompiledFile& file) {
    ReadWindowFields(file);
    ReadBehaviourFields(file);
    ReadLookFields(file);
    ReadPasswordFields(file);
}

void QRVPublication::QRVPublicationProperties::ReadWindowFields(QRVCompiledFile& file) {
    // The fields of this group are read without a fallback, unlike most of those after it.
    m_Caption = ReadBool(file);
    m_Title.Read(file);
    m_FrameStyle = ReadUInt32(file);
    readIntPair(file, m_PositionX, m_PositionY);
    readIntPair(file, m_Width, m_Height);
    m_DisplayModeChange = ReadBool(file);
    m_FullScreen = ReadBool(file);
    m_WindowStyle = ReadUInt32(file);
}

void QRVPublication::QRVPublicationProperties::ReadBehaviourFields(QRVCompiledFile& file) {
    ReadOptional(m_Flags, 0u, [&] { return ReadUInt32(file); });
    ReadOptional(m_TimeOutSeconds, 600u, [&] { return ReadUInt32(file); });
    ReadOptional(m_TimeOutPage, QRVObjectCode::None(), [&] { return ReadObjectCode(file); });
    ReadOptional(m_ExitPage, QRVObjectCode::None(), [&] { return ReadObjectCode(file); });
    ReadOptional(m_ExitDelaySeconds, 30u, [&] { return ReadUInt32(file); });
    m_ExitPassword.Read(file);
    ReadOptional(m_DisplayModeIndex, uint8_t{0}, [&] { return ReadUInt8(file); });
}

void QRVPublication::QRVPublicationProperties::ReadLookFields(QRVCompiledFile& file) {
    ReadCursor(file, m_DefaultCursor);
    ReadCursor(file, m_BusyCursor);
    ReadOptional(m_DefaultPageColour, 0u, [&] { return ReadUInt32(file); });
    ReadOptional(m_CharacterSet, uint16_t{0}, [&] { return ReadUInt16(file); });
}

void QRVPublication::QRVPublicationProperties::ReadPasswordFields(QRVCompiledFile& file) {
    ReadOptional(m_HasPasswords, false, [&] { return ReadBool(file); });
    // Without passwords the remaining fields are not read, and their members keep the values they
    // had.
    if (!m_HasPasswords)
        return;
    m_Passwords.Read(file);
    ReadOptional(m_PasswordFailurePage, QRVObjectCode::None(), [&] { return ReadObjectCode(file); });
    ReadOptional(m_AskAtChapter, 1, [&] { return static_cast<int32_t>(ReadUInt8(file)); });
}

// Properties of another type are ignored and leave this object unchanged.
void QRVPublication::QRVPublicationProperties::CopyFrom(const QRVObjectProperties& other) {
    if (const auto* source = dynamic_cast<const QRVPublicationProperties*>(&other))
        *this = *source;
}

QRVPublication::QRVPublication(uint32_t classWord, int32_t number) : QRVActionReceiver(classWord, number) {
    m_bookmarks.SetPublication(this);
    Lock();
    Register();
}

// The chapters are deleted here, while the bookmarks, the launch manager and the file path still
// exist, because members are destroyed after this body has run. The lock taken in the constructor
// is given back last.
QRVPublication::~QRVPublication() {
    Unregister();
    DeleteChildren();
    Unlock();
}

bool QRVPublication::CanContain(const QRVObjectCode& classCode) const {
    return classCode.m_Category == QRVChapter::kCategory && classCode.m_Kind == QRVChapter::kKind;
}

bool QRVPublication::HandleAction(QRVObjectAction& action, QRVActionContext& context) {
    if (m_launchManager.HandleAction(action, context))
        return true;
    return m_bookmarks.HandleAction(action, context);
}

// Null also when the child at that index is not a chapter.
QRVChapter* QRVPublication::GetChapterAt(int32_t index) {
    return dynamic_cast<QRVChapter*>(GetChildAt(index));
}

// Asks the chapters one after the other in stored order and stops at the first that knows the
// page; null when none does.
QRVChapter* QRVPublication::FindChapterOfPage(const QRVObjectCode& pageCode) {
    QRVContainerCursorGuard guard(*this);
    guard.Acquire();
    for (QRVRecursiveObjectContainer* node = GetFirst(guard.GetCursor(), false); node;
         node = GetNext(guard.GetCursor(), false)) {
        auto* chapter = dynamic_cast<QRVChapter*>(node);
        if (chapter && chapter->FindPage(pageCode))
            return chapter;
    }
    return nullptr;
}

QRVPage* QRVPublication::FindPage(const QRVObjectCode& pageCode) {
    QRVChapter* chapter = FindChapterOfPage(pageCode);
    return chapter ? chapter->FindPage(pageCode) : nullptr;
}

QRVPage* QRVPublication::FindNextPage(const QRVObjectCode& pageCode) {
    return FindNeighbourPage(pageCode, true);
}

QRVPage* QRVPublication::FindPreviousPage(const QRVObjectCode& pageCode) {
    return FindNeighbourPage(pageCode, false);
}

// Walks chapters and their pages in the wanted direction until the given page turns up, then takes
// one more step. With chapters A (pages 1, 2) and B (page 3), forward from 2 finds no further
// child in A, moves on to B and returns 3; backward from 3 returns A's last page, 2. Forward from
// 3 returns null, as does a code that is not found.
QRVPage* QRVPublication::FindNeighbourPage(const QRVObjectCode& pageCode, bool forward) {
    QRVContainerCursorGuard chapters(*this);
    chapters.Acquire();
    const int32_t c = chapters.GetCursor();
    for (QRVRecursiveObjectContainer* node = forward ? GetFirst(c, false) : GetLast(c, false); node;
         node = forward ? GetNext(c, false) : GetPrevious(c, false)) {
        auto* chapter = dynamic_cast<QRVChapter*>(node);
        if (!chapter)
            continue;
        QRVContainerCursorGuard pages(*chapter);
        pages.Acquire();
        const int32_t p = pages.GetCursor();
        for (QRVRecursiveObjectContainer* child = forward ? chapter->GetFirst(p, false)
                                                          : chapter->GetLast(p, false);
             child; child = forward ? chapter->GetNext(p, false) : chapter->GetPrevious(p, false)) {
            auto* page = dynamic_cast<QRVPage*>(child);
            if (!page || page->GetCode() != pageCode)
                continue;
            // This step moves the same cursor that the loop uses, which does no harm because each
            // path from here on returns.
            if (QRVRecursiveObjectContainer* neighbour =
                    forward ? chapter->GetNext(p, false) : chapter->GetPrevious(p, false))
                return dynamic_cast<QRVPage*>(neighbour);
            // The page ends its chapter: the neighbouring chapter's first (or last) child, when a page.
            auto* nextChapter =
                dynamic_cast<QRVChapter*>(forward ? GetNext(c, false) : GetPrevious(c, false));
            if (!nextChapter)
                return nullptr;
            return forward ? nextChapter->GetFirstPage() : nextChapter->GetLastPage();
        }
    }
    return nullptr;
}

QRVObjectCode QRVPublication::GetFirstPageCode() {
    // Chapters without a page at index 0 are passed over: if the first chapter is empty, the
    // second one's first page is given.
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        QRVChapter* chapter = GetChapterAt(i);
        if (QRVPage* page = chapter ? chapter->GetPageAt(0) : nullptr)
            return page->GetCode();
    }
    return QRVObjectCode::None();
}

QRVObjectCode QRVPublication::GetFirstChapterCode() {
    QRVChapter* chapter = GetChapterAt(0);
    return chapter ? chapter->GetCode() : QRVObjectCode::None();
}

bool QRVPublication::HeldPasswordGrants(const QRVObjectCode& chapterCode) {
    const QRVPublicationProperties& p = GetPublicationProperties();
    // A publication without passwords opens every chapter, even when no services were set.
    if (!p.m_HasPasswords)
        return true;
    QRVVariableList* variables = m_passwordServices ? m_passwordServices->GetVariableList() : nullptr;
    // The entry found for the held text must itself list this chapter; a password known only for
    // other chapters does not open it.
    return variables && p.m_Passwords.Grants(variables->FindOrCreate(kChapterPasswordVariable)->GetValue(),
                                             chapterCode);
}

// Tries the held password first, so a user who has already given a fitting one is not asked again.
// The dialog appears only when the services supply variables and the setting is 1; otherwise a
// chapter not yet granted is refused.
bool QRVPublication::CheckChapterAccess(const QRVObjectCode& chapterCode) {
    const QRVPublicationProperties& p = GetPublicationProperties();
    if (HeldPasswordGrants(chapterCode))
        return true;
    QRVVariableList* variables = m_passwordServices ? m_passwordServices->GetVariableList() : nullptr;
    if (!variables || p.m_AskAtChapter != 1)
        return false;
    QRVVariable* current = variables->FindOrCreate(kChapterPasswordVariable);
    KXString typed = m_passwordServices->AskPassword();
    // An empty answer stands for a cancelled dialog and is refused before the list is asked.
    if (typed.GetLength() == 0 || !p.m_Passwords.Grants(typed.GetBuffer(), chapterCode))
        return false;
    // Kept only once it has granted the chapter, so a wrong entry does not replace the password
    // held before. Later checks find it through HeldPasswordGrants.
    current->SetText(typed);
    return true;
}

// The stored style applies to a windowed publication only; full screen gives 0.
uint32_t QRVPublication::GetWindowStyle() const {
    const QRVPublicationProperties& p = GetPublicationProperties();
    return p.m_FullScreen ? 0 : p.m_WindowStyle;
}

// The title is filled in either way; the result tells whether the window has a caption.
bool QRVPublication::GetTitle(QRVString& title) const {
    title = GetPublicationProperties().m_Title;
    return GetPublicationProperties().m_Caption;
}

bool QRVPublication::IsFullScreenWithoutScrollBars() const {
    return HasFlag(kSelfScrolling) && GetPublicationProperties().m_FullScreen;
}

// Stored sizes are those of the content, so the frame and caption are added around them. For 640
// by 480 with frame style 1, a caption of 23 and a frame of 4, the window becomes 648 wide and 23
// + 480 + 8 = 511 high. Full screen ignores the stored size and position.
QRVWindowPlacement QRVPublication::GetWindowPlacement() const {
    const QRVPublicationProperties& p = GetPublicationProperties();
    if (p.m_FullScreen)
        return FullScreenPlacement();
    int32_t width = 0;
    int32_t height = p.m_Caption ? GetSystemMetrics(SM_CYCAPTION) : 0;
    // Style 1 gets the sizing frame's width only with a caption; without one it falls to the thin
    // border below.
    if (p.m_FrameStyle == 0 || (p.m_FrameStyle == 1 && p.m_Caption)) {
        width = WrapAdd32(p.m_Width, 2 * GetSystemMetrics(SM_CXFRAME));
        height = WrapAdd32(height, WrapAdd32(p.m_Height, 2 * GetSystemMetrics(SM_CXFRAME)));
    } else if (p.m_FrameStyle == 1) {
        width = WrapAdd32(p.m_Width, 2 * GetSystemMetrics(SM_CXBORDER));
        height = WrapAdd32(height, WrapAdd32(p.m_Height, 2 * GetSystemMetrics(SM_CXBORDER)));
    }
    return PlaceInFreeScreenSpace(width, height, p.m_PositionX, p.m_PositionY);
}

void QRVPublication::ReadPageObjects(QRVCompiledFile& file, QRVPage& page) {
    // A page that belongs to no chapter has no folder to be found through, so nothing is read.
    QRVChapter* chapter = page.GetChapter();
    if (!chapter)
        return;
    QRVFileFolderGuard folder(file);
    // Opens the publication's folder as reading the publication does, because the chapter looks
    // for its own folder inside it.
    folder.Open(QRVActionReceiver::GetCode(), QRVObjectCode::kClassKeyLength, false, true, true);
    chapter->ReadPageObjects(file, page);
    folder.Close();
}
