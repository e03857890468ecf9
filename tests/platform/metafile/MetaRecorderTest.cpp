/*
 * Records drawing calls into memory metafiles, plays them on small white canvases and compares
 * pixels. The first test drives the KMetaDc entry points itself. The second runs one scene through
 * the ordinary GDI calls twice, straight onto a canvas and through a metafile DC, and expects the
 * same picture. In both, CloseMetaFile ends the recording and yields the handle that is played and
 * then deleted; the last test covers calls that must be refused.
 */
#include "platform/metafile/MetaRecorder.h"
#include "platform/metafile/MetaTestUtil.h"

namespace {

// What the CGM reader does: a pen and brush made for one shape, selected, used and deleted again.
TEST(MetaRecorder, ARecordedDrawingPlaysBackWithItsObjects) {
    HDC mdc = CreateMetaFileA(nullptr);
    ASSERT_TRUE(IsMetaFileDC(mdc));
    KMetaDc::SetMapMode(mdc, MM_ANISOTROPIC);
    KMetaDc::SetWindowExtEx(mdc, 100, 100);
    // Ten logical units make one pixel, so the rectangle 10,10-60,50 covers pixels 1 to 5 across
    // and 1 to 4 down, as the row checks below expect.
    KMetaDc::SetViewportExtEx(mdc, 10, 10);
    HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
    HBRUSH brush = CreateSolidBrush(kRed);
    KMetaDc::SelectObject(mdc, pen);
    KMetaDc::SelectObject(mdc, brush);
    KMetaDc::Rectangle(mdc, 10, 10, 60, 50);
    KMetaDc::SelectObject(mdc, GetStockObject(NULL_PEN));
    // The recorder is told while the handle is still valid, and after the null pen has replaced it
    // in the DC. Without this notice the slot would not be free for the green brush.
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

// A scene made only of calls a metafile DC records, with objects made, selected and freed as a program does.
void DrawScene(HDC dc) {
    SetMapMode(dc, MM_ANISOTROPIC);
    // With the viewport below this gives five units a pixel; the origin of -10 then shifts
    // everything two pixels right.
    SetWindowExtEx(dc, 200, 100, nullptr);
    SetViewportExtEx(dc, 40, 20, nullptr);
    SetWindowOrgEx(dc, -10, 0, nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
    HBRUSH red = CreateSolidBrush(kRed);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, red);
    SetPolyFillMode(dc, WINDING);
    Rectangle(dc, 0, 0, 60, 50);
    Ellipse(dc, 70, 0, 130, 60);
    const POINT triangle[] = {{140, 0}, {180, 0}, {180, 50}};
    Polygon(dc, triangle, 3);
    Pie(dc, 0, 50, 60, 100, 60, 75, 30, 50);
    MoveToEx(dc, 70, 95, nullptr);
    LineTo(dc, 180, 60);
    SaveDC(dc);
    IntersectClipRect(dc, 100, 60, 150, 100);
    HBRUSH green = CreateSolidBrush(kGreen);
    SelectObject(dc, green);
    ExcludeClipRect(dc, 120, 60, 130, 100);
    SetROP2(dc, R2_NOTXORPEN);
    Chord(dc, 90, 55, 170, 100, 170, 80, 90, 80);
    // Brings back the red brush, the full clip and the normal raster operation together, so green
    // is no longer selected when it is deleted.
    RestoreDC(dc, -1);
    SelectObject(dc, oldBrush);
    DeleteObject(green);
    const POINT zigzag[] = {{-10, 99}, {20, 80}, {40, 99}};
    Polyline(dc, zigzag, 3);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    DeleteObject(red);
    SetTextColor(dc, kGreen);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BOTTOM | TA_RIGHT);
    SetTextCharacterExtra(dc, 5);
    TextOutA(dc, 190, 100, "Hi", 2);
    SetMapMode(dc, MM_TEXT); // so that reading the pixels back addresses them one to one
    SetWindowOrgEx(dc, 0, 0, nullptr);
}

TEST(MetaRecorder, DrawingOnAMetafileDcPlaysBackAsDrawingDirectly) {
    KDibDC direct(40, 20), played(40, 20);
    direct.Fill(kWhite);
    played.Fill(kWhite);
    DrawScene(direct.dc);
    HDC mdc = CreateMetaFileA(nullptr);
    DrawScene(mdc);
    HMETAFILE mf = CloseMetaFile(mdc);
    ASSERT_TRUE(mf);
    EXPECT_TRUE(PlayMetaFile(played.dc, mf));
    DeleteMetaFile(mf);
    const Rows expected = Picture(direct);
    // Two blank canvases would compare equal, so red must show in row 2 or row 15 first.
    EXPECT_NE((expected[2] + expected[15]).find('o'), std::string::npos) << "the scene drew nothing";
    EXPECT_EQ(Picture(played), expected);
}

TEST(MetaRecorder, OnlyAMemoryMetafileCanBeRecorded) {
    EXPECT_FALSE(CreateMetaFileA("picture.wmf"));
    EXPECT_FALSE(CloseMetaFile(HDC()));
    EXPECT_FALSE(KMetaDc::Rectangle(HDC(), 0, 0, 1, 1));
}

} // namespace
