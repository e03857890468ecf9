// Reads any bytes as a compiled file whose top-level folder 1 holds a page's object folder (0,4,1), enters
// the page's objects into a view, locks and preloads their media (outside files from a private directory,
// records from the same bytes), copies them, and leaves; then lays the page out larger and shows it in a
// run view, where its graphical objects build their surfaces, start, draw and answer the pointer and
// keys, and leaves again.
#include "FuzzMemoryFile.h"
#include "FuzzRunView.h"
#include "foundation/QRVException.h"
#include "model/QRVPageView.h"
#include "model/QRVPlayerPage.h"
#include "model/QRVResourceObject.h"
#include "platform/winsys/EventLog.h"
#include "player/QRVPlayer.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVCompiledFileGuard.h"
#include "qrvfile/QRVCompiledFileOpener.h"
#include "qrvfile/QRVFileException.h"
#include "resources/QRVExternalResourceIdentifier.h"
#include "resources/QRVFileManager.h"
#include "resources/QRVResourceManager.h"
#include "support/headless/Harness.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMaxPreloads = 64;
constexpr int kMaxLocks = 3;
constexpr const char* kMediaNames[] = {"a.bmp", "b.wav", "c.txt"};

// Outside files come only from a private directory holding a few small media files: the bytes may name
// any path, and the fuzzer must read nothing else of the machine.
class FuzzFileManager : public QRVPlayerFileManager {
public:
    FuzzFileManager() {
        char pattern[] = "/tmp/qrv_fuzz_media_XXXXXX";
        if (mkdtemp(pattern))
            m_directory = pattern;
        for (const char* name : kMediaNames)
            std::ofstream(m_directory + "/" + name, std::ios::binary) << "media file " << name;
    }
    ~FuzzFileManager() override {
        if (m_directory.empty())
            return;
        for (const char* name : kMediaNames)
            unlink((m_directory + "/" + name).c_str());
        rmdir(m_directory.c_str());
    }
    bool ResolvePath(const QRVExternalResourceIdentifier& identifier, KXString& path) override {
        const KXString& name = identifier.GetPath();
        if (m_directory.empty() || name.GetLength() == 0 || name.GetLength() > 64)
            return false;
        for (int32_t i = 0; i < name.GetLength(); ++i) {
            const char c = name.GetBuffer()[i];
            const bool plain =
                (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
            if (!plain || (c == '.' && i > 0 && name.GetBuffer()[i - 1] == '.'))
                return false;
        }
        path = (m_directory + "/" + std::string(name.GetBuffer(), static_cast<size_t>(name.GetLength())))
                   .c_str();
        return true;
    }

private:
    std::string m_directory;
};

class FuzzPlayer : public QRVPlayer {
public:
    FuzzPlayer() { m_FileManager = std::make_unique<FuzzFileManager>(); }
    void Begin(const uint8_t* data, size_t size) {
        m_Opener = std::make_unique<QRVCompiledFileOpener>(
            [data, size]() -> KXFile* { return new FuzzMemoryFile(data, size); });
        m_ResourceManager = std::make_unique<QRVResourceManager>();
    }
    void End() {
        m_ResourceManager.reset();
        m_Opener.reset();
    }
    QRVCompiledFileOpener* GetCompiledFileOpener() override { return m_Opener.get(); }
    HINSTANCE GetInstanceHandle() override { return HINSTANCE(); }
    bool ConfirmInternetConnection() override { return false; }
    QRVPlayerPublication* GetPublication() override { return nullptr; }
    int RequestExit(QRVObjectAction&) override { return 0; }

private:
    std::unique_ptr<QRVCompiledFileOpener> m_Opener;
};

class FuzzView : public QRVPageView {
public:
    QRVObjectCode GetViewCode() const override { return QRVObjectCode(0, 3, 1); }
    QRVPageInstance* GetPageInstance() const override { return m_shown; }
    void ShowPageInstance(QRVPageInstance& instance) override { m_shown = &instance; }
    void PlayEntryTransition() override {}
    void PlayExitTransition() override {}
    void InvalidateAll() override {}

private:
    QRVPageInstance* m_shown = nullptr;
};

// The page's objects from its folder inside top-level folder 1; false when there are none to be read.
bool ReadPageObjects(QRVCompiledFileOpener& opener, QRVPage& page) {
    QRVCompiledFileGuard use(opener);
    if (!use.Open())
        return false;
    QRVCompiledFile& file = *use.GetFile();
    const uint8_t folder[4] = {1, 0, 0, 0};
    try {
        file.OpenFolder(folder, sizeof folder, false, true, true);
    } catch (const QRVFileException&) {
        return false;
    }
    bool read = true;
    try {
        page.ReadObjects(file);
    } catch (const QRVFileException&) {
        read = false;
    }
    while (file.IsFolderOpen())
        file.CloseFolder();
    return read;
}

void UseMedia(QRVPage& page, QRVResourceManager& resources) {
    page.ForEachObject([&](QRVObject& object) {
        auto* resource = dynamic_cast<QRVResourceObject*>(&object);
        if (!resource)
            return;
        resource->GetResourceKind();
        KXString path;
        resource->ResolvePath(path);
        for (int i = 0; i < kMaxLocks && resource->LockResource(); ++i) {
        }
        resource->UnlockResource();
        resource->RegisterForPage(QRVObjectCode(0, 4, 2));
        std::unique_ptr<QRVObject> copy(resource->Clone());
    });
    resources.AddExpectedPage(page.GetCode(), QRVObjectCode(0, 4, 2));
    resources.BuildPreloadQueue();
    for (int i = 0; i < kMaxPreloads && resources.PreloadNext(); ++i) {
    }
    resources.UpdateBudget();
}

// The page on a screen: flags and surfaces before the entry, the start, a whole repaint, the pointer over
// it with every button and a key, the exit.
void ShowOnScreen(QRVPage& page) {
    // The objects laid out for a larger page and asked for their content height first.
    page.SetRect(QRVRect(0, 0, 800, 600));
    page.GetHeightForWidth(300);
    FuzzRunView view;
    view.ShowPageInstance(page);
    page.AttachToView(view);
    view.PlayEntryTransition();
    view.DrawPage();
    view.Poke();
    page.DetachFromView(view);
    view.PlayExitTransition();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static KHeadlessHarness harness;
    // The harness would keep every log line of every run; the runs' memory must not grow.
    static const bool unlogged = (SetEventLogCapture(nullptr), true);
    (void)unlogged;
    static FuzzPlayer player;
    player.Begin(data, size);
    {
        QRVPlayerPage page(QRVObjectCode(0, 4, 1).GetClassWord(), 1);
        page.GetLayoutManager()->SetDesignRect(QRVRect(0, 0, 640, 480));
        if (ReadPageObjects(*player.GetCompiledFileOpener(), page)) {
            FuzzView view;
            view.ShowPageInstance(page);
            page.AttachToView(view);
            try {
                UseMedia(page, *player.GetResourceManager());
            } catch (const QRVException&) {
                // Refused memory is reported as the player reports it.
            }
            page.DetachFromView(view);
            try {
                ShowOnScreen(page);
            } catch (const QRVException&) {
                // Refused memory is reported as the player reports it.
            }
        }
    }
    player.End();
    return 0;
}
