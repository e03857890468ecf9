// Shared pieces of the page-object tests: a kind that fills its rectangle with its colour and counts its
// paints, a hot spot that notes what it fires, and a publication of one chapter whose pages the tests
// fill with objects, played in-process on the headless backend.
#pragma once

#include "events/QRVActionKinds.h"
#include "model/QRVPage.h"
#include "objects/QRVGraphicalObject.h"
#include "objects/QRVHotSpot.h"
#include "objects/QRVPlayerObject.h"
#include "player/PageTestSupport.h"
#include "player/QRVPlayerApp.h"
#include "player/QRVPlayerView.h"
#include "render/QRVFX.h"
#include "render/QRVGraphicsContext.h"
#include "support/builder/ModelWriters.h"
#include "support/builder/ObjectWriters.h"
#include "support/builder/PageWriters.h"
#include "support/builder/PublicationBuilder.h"
#include "support/headless/Harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace objecttest {

constexpr int32_t kPageWidth = 200;
constexpr int32_t kPageHeight = 100;

// What the test objects did, in order.
std::vector<std::string>& Log();
// Paints of each fill object by its number.
std::map<int32_t, int>& Paints();

// The class (1,95): draws its rectangle in the colour of its number.
class FillObject : public QRVGraphicalObject {
public:
    static constexpr int16_t kKind = 95;
    FillObject(uint32_t classWord, int32_t number) : QRVGraphicalObject(classWord, number) {}
    static COLORREF ColourOf(int32_t number);
    void Paint(const QRVRect& clip, QRVGraphicsContext& context) override;
    // It shows something of its own.
    bool HasNoPicture(bool) override { return false; }
};
using PlayerFill = QRVPlayerObject<FillObject, QRVGraphicalObject::QRVGraphicalObjectProperties>;

// A show or hide effect that runs until the test ends it; it notes its start and its paints.
class TestEffect : public QRVFX {
public:
    void Tick(DWORD&) override {}
    bool CanRunModal(bool) override { return false; }
    void RunModal(const QRVRect&, int32_t, int32_t) override {}
    void Start(int32_t direction) override { Log().push_back("effect starts " + std::to_string(direction)); }
    bool IsDone() override { return Done(); }
    void Paint(const QRVRect&, const QRVRect&) override { ++Painted(); }
    static bool& Done();
    static int& Painted();
};

// The class (1,97): a fill object whose show and hide effects are test effects.
class EffectFill : public FillObject {
public:
    static constexpr int16_t kKind = 97;
    using FillObject::FillObject;

protected:
    QRVFX* CreateSurfaceEffect(const QRVFXManager::FXParams&, QRVDrawingSurface&) override {
        TestEffect::Done() = false;
        return new TestEffect();
    }
};
using PlayerEffectFill = QRVPlayerObject<EffectFill, QRVGraphicalObject::QRVGraphicalObjectProperties>;

// The class (1,96): a hot spot that fills its rectangle as the fill object does, notes each trigger it
// fires, and whose press stays down in the key table unless a test lets it go.
class NotingHotSpot : public QRVHotSpot {
public:
    static constexpr int16_t kKind = 96;
    NotingHotSpot(uint32_t classWord, int32_t number) : QRVHotSpot(classWord, number) {}
    void Paint(const QRVRect& clip, QRVGraphicsContext& context) override;
    bool HasNoPicture(bool) override { return false; }
    void FireLeftDown(uint32_t bits) override {
        Note("left down", bits);
        QRVHotSpot::FireLeftDown(bits);
    }
    void FireLeftUp(uint32_t bits) override {
        Note("left up", bits);
        QRVHotSpot::FireLeftUp(bits);
    }
    void FireLeftDoubleClick(uint32_t bits) override {
        Note("left double", bits);
        QRVHotSpot::FireLeftDoubleClick(bits);
    }
    void FireRightDown(uint32_t bits) override {
        Note("right down", bits);
        QRVHotSpot::FireRightDown(bits);
    }
    void FireRightUp(uint32_t bits) override {
        Note("right up", bits);
        QRVHotSpot::FireRightUp(bits);
    }
    void FireRightDoubleClick(uint32_t bits) override {
        Note("right double", bits);
        QRVHotSpot::FireRightDoubleClick(bits);
    }
    void FireMouseEnter(uint32_t bits) override {
        Note("enter", bits);
        QRVHotSpot::FireMouseEnter(bits);
    }
    void FireMouseLeave(uint32_t bits) override {
        Note("leave", bits);
        QRVHotSpot::FireMouseLeave(bits);
    }
    static bool& ButtonsHeld();

protected:
    bool IsButtonStillDown(bool) override { return ButtonsHeld(); }

private:
    void Note(const std::string& what, uint32_t bits);
};
using PlayerNotingHotSpot = QRVPlayerObject<NotingHotSpot, QRVHotSpot::QRVHotSpotProperties>;

// The class (1,94): a stand-in for the scroll bar's target, a content of a given height seen through its
// rectangle. It answers 511 (to the top), 602 and 605 (a page up or down) and 607 (to the position the
// action carries) as a text does, reporting its new position to the linked scroll bar with 600, and notes
// every action it receives.
class ScrollTarget : public QRVGraphicalObject {
public:
    static constexpr int16_t kKind = 94;
    ScrollTarget(uint32_t classWord, int32_t number) : QRVGraphicalObject(classWord, number) {}
    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override;
    bool HasNoPicture(bool) override { return false; }

    struct Setup {
        int32_t contentHeight = 400;
        int32_t visibleHeight = 100;
        // The scroll bar told of each change: (1,16,number).
        int32_t scrollbarNumber = 1;
    };
    static Setup& Configured();
    // "511", "602", "605", "607 0.25": what the target received, in order.
    static std::vector<std::string>& Received();
    int32_t GetScrollY() const { return m_scrollY; }

private:
    void ScrollTo(int64_t y);
    int32_t m_scrollY = 0;
};
using PlayerScrollTarget = QRVPlayerObject<ScrollTarget, QRVGraphicalObject::QRVGraphicalObjectProperties>;

class ObjectApp : public pagetest::PageApp {
public:
    // With the resource manager the player makes at start-up, through which objects open their media.
    bool Load(const std::string& path) {
        CreateResourceManager();
        return PageApp::Load(path);
    }
    int Goto(int32_t number);
    int RequestExit(QRVObjectAction&) override { return 1; }
    QRVPlayerView* View() { return GetViews().empty() ? nullptr : GetViews()[0].get(); }
    // The update controller's run, as the main loop makes it when a timed object is due.
    void Update() { GetUpdateController()->Run(); }
    // Outside media are read through a resource manager, as the player's start-up makes one.
    void UseResourceManager() { m_ResourceManager = std::make_unique<QRVResourceManager>(); }
    // The sound manager that the run's start-up would make.
    void MakeSoundManager();
};

// One chapter (0,2,1) of pages of 200 x 100 whose objects the test adds.
class ObjectTest : public ::testing::Test {
protected:
    explicit ObjectTest(int32_t screenBits = 24, uint32_t colourDepth = 24,
                        const std::vector<uint32_t>& palette = {}, uint32_t fileVersion = 0x04000000);

    // Starts the file afresh, of the same version: the publication and its one chapter, without pages.
    void NewPublication(uint32_t colourDepth = 24, const std::vector<uint32_t>& palette = {});
    qrvbuild::FolderBuilder& AddPage(int32_t number, uint32_t colour = 0x00FFFFFF);
    // A fill object in the owner's folder; the answered folder takes its children.
    static qrvbuild::FolderBuilder& AddGraphical(qrvbuild::FolderBuilder& owner, int16_t kind, int32_t number,
                                                 const qrvbuild::GraphicalObjectFields& fields);
    static qrvbuild::FolderBuilder& AddFill(qrvbuild::FolderBuilder& owner, int32_t number,
                                            const qrvbuild::GraphicalObjectFields& fields) {
        return AddGraphical(owner, FillObject::kKind, number, fields);
    }
    static qrvbuild::FolderBuilder& AddEffectFill(qrvbuild::FolderBuilder& owner, int32_t number,
                                                  const qrvbuild::GraphicalObjectFields& fields) {
        return AddGraphical(owner, EffectFill::kKind, number, fields);
    }
    static qrvbuild::FolderBuilder& AddNotingHotSpot(qrvbuild::FolderBuilder& owner, int32_t number,
                                                     const qrvbuild::HotSpotFields& fields);

    // Writes the file and loads its publication.
    ObjectApp& Play();
    // Loads it and shows page 1.
    ObjectApp& Show();
    // An object of the shown page (or of page 1 before it is shown) by its number.
    template <class T = QRVGraphicalObject> T& Object(int32_t number) {
        T* found = nullptr;
        QRVRecursiveObjectContainer* root = ShownRoot();
        root->ForEachObject([&](QRVObject& object) {
            if (object.GetCode().m_Number == number && !found)
                found = dynamic_cast<T*>(&object);
        });
        EXPECT_NE(found, nullptr) << "object " << number;
        return *found;
    }
    bool HasObject(int32_t number);
    QRVRecursiveObjectContainer* ShownRoot();
    // A pixel of the view's window, in page coordinates.
    COLORREF PagePixel(int32_t x, int32_t y);
    // Whether any pixel of the page rectangle shows the colour (after a repaint).
    bool ShowsColour(COLORREF colour, int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The view repaints what is dirty.
    void Repaint();
    // An action addressed to the object, delivered now.
    bool Send(QRVObjectAction& action);
    bool SendCode(int32_t number, uint32_t code);
    // A pointer event of the view at the page point.
    bool Pointer(int32_t number, uint32_t code, int32_t x, int32_t y, uint32_t modifiers = 0);
    // The virtual clock moves on by ms in ticks of the timer window, each delivering what is due.
    void Run(DWORD ms);

    KHeadlessHarness m_harness;
    qrvbuild::PublicationBuilder m_builder;
    qrvbuild::FolderBuilder* m_chapter = nullptr;
    std::filesystem::path m_directory;
    std::unique_ptr<ObjectApp> m_app;
};

} // namespace objecttest
