// Resource objects on pages: opened in the resource manager when their page is entered, the pictures of
// the shown page and of the next one preloaded one per idle turn, everything given back when the page
// is left.
#include "PageTestSupport.h"

#include "events/QRVActionKinds.h"
#include "model/QRVResourceObject.h"
#include "objects/QRVExternalResourceObject.h"
#include "objects/QRVInternalResourceObject.h"
#include "platform/WinUser.h"
#include "player/QRVPlayerView.h"
#include "qrvdemo/DemoCursor.h"
#include "resources/QRVFileManager.h"
#include "resources/QRVResourceFile.h"
#include "resources/QRVResourceManager.h"
#include "support/builder/ResourceWriters.h"

#include <fstream>

namespace pagetest {
namespace {

class MediaApp : public PageApp {
public:
    // The resource manager has to be there before the publication is loaded and a page entered,
    // because the page's objects open their resources in it.
    MediaApp() { m_ResourceManager = std::make_unique<QRVResourceManager>(); }
    int Goto(int32_t number) {
        QRVPlayerGotoPageAction action;
        action.m_gotoPageCode = QRVObjectCode(0, 4, number);
        return GotoPage(action);
    }
    QRVResourceManager& Resources() { return *m_ResourceManager; }
    // Accepts the request without ending anything.
    int RequestExit(QRVObjectAction&) override { return 1; }
};

class ResourceObjectTest : public PageTest {
protected:
    // The media here are bytes, not pictures: read as they are stored.
    ResourceObjectTest() : m_imageFileMaker(QRVFileManager::SetImageFileMaker(nullptr)) {}
    // The image file maker is shared by the whole process, so the one that was replaced is put
    // back for later tests.
    ~ResourceObjectTest() override { QRVFileManager::SetImageFileMaker(m_imageFileMaker); }

    // All pages, media and records must be added before this call, which writes the file. The
    // reference is taken before the pointer moves into m_app, which keeps the application alive
    // for the test.
    MediaApp& PlayMedia() {
        m_path = (m_directory / "media.qrv").string();
        EXPECT_TRUE(m_builder.WriteFile(m_path));
        auto app = std::make_unique<MediaApp>();
        MediaApp& media = *app;
        m_app = std::move(app);
        EXPECT_TRUE(media.Load(m_path));
        return media;
    }
    // The content is as long as its name plus eight bytes, 14 for "p1.bmp", which lets a test work
    // out the memory in use.
    void WritePicture(const std::string& name) {
        std::ofstream((m_directory / name).string(), std::ios::binary | std::ios::trunc)
            << "picture " << name;
    }
    // Location code 1 places the file in the publication's own directory. The default kind 2 is
    // used for the pictures and 5 for the sounds.
    static qrvbuild::ResourceIdentifierFields Beside(const std::string& path, int8_t kind = 2) {
        return qrvbuild::ResourceIdentifierFields{path, 1, kind};
    }
    // The number of the resource that the object (4, kind, number) of the page opened.
    uint32_t ResourceOf(MediaApp& app, int32_t page, int16_t kind, int32_t number) {
        auto* object = dynamic_cast<QRVResourceObject*>(
            app.Page(page)->GetChildAt(IndexOf(app, page, QRVObjectCode(4, kind, number))));
        // Resource number 0 means that nothing was opened, and it is also the answer when the
        // child is no resource object.
        return object ? object->GetResource() : 0;
    }
    // Children that are no QRVObject are passed over. The result is -1 if no child has the code.
    int32_t IndexOf(MediaApp& app, int32_t page, const QRVObjectCode& code) {
        QRVPage& shown = *app.Page(page);
        for (int32_t i = 0; i < shown.GetChildCount(); ++i)
            if (auto* object = dynamic_cast<QRVObject*>(shown.GetChildAt(i));
                object && object->GetCode() == code)
                return i;
        return -1;
    }

    QRVFileManager::ImageFileMaker m_imageFileMaker;
};

// Reads the records without entering the page, so no resource is opened. The second one is written
// without its last word, which must read back as 0.
TEST_F(ResourceObjectTest, RecordsReadWithTheirDefaults) {
    qrvbuild::FolderBuilder& page = AddPage(1);
    qrvbuild::AddExternalResourceObject(page, 1, Beside("a.bmp"), 77u);
    qrvbuild::AddExternalResourceObject(page, 2, Beside("old.wav", 5), std::nullopt);
    qrvbuild::AddInternalResourceObject(page, 3, 12, 13);
    MediaApp& app = PlayMedia();
    QRVPage& shown = *app.Page(1);
    // No goto happens here, so the page is loaded by hand and released again at the end of the
    // test.
    ASSERT_TRUE(shown.Load());

    auto* external = dynamic_cast<QRVExternalResourceObject*>(shown.GetChildAt(0));
    ASSERT_NE(external, nullptr);
    EXPECT_STREQ(external->KindProperties().m_Identifier.GetPath().GetBuffer(), "a.bmp");
    EXPECT_EQ(external->KindProperties().m_Identifier.GetLocationCode(), 1);
    EXPECT_EQ(external->KindProperties().m_Word, 77u);
    EXPECT_EQ(external->KindProperties().m_Read, 1);
    EXPECT_TRUE(external->IsOwnClass());
    auto* old = dynamic_cast<QRVExternalResourceObject*>(shown.GetChildAt(1));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->KindProperties().m_Word, 0u);
    EXPECT_EQ(old->GetResourceKind(), 5);
    auto* internal = dynamic_cast<QRVInternalResourceObject*>(shown.GetChildAt(2));
    ASSERT_NE(internal, nullptr);
    EXPECT_EQ(internal->KindProperties().m_Identifier, QRVInternalResourceIdentifier(12, 13));
    EXPECT_EQ(internal->GetResourceKind(), 13);

    KXString path;
    // The relative path is joined to the directory that holds the publication file.
    ASSERT_TRUE(external->ResolvePath(path));
    EXPECT_EQ(std::string(path.GetBuffer()), (m_directory / "a.bmp").string());
    // The clone must carry the properties read from the record, not the defaults.
    std::unique_ptr<QRVObject> clone(external->Clone());
    EXPECT_EQ(dynamic_cast<QRVExternalResourceObject&>(*clone).KindProperties().m_Word, 77u);
    shown.Release();
}

// Object 7 is a child of the probe and object 8 belongs to the probe nested in it, so only the
// first may be found.
TEST_F(ResourceObjectTest, ObjectsFindTheirDirectResourceChildren) {
    qrvbuild::FolderBuilder& probe = AddPage(1).Record(ProbeObject::kCategory, ProbeObject::kKind, 5, {});
    qrvbuild::AddExternalResourceObject(probe, 7, Beside("a.bmp"));
    qrvbuild::FolderBuilder& nested = probe.Record(ProbeObject::kCategory, ProbeObject::kKind, 6, {});
    qrvbuild::AddInternalResourceObject(nested, 8, 12, 12);
    MediaApp& app = PlayMedia();
    QRVPage& page = *app.Page(1);
    ASSERT_TRUE(page.Load());
    auto* owner = dynamic_cast<QRVObject*>(page.GetChildAt(0));
    ASSERT_NE(owner, nullptr);
    EXPECT_NE(owner->FindResourceChild(QRVObjectCode(4, 0, 7)), nullptr);
    EXPECT_EQ(owner->FindResourceChild(QRVObjectCode(4, 1, 8)), nullptr) << "a grandchild is not found";
    // Number 6 is a direct child, but a probe and not a resource, so the code alone is not enough
    // for a match.
    EXPECT_EQ(owner->FindResourceChild(QRVObjectCode(1, 90, 6)), nullptr) << "no resource object";
    page.Release();
}

// Follows pictures from entering a page to leaving it: opened with the page, queued in the first
// idle turn, loaded one per turn, and unlocked and closed by the next goto.
TEST_F(ResourceObjectTest, ShownPageAndTheNextOnePreloadOnePictureATurnAndLeavingGivesAllBack) {
    // The files must exist before the goto, since a missing file opens nothing.
    for (const char* name : {"p1.bmp", "p2.bmp", "p3.bmp", "s1.wav"})
        WritePicture(name);
    qrvbuild::FolderBuilder& first = AddPage(1);
    // The sound is opened with its page but must not show up in the preload queue, which takes
    // pictures only.
    qrvbuild::AddExternalResourceObject(first, 1, Beside("s1.wav", 5));
    qrvbuild::AddExternalResourceObject(first, 2, Beside("p1.bmp"));
    qrvbuild::FolderBuilder& second = AddPage(2);
    qrvbuild::AddInternalResourceObject(second, 4, 10, 12);
    qrvbuild::AddExternalResourceObject(second, 3, Beside("p2.bmp"));
    qrvbuild::AddExternalResourceObject(AddPage(3), 5, Beside("p3.bmp"));
    qrvbuild::AddInternalResourceObject(AddPage(4), 6, 11, 12);
    qrvbuild::AddInternalMedia(m_builder, 10, std::vector<uint8_t>(300, 0x5A));
    // Page 4 is beyond the next page, so these 40 bytes get registered but must not count as
    // memory in use.
    qrvbuild::AddInternalMedia(m_builder, 11, std::vector<uint8_t>(40, 0x11));
    MediaApp& app = PlayMedia();
    QRVResourceManager& resources = app.Resources();

    ASSERT_EQ(app.Goto(1), 1);
    const uint32_t p1 = ResourceOf(app, 1, 0, 2);
    ASSERT_NE(p1, 0u);
    ASSERT_EQ(resources.GetActivePages().size(), 1u);
    EXPECT_EQ(app.Page(2)->GetChildCount(), 0) << "the next page is not read yet";

    // The first idle turn: the view has the pages to come marked and the queue built.
    app.PreloadAllViews();
    // This turn has read page 2 with its two objects, although the view still shows page 1.
    EXPECT_EQ(app.Page(2)->GetChildCount(), 2);
    EXPECT_TRUE(resources.GetActivePages()[0].expected[0] == QRVObjectCode(0, 4, 2));
    ASSERT_EQ(resources.GetPreloadQueue().size(), 3u) << "the pictures of pages 1 and 2";
    // The shown page comes first, then page 2 in the order of its children: the internal picture
    // of kind 12 before the external one of kind 2.
    EXPECT_EQ(resources.GetPreloadQueue()[0], p1);
    EXPECT_EQ(resources.GetResourceKind(resources.GetPreloadQueue()[1]), 12);
    EXPECT_EQ(resources.GetResourceKind(resources.GetPreloadQueue()[2]), 2);
    // The six are the sound and p1 from page 1, two pictures from page 2 and one each from pages 3
    // and 4.
    EXPECT_EQ(resources.GetResourceCount(), 6u) << "pages 3 and 4 are registered too";
    // Registering and queueing read no content yet.
    EXPECT_EQ(resources.GetMemoryInUse(), 0u);

    // One resource per turn, in queue order.
    uint64_t previous = 0;
    // Walks over a copy, because each call to PreloadNext may change the queue itself.
    for (uint32_t number : std::vector<uint32_t>(resources.GetPreloadQueue())) {
        ASSERT_TRUE(resources.PreloadNext());
        EXPECT_TRUE(resources.FindResource(number)->IsLoaded());
        EXPECT_GT(resources.GetMemoryInUse(), previous);
        previous = resources.GetMemoryInUse();
    }
    EXPECT_FALSE(resources.PreloadNext());
    // 300 bytes of internal media and two files of 14 bytes make 328. Both file names have the
    // same length, so one of them serves for both.
    EXPECT_EQ(resources.GetMemoryInUse(), 300u + 2 * std::string("picture p1.bmp").size());

    auto* picture = dynamic_cast<QRVResourceObject*>(app.Page(1)->GetChildAt(1));
    ASSERT_NE(picture, nullptr);
    // Locked twice, so that the goto has to give back every lock and not just one.
    ASSERT_TRUE(picture->LockResource());
    ASSERT_TRUE(picture->LockResource());
    EXPECT_TRUE(resources.FindResource(p1)->IsLocked());

    ASSERT_EQ(app.Goto(2), 1);
    EXPECT_EQ(picture->GetLockCount(), 0);
    EXPECT_EQ(picture->GetResource(), 0u);
    // The manager still knows p1 after the page gave it back. Only the lock is gone.
    EXPECT_FALSE(resources.FindResource(p1)->IsLocked());
    // The queue built for page 1 is dropped at once. A later idle turn has to build the one for
    // page 2.
    EXPECT_TRUE(resources.GetPreloadQueue().empty());
    ASSERT_EQ(resources.GetActivePages().size(), 1u);
    EXPECT_TRUE(resources.GetActivePages()[0].page == QRVObjectCode(0, 4, 2));
}

TEST_F(ResourceObjectTest, EmptyPathOrMissingFileOpensNothing) {
    qrvbuild::FolderBuilder& page = AddPage(1);
    qrvbuild::AddExternalResourceObject(page, 1, Beside(""));
    qrvbuild::AddExternalResourceObject(page, 2, Beside("absent.bmp"));
    MediaApp& app = PlayMedia();
    ASSERT_EQ(app.Goto(1), 1);
    for (int i = 0; i < 2; ++i) {
        auto* object = dynamic_cast<QRVResourceObject*>(app.Page(1)->GetChildAt(i));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetResource(), 0u);
        // Trying again fails in the same way, and a failed lock must not raise the lock count, or
        // a later unlock would not match.
        EXPECT_FALSE(object->Open(0));
        EXPECT_FALSE(object->LockResource());
        EXPECT_EQ(object->GetLockCount(), 0);
    }
    // A failed open leaves no entry behind in the manager.
    EXPECT_EQ(app.Resources().GetResourceCount(), 0u);
    const auto errors = m_harness.LogLinesOf("error");
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("absent.bmp"), std::string::npos) << errors[0];
}

// Separates two failures: a missing file keeps the cursor in use, while a file that exists but
// cannot be read as a cursor falls back to the arrow.
TEST_F(ResourceObjectTest, CursorFilesReplaceEachOtherAndABrokenOneGivesTheArrow) {
    {
        const std::vector<uint8_t> cursor = qrvdemo::DemoCursorFile();
        // The stream is a temporary, so the file is written and closed by the end of the
        // statement, before the view reads it.
        std::ofstream((m_directory / "good.cur").string(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(cursor.data()), static_cast<std::streamsize>(cursor.size()));
        std::ofstream((m_directory / "broken.cur").string(), std::ios::binary | std::ios::trunc)
            << "not a cursor";
    }
    AddPage(1);
    MediaApp& app = PlayMedia();
    ASSERT_EQ(app.Goto(1), 1);
    QRVPlayerView& view = *app.GetViews().front();
    // The system's arrow is a shared cursor whose handle stays the same, so handles can be
    // compared.
    const HCURSOR arrow = LoadCursorA(HINSTANCE(), IDC_ARROW);

    const QRVExternalResourceIdentifier good(1, "good.cur", 1);
    // The new cursor is looked at only after UpdateCursor, which puts the chosen one into use.
    view.SetCursorResource(&good);
    view.UpdateCursor();
    const HCURSOR fromFile = GetCursor();
    EXPECT_FALSE(fromFile == arrow);

    const QRVExternalResourceIdentifier absent(1, "absent.cur", 1);
    view.SetCursorResource(&absent);
    view.UpdateCursor();
    EXPECT_TRUE(GetCursor() == fromFile) << "a missing file leaves the cursor as it is";

    const QRVExternalResourceIdentifier broken(1, "broken.cur", 1);
    view.SetCursorResource(&broken);
    view.UpdateCursor();
    EXPECT_TRUE(GetCursor() == arrow);
    // Destroying a handle that is already gone fails, so false shows that the view freed its file
    // cursor when the arrow took over.
    EXPECT_FALSE(DestroyCursor(fromFile)) << "the replaced file cursor was destroyed";
}

} // namespace
} // namespace pagetest
