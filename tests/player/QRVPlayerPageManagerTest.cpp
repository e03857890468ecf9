// The page manager: objects loaded on first use and kept, the cache trimmed to ten pages without
// users, oldest loaded first, one page per idle pass.
#include "PageTestSupport.h"

#include "player/QRVPlayerPageManager.h"

namespace pagetest {
namespace {

class PageManagerTest : public PageTest {
protected:
    // Pages 1..count, each with one object numbered 100 + its page number.
    PageApp& PlayPages(int32_t count) {
        for (int32_t number = 1; number <= count; ++number)
            AddProbe(AddPage(number), 100 + number);
        return Play();
    }
    // Shows and releases each page in turn, each loaded 10 ms after the one before.
    void LoadInTurn(PageApp& app, int32_t first, int32_t last) {
        for (int32_t number = first; number <= last; ++number) {
            m_harness.Advance(10);
            ASSERT_EQ(app.Page(number)->ShowInView(m_view, false), 1);
            app.Page(number)->ReleaseFromView(m_view);
        }
    }

    RecordingView m_view{1};
};

TEST_F(PageManagerTest, ElevenLoadedPagesLoseTheOldestWithoutUsersOnePerTrim) {
    PageApp& app = PlayPages(12);
    QRVPlayerPageManager& manager = *app.GetPageManager();
    m_harness.Advance(10);
    ASSERT_EQ(app.Page(1)->ShowInView(m_view, false), 1); // stays shown: count 1
    LoadInTurn(app, 2, 10);
    EXPECT_FALSE(manager.TrimCache()) << "ten loaded pages are never trimmed";
    EXPECT_EQ(manager.GetLoadedCount(), 10);

    LoadInTurn(app, 11, 11);
    EXPECT_TRUE(manager.TrimCache());
    EXPECT_EQ(manager.GetLoadedCount(), 10);
    EXPECT_TRUE(manager.IsLoaded(*app.Page(1)));
    EXPECT_FALSE(manager.IsLoaded(*app.Page(2)));
    EXPECT_EQ(app.Page(2)->GetChildCount(), 0);
    EXPECT_EQ(app.Page(1)->GetChildCount(), 1);
    EXPECT_FALSE(manager.TrimCache());
}

TEST_F(PageManagerTest, ATrimmedPageIsReadAgainAndCountsAsLoadedLast) {
    PageApp& app = PlayPages(12);
    QRVPlayerPageManager& manager = *app.GetPageManager();
    LoadInTurn(app, 1, 11);
    ASSERT_TRUE(manager.TrimCache()); // page 1 goes
    LoadInTurn(app, 1, 1);            // read again: now the newest
    EXPECT_EQ(app.Page(1)->GetChildCount(), 1);
    EXPECT_EQ(dynamic_cast<ProbeObject*>(app.Page(1)->GetChildAt(0))->Name(), "101");
    ASSERT_TRUE(manager.TrimCache());
    EXPECT_FALSE(manager.IsLoaded(*app.Page(2)));
    EXPECT_TRUE(manager.IsLoaded(*app.Page(1)));
}

TEST_F(PageManagerTest, AListedPageIsShownWithoutTheFileAndAnUnlistedOneIsNot) {
    PageApp& app = PlayPages(2);
    LoadInTurn(app, 1, 1);
    BreakFile();

    EXPECT_EQ(app.Page(1)->ShowInView(m_view, false), 1);
    RecordingView other(2);
    EXPECT_EQ(app.Page(2)->ShowInView(other, false), 0);
    EXPECT_EQ(app.Page(2)->GetReferenceCount(), 0);
    EXPECT_EQ(app.Page(2)->GetChildCount(), 0);
    EXPECT_EQ(other.m_shown, nullptr);
    EXPECT_EQ(app.GetPageManager()->GetLoadedCount(), 1);
}

TEST_F(PageManagerTest, LockCountsFollowTheUsersAndADeletedPageIsForgotten) {
    PageApp& app = PlayPages(1);
    QRVPage& page = *app.Page(1);
    EXPECT_TRUE(page.Load());
    EXPECT_TRUE(page.Load());
    EXPECT_EQ(page.GetReferenceCount(), 2);
    page.Release();
    page.Release();
    page.Release();
    EXPECT_EQ(page.GetReferenceCount(), 0) << "never below 0";

    QRVPlayerPageManager& manager = *app.GetPageManager();
    ASSERT_TRUE(manager.IsLoaded(page));
    QRVRecursiveObjectContainer* chapter = page.GetParent();
    chapter->RemoveChild(&page, false);
    delete &page;
    EXPECT_EQ(manager.GetLoadedCount(), 0);
}

} // namespace
} // namespace pagetest
