/*
 * Keeps a list of page codes with a current index, changes it on bookmark actions and carries it
 * between runs in a file. HandleAction reads the file before the first action takes effect, and
 * the destructor writes the list back only if that read was tried. The file holds a four-byte
 * count and then eight bytes for each entry, lowest byte first. The publication pointer is only
 * borrowed, yet Save asks it for its path, so it must be null or still valid when the bookmarks
 * are destroyed.
 */
#include "services/QRVBookmarks.h"

#include "events/QRVActionKinds.h"
#include "interfaces/QRVApp.h"
#include "model/QRVPublication.h"
#include "platform/KTextFile.h"
#include "platform/WinBase.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Category and kind take two bytes each and the number four; Encode and Decode must both keep to
// this size.
constexpr size_t kEntryBytes = 8;

// Only the lowest bytes are kept: 0x0102 written in 2 bytes gives 02 01.
void putLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

// The caller makes sure that at + bytes lies within the string. The cast to unsigned char matters:
// a signed 0xFF would widen to 0xFFFFFFFF and overwrite the higher bytes.
uint32_t getLittleEndian(const std::string& in, size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint32_t(static_cast<unsigned char>(in[at + size_t(i)])) << (8 * i);
    return value;
}

// The private data directory's bookmarks folder, made owner-only: the shared temporary directory would
// let other users plant or link the file, and it is emptied at boot.
std::string bookmarksDirectory() {
    std::string base;
    // A relative or empty value is passed over, and HOME is tried under the same rule.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        base = data;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.local/share";
    else
        return std::string();
    std::string path;
    // mkdir makes one level at a time, so the parents come first; the empty part stands for the
    // base itself. A folder that exists already counts as success, any other failure gives an
    // empty path.
    for (const char* part : {"", "/qrvplayer", "/bookmarks"}) {
        path = path.empty() ? base + part : path + part;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return std::string();
    }
    return path;
}

// The file-name part of a path without its directory and extension, either separator.
std::string baseNameOf(const std::string& path) {
    // "C:\Books\Atlas.v2.qrv" gives "Atlas.v2", as only the last extension goes.
    const size_t slash = path.find_last_of("/\\:");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string programPath() {
    char buffer[4096];
    // A result as long as the buffer means that the path was cut, so it counts as no path.
    const DWORD n = GetModuleFileNameA(HMODULE(), buffer, sizeof buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

} // namespace

// An exception must not leave a destructor, so a failure while saving ends here. A run without a
// bookmark action leaves the file untouched.
QRVBookmarks::~QRVBookmarks() {
    try {
        if (m_loaded)
            Save();
    } catch (...) {
    }
}

std::string QRVBookmarks::FilePathFor(const std::string& publicationPath) {
    // Without a publication path the file takes the program's own name.
    const std::string name = baseNameOf(publicationPath.empty() ? programPath() : publicationPath);
    const std::string directory = bookmarksDirectory();
    if (directory.empty() || name.empty())
        return std::string();
    return directory + "/" + name + ".bmk";
}

std::string QRVBookmarks::FilePath() const {
    const char* path = m_publication ? m_publication->GetFilePath().GetBuffer() : nullptr;
    return FilePathFor(path ? path : "");
}

// Two entries make 4 + 2 * 8 = 20 bytes. Negative values keep their bit pattern: a category of -1
// is written as FF FF, and the int16_t cast in Decode turns it back into -1.
std::string QRVBookmarks::Encode(const BookList& list) {
    std::string bytes;
    putLittleEndian(bytes, uint32_t(list.size()), 4);
    for (const BookData& entry : list) {
        putLittleEndian(bytes, uint16_t(entry.m_pageCode.m_Category), 2);
        putLittleEndian(bytes, uint16_t(entry.m_pageCode.m_Kind), 2);
        putLittleEndian(bytes, uint32_t(entry.m_pageCode.m_Number), 4);
    }
    return bytes;
}

QRVBookmarks::BookList QRVBookmarks::Decode(const std::string& bytes) {
    BookList list;
    if (bytes.size() < 4)
        return list;
    const uint32_t count = getLittleEndian(bytes, 0, 4);
    // The count is only an upper limit. A count of 3 in 20 bytes gives two entries, read at 4 and
    // 12, because a third would end at 28.
    for (size_t at = 4; list.size() < count && at + kEntryBytes <= bytes.size(); at += kEntryBytes) {
        QRVObjectCode code(int16_t(getLittleEndian(bytes, at, 2)), int16_t(getLittleEndian(bytes, at + 2, 2)),
                           int32_t(getLittleEndian(bytes, at + 4, 4)));
        list.push_back(BookData{code});
    }
    return list;
}

void QRVBookmarks::LoadOnce() {
    if (m_loaded)
        return;
    // Set before the read, so a missing or unreadable file is not tried again at each action.
    m_loaded = true;
    const std::string path = FilePath();
    if (path.empty())
        return;
    std::unique_ptr<KTextFile> file = KTextFile::Open(path.c_str(), "r");
    if (!file)
        return;
    for (const BookData& entry : Decode(file->ReadAll()))
        m_bookmarks.push_back(entry);
    // Save needs this to tell a list that was cleared from one that never had a file to remove.
    m_loadedAny = !m_bookmarks.empty();
}

// Meant for the destructor alone: a successful write empties the list, so a second call would take
// the branch for an empty list and could remove the file just written.
void QRVBookmarks::Save() {
    const std::string path = FilePath();
    if (path.empty())
        return;
    if (m_bookmarks.empty()) {
        // A list that was read and then cleared is gone in the next run too.
        if (m_loadedAny)
            ::unlink(path.c_str());
        return;
    }
    std::unique_ptr<KTextFile> file = KTextFile::Open(path.c_str(), "w");
    if (!file)
        return;
    file->Write(Encode(m_bookmarks));
    file->Close();
    m_bookmarks.clear();
}

bool QRVBookmarks::HandleAction(QRVObjectAction& action, QRVActionContext&) {
    auto* bookmark = dynamic_cast<QRVBookmarkAction*>(&action);
    if (!bookmark)
        return false;
    // Loading comes before the dispatch, so that an added page joins the saved ones and a clear
    // also covers them.
    LoadOnce();
    // With a single bookmark only adding, going to the current one and clearing have an effect;
    // the other commands are taken but do nothing.
    const bool several = m_publication && m_publication->AllowsMultipleBookmarks();
    switch (action.GetActionCode()) {
    case kAdd:
        Add(action.GetPageCode());
        break;
    case kShowDialog:
        if (several)
            ShowDialog(action.GetPageCode(), action.GetViewCode());
        break;
    case kGotoNext:
        if (several)
            GotoNext();
        break;
    case kGotoPrevious:
        if (several)
            GotoPrevious();
        break;
    case kGotoCurrent:
        GotoCurrent();
        break;
    case kClear:
        Clear();
        break;
    default:
        break;
    }
    return true;
}

void QRVBookmarks::Add(const QRVObjectCode& pageCode) {
    // A publication with one bookmark replaces it, so the search for a duplicate matters only when
    // several are allowed.
    if (!m_publication || !m_publication->AllowsMultipleBookmarks())
        Clear();
    const BookData entry{pageCode};
    // A page that is already marked changes neither the list nor the current index.
    if (std::find(m_bookmarks.begin(), m_bookmarks.end(), entry) != m_bookmarks.end())
        return;
    m_bookmarks.push_back(entry);
    m_currentIndex = int32_t(m_bookmarks.size()) - 1;
}

void QRVBookmarks::Clear() {
    m_bookmarks.clear();
    // -1 means no current bookmark and stops the three Goto methods until Add sets an index again.
    m_currentIndex = -1;
}

void QRVBookmarks::GotoNext() {
    if (m_currentIndex == -1)
        return;
    // There is no wrap-around: at the last entry the index stays and no page is delivered.
    if (m_currentIndex + 1 < int32_t(m_bookmarks.size())) {
        ++m_currentIndex;
        ShowPage(m_bookmarks, m_currentIndex);
    }
}

void QRVBookmarks::GotoPrevious() {
    if (m_currentIndex == -1)
        return;
    if (m_currentIndex - 1 >= 0 || m_bookmarks.empty()) {
        --m_currentIndex;
        ShowPage(m_bookmarks, m_currentIndex);
    }
}

void QRVBookmarks::GotoCurrent() {
    if (m_currentIndex != -1)
        ShowPage(m_bookmarks, m_currentIndex);
}

void QRVBookmarks::ShowPage(const BookList& list, int32_t index) {
    // An index outside the list gives the default code instead of a read past the end.
    DeliverPlayerGoto(101, index >= 0 && index < int32_t(list.size()) ? list[size_t(index)].m_pageCode
                                                                      : QRVObjectCode());
}

void QRVBookmarks::ShowDialog(const QRVObjectCode& pageCode, const QRVObjectCode& viewCode) {
    if (!g_pQRVApp)
        return;
    // The request points at this local copy, so the dialog must be done with it when
    // ShowBookmarksDialog returns. The current index is not adapted to the edited list; ShowPage
    // checks its range.
    BookList copy = m_bookmarks;
    QRVBookmarkDialogRequest request;
    request.m_list = &copy;
    request.m_currentPageCode = pageCode;
    request.m_currentViewCode = viewCode;
    request.m_publication = m_publication;
    // The copy changes only when the reader ends the dialog with OK.
    if (g_pQRVApp->ShowBookmarksDialog(request))
        m_bookmarks = std::move(copy);
}
