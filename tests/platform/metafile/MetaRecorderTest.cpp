#include "platform/metafile/MetaRecorder.h"
#include "platform/metafile/MetaTestUtil.h"

namespace {

// What the CGM reader does: a pen and brush made for one shape, selected, used and deleted again.
TEST(MetaRecorder, ARecordedDrawingPlaysBackWithItsObjects) {
    HDC mdc = CreateMetaFileA(nullptr);
    ASSERT_TRUE(IsMetaFileDC(mdc));
    KMetaDc::SetMapMode(mdc, MM_ANISOTROPIC);
    KMetaDc::SetWindowExtEx(mdc, 100, 100);
    KMetaDc::SetViewportExtEx(mdc, 10, 10);
    HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
    HBRUSH brush = CreateSolidBrush(kRed);
    KMetaDc::SelectObject(mdc, pen);
    KMetaDc::SelectObject(mdc, brush);
    KMetaDc::Rectangle(mdc, 10, 10, 60, 50);
    KMetaDc::SelectObject(mdc, GetStockObject(NULL_PEN));
    KMetaDc::ObjectDeleted(pen);
    DeleteObject(pen);
    HBRUSH green = CreateSolidBrush(kGreen); // takes the pen's freed slot when played
    KMetaDc::SelectObject(mdc, green);
    const POINT triangle[] = {{60, 0}, {80, 0}, {80, 20}};
    KMetaDc::Polygon(mdc, triangle, 3);
    HMETAFILE mf = CloseMetaFile(mdc);
    EXPECT_FALSE(IsMetaFileDC(mdc));
    ASSERT_TRUE(mf);
    KDibDC canvas(8, 6);
    canvas.Fill(kWhite);
    EXPECT_TRUE(PlayMetaFile(canvas.dc, mf));
    DeleteMetaFile(mf);
    DeleteObject(brush);
    DeleteObject(green);
    const Rows rows = Picture(canvas);
    EXPECT_EQ(rows[1].substr(0, 6), ".#####");
    EXPECT_EQ(rows[2].substr(0, 6), ".#ooo#");
    EXPECT_NE((rows[0] + rows[1]).find('g'), std::string::npos) << "the green brush is missing";
}

TEST(MetaRecorder, OnlyAMemoryMetafileCanBeRecorded) {
    EXPECT_FALSE(CreateMetaFileA("picture.wmf"));
    EXPECT_FALSE(CloseMetaFile(HDC()));
    EXPECT_FALSE(KMetaDc::Rectangle(HDC(), 0, 0, 1, 1));
}

} // namespace
