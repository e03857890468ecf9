/*
 * Answers how a chapter's window looks and where it goes, and which of its pages comes next.
 * Window style, size and title are worked out from the stored properties on each call. Page
 * lookups walk the direct children under a cursor guard and skip those that are not pages. Random
 * paging keeps one shuffled order of page indexes, which PickRandomPage builds and
 * NextShuffledPage draws from and turns into pages through GetPageAt.
 */
#include "model/QRVChapter.h"

#include "model/QRVContainerCursorGuard.h"
#include "model/QRVPage.h"
#include "platform/WinUser.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFieldReader.h"
#include "qrvfile/QRVFileFolderGuard.h"

namespace {

// A file whose pages share one code would otherwise draw for ever without finding another page.
constexpr int32_t kDrawsPerPage = 4;

// Adds both sides of the frame to sizes that already hold the window area and caption. With a
// metric of 4 and frame style 0, 640 by 498 becomes 648 by 506. Styles other than 0 and 1 add
// nothing.
void OuterFrameSize(uint32_t frameStyle, bool caption, int32_t& width, int32_t& height) {
    if (frameStyle == 0) {
        width = WrapAdd32(width, 2 * GetSystemMetrics(SM_CXFRAME));
        height = WrapAdd32(height, 2 * GetSystemMetrics(SM_CXFRAME));
    } else if (frameStyle == 1 && caption) {
        width = WrapAdd32(width, 2 * GetSystemMetrics(SM_CXFRAME));
        height = WrapAdd32(height, 2 * GetSystemMetrics(SM_CYFRAME));
    } else if (frameStyle == 1) {
        width = WrapAdd32(width, 2 * GetSystemMetrics(SM_CXBORDER));
        height = WrapAdd32(height, 2 * GetSystemMetrics(SM_CXBORDER));
    }
}

} // namespace

void QRVChapter::QRVChapterProperties::Read(QRVCompiledFile& file) {
    // The order of the reads is the layout of the record, so a field can be neither moved nor
    // inserted without changing the format.
    readIntPair(file, m_Width, m_Height);
    m_OwnWindow = ReadBool(file);
    m_Caption = ReadBool(file);
    m_Title.Read(file);
    m_FrameStyle = ReadUInt32(file);
    readIntPair(file, m_PositionX, m_PositionY);
    readIntPair(file, m_WindowWidth, m_WindowHeight);
    // A record that ends before this field gives 0, so no extra bits reach GetWindowStyle.
    ReadOptional(m_ExtraStyle, 0u, [&] { return ReadUInt32(file); });
    ReadOptional(m_KeepProportions, false, [&] { return ReadBool(file); });
}

void QRVChapter::QRVChapterProperties::CopyFrom(const QRVObjectProperties& other) {
    // Properties of another type are ignored and leave this object unchanged.
    if (const auto* source = dynamic_cast<const QRVChapterProperties*>(&other))
        *this = *source;
}

QRVChapter::~QRVChapter() {
    DeleteChildren();
}

// This also decides what ReadPages loads, because ReadsChildOfClass asks it.
bool QRVChapter::CanContain(const QRVObjectCode& classCode) const {
    return classCode.m_Category == QRVPage::kCategory && classCode.m_Kind == QRVPage::kKind;
}

// An unlock without a matching lock is dropped here rather than passed to the base, and the answer
// is true in either case.
bool QRVChapter::Unlock() {
    if (GetLockCount() > 0)
        QRVRecursiveObjectContainer::Unlock();
    return true;
}

void QRVChapter::GetSize(int32_t& width, int32_t& height) const {
    width = GetChapterProperties().m_Width;
    height = GetChapterProperties().m_Height;
}

bool QRVChapter::GetTitle(QRVString& title) const {
    const QRVChapterProperties& p = GetChapterProperties();
    title = p.m_Caption ? p.m_Title : QRVString();
    return p.m_Caption;
}

uint32_t QRVChapter::GetWindowStyle() const {
    const QRVChapterProperties& p = GetChapterProperties();
    uint32_t style = WS_POPUP;
    if (p.m_Caption)
        style |= WS_CAPTION;
    if (p.m_FrameStyle == 0)
        style |= WS_THICKFRAME | WS_HSCROLL | WS_VSCROLL;
    else if (p.m_FrameStyle == 1)
        style |= WS_BORDER | WS_HSCROLL | WS_VSCROLL;
    // The extra style can only add bits; it cannot take away those chosen above.
    return style | p.m_ExtraStyle;
}

// Without an own window, `placement` is left untouched. The caption's height is counted first,
// then for frame styles 0 and 1 the stored window size and the frame around it.
bool QRVChapter::GetWindowPlacement(QRVWindowPlacement& placement) const {
    const QRVChapterProperties& p = GetChapterProperties();
    if (!p.m_OwnWindow)
        return false;
    int32_t width = 0;
    int32_t height = p.m_Caption ? GetSystemMetrics(SM_CYCAPTION) : 0;
    if (p.m_FrameStyle == 0 || p.m_FrameStyle == 1) {
        width = WrapAdd32(width, p.m_WindowWidth);
        height = WrapAdd32(height, p.m_WindowHeight);
        OuterFrameSize(p.m_FrameStyle, p.m_Caption, width, height);
    }
    placement = PlaceInFreeScreenSpace(width, height, p.m_PositionX, p.m_PositionY);
    return true;
}

int32_t QRVChapter::GetPageCount() {
    QRVContainerCursorGuard guard(*this);
    guard.Acquire();
    int32_t count = 0;
    for (QRVRecursiveObjectContainer* node = GetFirst(guard.GetCursor(), false); node;
         node = GetNext(guard.GetCursor(), false))
        count += dynamic_cast<QRVPage*>(node) != nullptr;
    return count;
}

QRVPage* QRVChapter::GetPageAt(int32_t index) {
    QRVContainerCursorGuard guard(*this);
    guard.Acquire();
    for (QRVRecursiveObjectContainer* node = GetFirst(guard.GetCursor(), false); node;
         node = GetNext(guard.GetCursor(), false)) {
        auto* page = dynamic_cast<QRVPage*>(node);
        // The index is counted down only on pages: with the children page, other, page, index 1
        // gives the third child. An index past the last page ends in null.
        if (page && index-- == 0)
            return page;
    }
    return nullptr;
}

// Looks at the first child alone and gives null if that is not a page, whereas GetPageAt(0)
// searches on.
QRVPage* QRVChapter::GetFirstPage() {
    return dynamic_cast<QRVPage*>(GetChildAt(0));
}

QRVPage* QRVChapter::GetLastPage() {
    return dynamic_cast<QRVPage*>(GetChildAt(GetChildCount() - 1));
}

// With duplicate codes the first page in child order wins. Returning from inside the walk is fine
// because the guard gives the cursor back.
QRVPage* QRVChapter::FindPage(const QRVObjectCode& code) {
    QRVContainerCursorGuard guard(*this);
    guard.Acquire();
    for (QRVRecursiveObjectContainer* node = GetFirst(guard.GetCursor(), false); node;
         node = GetNext(guard.GetCursor(), false)) {
        auto* page = dynamic_cast<QRVPage*>(node);
        if (page && page->GetCode() == code)
            return page;
    }
    return nullptr;
}

bool QRVChapter::PickRandomPage(const QRVObjectCode& currentPage, QRVPage*& page) {
    page = nullptr;
    const int32_t count = GetPageCount();
    if (count == 0)
        return false;
    // The order deals indexes for GetPageAt, so it is built anew when the number of pages has
    // changed.
    if (!m_shuffledOrder || m_shuffledOrder->GetCount() != count) {
        m_shuffledOrder = std::make_unique<QRVShuffledSequence>();
        m_shuffledOrder->Build(count);
    }
    m_shuffledOrder->Reshuffle();
    return NextShuffledPage(currentPage, page);
}

bool QRVChapter::NextShuffledPage(const QRVObjectCode& currentPage, QRVPage*& page) {
    page = nullptr;
    // PickRandomPage creates the order before it calls back here, so the two cannot call each
    // other without end. A chapter with no pages returns false from there.
    if (!m_shuffledOrder)
        return PickRandomPage(currentPage, page);
    // Three pages allow 4 * (3 + 1) = 16 draws.
    const int32_t draws = kDrawsPerPage * (m_shuffledOrder->GetCount() + 1);
    for (int32_t draw = 0; draw < draws; ++draw) {
        page = GetPageAt(m_shuffledOrder->Next());
        // A draw is final when its index has no page, which answers false, when the order has a
        // single entry and a repeat cannot be avoided, or when the page differs from the current
        // one.
        if (!page || m_shuffledOrder->GetCount() == 1 || page->GetCode() != currentPage)
            return page != nullptr;
        m_shuffledOrder->Reshuffle();
    }
    // Every draw had the current page's code: that page is what there is to show.
    return page != nullptr;
}

void QRVChapter::ReadPageObjects(QRVCompiledFile& file, QRVPage& page) {
    QRVFileFolderGuard folder(file);
    // The page's objects are read relative to the chapter's folder, so it must stay open until
    // ReadObjects returns.
    folder.Open(GetCode(), QRVObjectCode::kKeyLength, false, true, false);
    page.ReadObjects(file);
    folder.Close();
}
