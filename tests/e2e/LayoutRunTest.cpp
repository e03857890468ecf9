// Pages laid out for the window: a page without stretching objects keeps its design size and sits
// centred in a larger window, while one whose objects stretch grows with the window, also when the
// window is resized.
#include "e2e/E2EPublication.h"
#include "platform/Surface.h"
#include "platform/backends/headless/PngWriter.h"
#include "support/builder/DecorationWriters.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kRed = 0x000000FF, kBlue = 0x00FF0000;
constexpr int32_t kDesignWidth = 640, kDesignHeight = 480;

class LayoutRunTest : public e2e::PlayerTest {
protected:
    // A red page of 640 x 480 in a chapter without a size, covered by a blue background whose size modes
    // are the given ones, in a publication window of 800 x 600.
    void PlayBackgroundPage(uint8_t modes, const std::string& script) {
        e2e::Page page = e2e::ColouredPage(1, kRed);
        page.right = kDesignWidth;
        page.bottom = kDesignHeight;
        page.objects = [modes](qrvbuild::FolderBuilder& folder) {
            qrvbuild::BackgroundFields background;
            background.graphical.right = kDesignWidth;
            background.graphical.bottom = kDesignHeight;
            background.graphical.horizontalMode = background.graphical.verticalMode = modes;
            background.kind = 1;
            background.colour = kBlue;
            qrvbuild::AddBackground(folder, 1, background);
        };
        e2e::Publication publication;
        publication.properties.width = 800;
        publication.properties.height = 600;
        e2e::Chapter chapter{1, false, "Layout", {page}};
        chapter.width = chapter.height = 0;
        publication.chapters = {chapter};
        Play(publication, script);
        ASSERT_EQ(m_Run.exitStatus, 0);
    }
    static KSurface Shot(const std::string& path) {
        KSurface shot;
        EXPECT_TRUE(ReadSurfacePng(path, shot));
        return shot;
    }
};

TEST_F(LayoutRunTest, APageWithoutStretchingObjectsStaysCentredAtItsDesignSize) {
    PlayBackgroundPage(0, "500 shot " + ShotPath("page.png") + "\n600 end\n");
    const KSurface shot = Shot(ShotPath("page.png"));
    ASSERT_GT(shot.width, kDesignWidth + 4);
    ASSERT_GT(shot.height, kDesignHeight + 4);
    const int x = (shot.width - kDesignWidth) / 2, y = (shot.height - kDesignHeight) / 2;
    const auto at = [&](int px, int py) { return e2e::ShotPixel(ShotPath("page.png"), px, py); };
    EXPECT_EQ(at(2, 2), kRed) << "the page's colour in the margin";
    EXPECT_EQ(at(x - 1, y + 10), kRed);
    EXPECT_EQ(at(x, y), kBlue) << "the page's corner at the centring offset";
    EXPECT_EQ(at(x + kDesignWidth - 1, y + kDesignHeight - 1), kBlue);
    EXPECT_EQ(at(x + kDesignWidth, y + kDesignHeight - 1), kRed);
}

TEST_F(LayoutRunTest, APageWithAStretchingBackgroundFillsTheWindowAndFollowsItsSize) {
    PlayBackgroundPage(1, "500 shot " + ShotPath("page.png") + "\n600 size 0 1000 700\n900 shot " +
                              ShotPath("resized.png") + "\n1000 end\n");
    for (const char* name : {"page.png", "resized.png"}) {
        SCOPED_TRACE(name);
        const KSurface shot = Shot(ShotPath(name));
        EXPECT_EQ(e2e::ShotPixel(ShotPath(name), 2, 2), kBlue);
        EXPECT_EQ(e2e::ShotPixel(ShotPath(name), shot.width - 3, shot.height - 3), kBlue);
    }
    EXPECT_GT(Shot(ShotPath("resized.png")).width, 900);
}

} // namespace
