// The player's start-up creates the publication root through the class registry, chapters included.
#include "model/QRVChapter.h"
#include "model/QRVPlayerPublication.h"
#include "player/QRVPlayerApp.h"
#include "qrvdemo/PublicationRootWriter.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class LoadingPlayerApp : public QRVPlayerApp {
public:
    LoadingPlayerApp() : QRVPlayerApp(HINSTANCE()) {}
    // Runs the start-up steps in order: name the file, create its opener, read the root. Only the
    // last step's result is returned.
    bool Load(const std::string& path) {
        LocatePublication(path.c_str());
        CreateCompiledFileOpener();
        return LoadPublicationRoot();
    }
};

TEST(PlayerLoadsChaptersTest, TheRootBringsItsChaptersAndTheirPages) {
    // Declared before the app, so it is in place when the app is built and outlives it.
    KHeadlessHarness harness;
    qrvdemo::PublicationRootFields fields;
    // The first chapter is empty, so the first page is 4 from the second. Page 5 ends that
    // chapter, and the page after it is 9 in the third.
    fields.chapters = {{1, {}, false, "Empty"}, {2, {4, 5}, false, "Main"}, {7, {9}, true, "Aside"}};
    qrvbuild::PublicationBuilder builder;
    qrvdemo::AddPublicationRoot(builder, fields);
    const std::string path = ::testing::TempDir() + "/chapters.qrv";
    ASSERT_TRUE(builder.WriteFile(path));

    LoadingPlayerApp app;
    ASSERT_TRUE(app.Load(path));
    QRVPlayerPublication& publication = *app.GetPublication();
    ASSERT_EQ(publication.GetChildCount(), 3);
    EXPECT_EQ(publication.GetFirstPageCode(), QRVObjectCode(0, 4, 4));
    EXPECT_EQ(publication.FindNextPage(QRVObjectCode(0, 4, 5)), publication.FindPage(QRVObjectCode(0, 4, 9)));
    // The argument is a position counted from 0, not a number: position 2 holds chapter 7.
    QRVChapter* aside = publication.GetChapterAt(2);
    EXPECT_EQ(aside->GetCode(), QRVObjectCode(0, 2, 7));
    EXPECT_TRUE(aside->HasOwnWindow());
    EXPECT_FALSE(publication.GetChapterAt(1)->HasOwnWindow());
}

} // namespace
