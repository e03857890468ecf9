// Shared pieces of the page tests: a view that records what it is asked, an object that records its
// life cycle, and an application that loads a builder-made publication with its pages.
#pragma once

#include "events/QRVObjectAction.h"
#include "model/QRVObject.h"
#include "model/QRVPage.h"
#include "model/QRVPageView.h"
#include "model/QRVPlayerPublication.h"
#include "player/QRVPlayerApp.h"
#include "support/builder/ModelWriters.h"
#include "support/builder/PageWriters.h"
#include "support/builder/PublicationBuilder.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pagetest {

// What happened, in order, to the views and objects of one test.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// Stands in for the run view until views exist.
class RecordingView : public QRVPageView {
public:
    explicit RecordingView(int32_t number) : m_code(0, 3, number) {}
    QRVObjectCode GetViewCode() const override { return m_code; }
    QRVPageInstance* GetPageInstance() const override { return m_shown; }
    void ShowPageInstance(QRVPageInstance& instance) override {
        m_shown = &instance;
        Log().push_back("view shows");
    }
    void PlayEntryTransition() override { Log().push_back("entry transition"); }
    void PlayExitTransition() override { Log().push_back("exit transition"); }
    void InvalidateAll() override { ++m_invalidations; }

    QRVPageInstance* m_shown = nullptr;
    int m_invalidations = 0;

private:
    QRVObjectCode m_code;
};

// A page object of the class (1,90).
class ProbeObject : public QRVObject {
public:
    static constexpr int16_t kCategory = 1;
    static constexpr int16_t kKind = 90;

    ProbeObject(uint32_t classWord, int32_t number) : QRVObject(classWord, number) {}
    QRVObject* Clone() const override { return new ProbeObject(*this); }
    void EnterPageInstance(QRVPageInstance& instance, bool active) override {
        QRVObject::EnterPageInstance(instance, active);
        Log().push_back("enter " + Name());
    }
    void LeavePageInstance(bool active) override {
        QRVObject::LeavePageInstance(active);
        Log().push_back("leave " + Name());
    }
    void Start() override {
        Log().push_back("start " + Name());
        QRVObject::Start();
    }
    bool HandleAction(QRVObjectAction& action, QRVActionContext&) override {
        Log().push_back("action " + std::to_string(action.GetActionCode()) + " " + Name());
        return true;
    }
    std::string Name() const { return std::to_string(GetCode().m_Number); }
};

class PageApp : public QRVPlayerApp {
public:
    PageApp() : QRVPlayerApp(HINSTANCE()) {}
    bool Load(const std::string& path) {
        LocatePublication(path.c_str());
        CreateCompiledFileOpener();
        if (!LoadPublicationRoot())
            return false;
        CreateEventQueue();
        return true;
    }
    QRVPage* Page(int32_t number) { return GetPublication()->FindPage(QRVObjectCode(0, 4, number)); }
    // A tick as the main loop delivers it after a message.
    void Tick() { OnTimerTick(timeGetTime()); }
    // The hidden window whose timer drains the event queue while a modal loop or a job runs.
    using QRVPlayer::CreateTimerWindow;
};

// One publication file of one chapter (0,2,1) whose pages the test adds, and the application that
// plays it on the virtual clock.
class PageTest : public ::testing::Test {
protected:
    PageTest() {
        Log().clear();
        m_directory = std::filesystem::path(::testing::TempDir()) / "qrv_page_tests";
        std::filesystem::create_directories(m_directory);
        qrvbuild::FolderBuilder& publication = qrvbuild::AddPublicationFolder(m_builder.Root(), 24);
        m_publication = &publication;
        qrvbuild::PublicationPropertiesFields properties;
        properties.defaultPageColour = 0x00123456;
        qrvbuild::AddPublicationProperties(publication, properties,
                                           qrvbuild::PublicationPropertiesData(properties));
        m_chapter = &qrvbuild::AddChapter(
            publication, 1, qrvbuild::ChapterPropertiesData(qrvbuild::ChapterPropertiesFields()), {});
    }

    qrvbuild::FolderBuilder& AddPage(int32_t number,
                                     const qrvbuild::PageFields& fields = qrvbuild::PageFields(),
                                     const qrvbuild::PageFolderParts& parts = qrvbuild::PageFolderParts()) {
        return qrvbuild::AddPage(*m_chapter, number, qrvbuild::PageData(fields), parts);
    }
    static void AddProbe(qrvbuild::FolderBuilder& owner, int32_t number) {
        owner.Record(ProbeObject::kCategory, ProbeObject::kKind, number, qrvbuild::FieldWriter());
    }

    // Writes the file and loads its publication.
    PageApp& Play() {
        m_path = (m_directory / "pages.qrv").string();
        EXPECT_TRUE(m_builder.WriteFile(m_path));
        m_app = std::make_unique<PageApp>();
        EXPECT_TRUE(m_app->Load(m_path));
        return *m_app;
    }
    // Rewrites the file under the running application, as a test of whether it is read again.
    void BreakFile() { std::filesystem::resize_file(m_path, 0); }

    KHeadlessHarness m_harness;
    qrvbuild::PublicationBuilder m_builder;
    qrvbuild::FolderBuilder* m_publication = nullptr;
    qrvbuild::FolderBuilder* m_chapter = nullptr;
    std::filesystem::path m_directory;
    std::string m_path;
    std::unique_ptr<PageApp> m_app;
};

} // namespace pagetest
