// The reader's bookmarks: marked pages with a current position, kept between runs in a small file of
// the publication's name, and the requests that the bookmarks dialog works on.
#pragma once

#include "events/QRVObjectAction.h"
#include "qrvfile/QRVActionReceiver.h"
#include "qrvfile/QRVObjectCode.h"

#include <string>
#include <vector>

class QRVPublication;

class QRVBookmarks : public QRVActionReceiver {
public:
    static constexpr uint32_t kAdd = 950;
    static constexpr uint32_t kShowDialog = 951;
    static constexpr uint32_t kGotoNext = 952;
    static constexpr uint32_t kGotoPrevious = 953;
    static constexpr uint32_t kGotoCurrent = 954;
    static constexpr uint32_t kClear = 955;

    struct BookData {
        QRVObjectCode m_pageCode;
        bool operator==(const BookData& other) const { return m_pageCode == other.m_pageCode; }
    };
    using BookList = std::vector<BookData>;

    static constexpr int32_t kReceiverNumber = 14;

    QRVBookmarks() : QRVActionReceiver(QRVClassWord(0, 0), kReceiverNumber) {}
    // Writes the list to the bookmark file when it holds any entry, or removes the file when a loaded
    // list was cleared; a file that cannot be written loses the run's bookmarks quietly.
    ~QRVBookmarks() override;

    void SetPublication(QRVPublication* publication) { m_publication = publication; }
    // Loads the file at the first bookmark action of the run; answers true for every bookmark action.
    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override;

    void Add(const QRVObjectCode& pageCode);
    void Clear();
    void GotoNext();
    void GotoPrevious();
    void GotoCurrent();
    void ShowDialog(const QRVObjectCode& pageCode, const QRVObjectCode& viewCode);

    const BookList& GetList() const { return m_bookmarks; }
    int32_t GetCurrentIndex() const { return m_currentIndex; }

    // The host path of the bookmark file for a publication path (a Windows or host path): the private
    // data directory's bookmarks folder, the publication's base name and ".bmk". Empty when the user
    // has no private data directory.
    static std::string FilePathFor(const std::string& publicationPath);
    // The file's bytes for a list, and a list from bytes (entries that the bytes hold whole, at most the
    // count); both before the text-mode translation of line ends.
    static std::string Encode(const BookList& list);
    static BookList Decode(const std::string& bytes);
    // Delivers a goto-page action for the entry's page at once (all ones when there is none).
    static void ShowPage(const BookList& list, int32_t index);

private:
    void LoadOnce();
    void Save();
    std::string FilePath() const;

    BookList m_bookmarks;
    int32_t m_currentIndex = 0;
    QRVPublication* m_publication = nullptr;
    bool m_loaded = false;
    bool m_loadedAny = false; // the file held entries when it was read
};

// What the bookmarks hand to the player's dialog: a copy of the list, which only OK changes, and where
// the reader is.
struct QRVBookmarkDialogRequest {
    QRVBookmarks::BookList* m_list = nullptr;
    QRVObjectCode m_currentPageCode = QRVObjectCode();
    QRVObjectCode m_currentViewCode = QRVObjectCode();
    QRVPublication* m_publication = nullptr;
};
