/*
 * Supplies the object kinds, the file building and the playing steps that the page-object tests
 * share. The fixture's constructor resets the shared records and starts a publication; a test then
 * adds pages and objects to the builder, and Play or Show writes them to disk and loads them into
 * a new application. The test objects are made by the loading code, out of the test's reach, so
 * they leave their results in function-local statics that the test reads afterwards. Actions are
 * handed straight to an object, while time moves only when Run advances the harness clock.
 */
#include "ObjectTestSupport.h"

#include "events/QRVActionContext.h"
#include "interfaces/QRVApp.h"
#include "media/QRVSoundManager.h"
#include "model/QRVPlayerPublication.h"
#include "resources/QRVClassRegistry.h"

#include <algorithm>
#include <sstream>

namespace objecttest {

namespace {

// The pair of class 1 and kind must match what the Add functions write into the file, as it ties a
// stored record to the player type created for it.
const QRVClassRegistration fillRegistration(1, FillObject::kKind, QRVCreateObject<PlayerFill>);
const QRVClassRegistration effectRegistration(1, EffectFill::kKind, QRVCreateObject<PlayerEffectFill>);
const QRVClassRegistration hotSpotRegistration(1, NotingHotSpot::kKind, QRVCreateObject<PlayerNotingHotSpot>);
const QRVClassRegistration scrollTargetRegistration(1, ScrollTarget::kKind,
                                                    QRVCreateObject<PlayerScrollTarget>);

// A function rather than inline code because the harness needs its options inside the
// constructor's initializer list.
KHarnessOptions ScreenOf(int32_t bits) {
    KHarnessOptions options;
    options.screen.bitsPerPixel = bits;
    return options;
}

} // namespace

std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

std::map<int32_t, int>& Paints() {
    static std::map<int32_t, int> paints;
    return paints;
}

// The mask makes the four colours repeat: 1 is red, 4 is yellow and 5 is red again. Objects whose
// numbers differ by a multiple of four can't be told apart by colour.
COLORREF FillObject::ColourOf(int32_t number) {
    static const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
    return colours[(number - 1) & 3];
}

namespace {

// The count goes up before the intersection is tested, so a paint call whose clip misses the
// object still counts although it draws nothing.
void FillBounds(QRVGraphicalObject& object, const QRVRect& clip, QRVGraphicsContext& context) {
    const int32_t number = object.GetCode().m_Number;
    ++Paints()[number];
    QRVRect area;
    if (area.SetIntersection(clip, object.GetBounds())) {
        context.SetSolidBrush(FillObject::ColourOf(number));
        context.SetSolidPen(FillObject::ColourOf(number));
        context.DrawRectangle(area);
    }
}

} // namespace

void FillObject::Paint(const QRVRect& clip, QRVGraphicsContext& context) {
    FillBounds(*this, clip, context);
    QRVGraphicalObject::Paint(clip, context);
}

void NotingHotSpot::Paint(const QRVRect& clip, QRVGraphicsContext& context) {
    FillBounds(*this, clip, context);
    QRVHotSpot::Paint(clip, context);
}

// One flag serves all test effects, so a test can end an effect without holding a pointer to it.
// Creating a new surface effect sets it back to false.
bool& TestEffect::Done() {
    static bool done = false;
    return done;
}

int& TestEffect::Painted() {
    static int painted = 0;
    return painted;
}

bool& NotingHotSpot::ButtonsHeld() {
    static bool held = true;
    return held;
}

// Zero bits are left out of the entry: bits 0 give "enter", bits 1 give "enter 1".
void NotingHotSpot::Note(const std::string& what, uint32_t bits) {
    Log().push_back(what + (bits ? " " + std::to_string(bits) : std::string()));
}

ScrollTarget::Setup& ScrollTarget::Configured() {
    static Setup setup;
    return setup;
}

std::vector<std::string>& ScrollTarget::Received() {
    static std::vector<std::string> received;
    return received;
}

// The whole object code is compared, not just the number, and an action for another object is
// refused before anything is noted. Codes without a case go to the base class and leave no entry
// in Received.
bool ScrollTarget::HandleAction(QRVObjectAction& action, QRVActionContext& context) {
    if (!(action.GetTarget() == GetCode()))
        return false;
    const Setup& setup = Configured();
    const int32_t code = static_cast<int32_t>(action.GetActionCode());
    const int32_t page = setup.visibleHeight;
    switch (code) {
    case 511:
        Received().push_back("511");
        ScrollTo(0);
        return true;
    case 602:
    case 605:
        Received().push_back(std::to_string(code));
        // Widened to 64 bits before the page is added, so the sum can't overflow ahead of the
        // clamp in ScrollTo.
        ScrollTo(int64_t{m_scrollY} + (code == 602 ? -page : page));
        return true;
    case 607:
        // A 607 that isn't a scroll bar action carries no position: it is answered as handled but
        // neither noted nor scrolled. With heights 400 and 100, position 0.25 gives 300 * 0.25 =
        // 75.
        if (const auto* moved = dynamic_cast<const QRVScrollbarObjectAction*>(&action)) {
            std::ostringstream text;
            text << "607 " << moved->m_position;
            Received().push_back(text.str());
            ScrollTo(static_cast<int64_t>((setup.contentHeight - page) * moved->m_position));
        }
        return true;
    default:
        return QRVGraphicalObject::HandleAction(action, context);
    }
}

// Clamps first, then reports what was really reached. With heights 400 and 100 the range is 300,
// so a request for 350 stops at 300 and reports position 1.0 and proportion 0.25. Content that
// fits has range 0 and reports 0.0 and 1.0, which also avoids dividing by zero. A report goes out
// even when the position didn't change.
void ScrollTarget::ScrollTo(int64_t y) {
    const Setup& setup = Configured();
    const int32_t range = std::max(0, setup.contentHeight - setup.visibleHeight);
    m_scrollY = static_cast<int32_t>(std::clamp<int64_t>(y, 0, range));
    QRVScrollbarObjectAction report;
    report.SetTarget(QRVObjectCode(1, 16, setup.scrollbarNumber));
    report.SetActionCode(600);
    report.m_flags = QRVScrollbarObjectAction::kPositionSet | QRVScrollbarObjectAction::kProportionSet;
    report.m_position = range > 0 ? double(m_scrollY) / range : 0.0;
    report.m_proportion = range > 0 ? double(setup.visibleHeight) / setup.contentHeight : 1.0;
    QRVObjectCode viewCode, pageCode;
    GetViewCode(viewCode);
    GetPageCode(pageCode);
    report.SetViewCode(viewCode);
    report.SetPageCode(pageCode);
    if (g_pQRVApp)
        g_pQRVApp->DeliverAction(report);
}

void ObjectApp::MakeSoundManager() {
    CreateSoundManager();
}

int ObjectApp::Goto(int32_t number) {
    QRVPlayerGotoPageAction action;
    action.m_gotoPageCode = QRVObjectCode(0, 4, number);
    return GotoPage(action);
}

// The statics outlive each fixture, so they are reset here; otherwise one test would see the log,
// paint counts and scroll setup of the one before.
ObjectTest::ObjectTest(int32_t screenBits, uint32_t colourDepth, const std::vector<uint32_t>& palette,
                       uint32_t fileVersion)
    : m_harness(ScreenOf(screenBits)), m_builder(fileVersion) {
    Log().clear();
    Paints().clear();
    NotingHotSpot::ButtonsHeld() = true;
    ScrollTarget::Configured() = ScrollTarget::Setup();
    ScrollTarget::Received().clear();
    TestEffect::Done() = false;
    TestEffect::Painted() = 0;
    m_directory = std::filesystem::path(::testing::TempDir()) / "qrv_object_tests";
    std::filesystem::create_directories(m_directory);
    NewPublication(colourDepth, palette);
}

void ObjectTest::NewPublication(uint32_t colourDepth, const std::vector<uint32_t>& palette) {
    // Replacing the builder drops the old folders, so folder references from earlier AddPage calls
    // must not be used afterwards. m_chapter is pointed at the new chapter below.
    m_builder = qrvbuild::PublicationBuilder(m_builder.Version());
    qrvbuild::FolderBuilder& publication =
        qrvbuild::AddPublicationFolder(m_builder.Root(), colourDepth, palette);
    qrvbuild::PublicationPropertiesFields properties;
    qrvbuild::AddPublicationProperties(publication, properties,
                                       qrvbuild::PublicationPropertiesData(properties));
    // The chapter is as large as its pages, which therefore keep their size in any window.
    qrvbuild::ChapterPropertiesFields chapter;
    chapter.width = kPageWidth;
    chapter.height = kPageHeight;
    m_chapter = &qrvbuild::AddChapter(publication, 1, qrvbuild::ChapterPropertiesData(chapter), {});
}

qrvbuild::FolderBuilder& ObjectTest::AddPage(int32_t number, uint32_t colour) {
    qrvbuild::PageFields fields;
    fields.right = kPageWidth;
    fields.bottom = kPageHeight;
    fields.colour = colour;
    return qrvbuild::AddPage(*m_chapter, number, qrvbuild::PageData(fields));
}

qrvbuild::FolderBuilder& ObjectTest::AddGraphical(qrvbuild::FolderBuilder& owner, int16_t kind,
                                                  int32_t number,
                                                  const qrvbuild::GraphicalObjectFields& fields) {
    qrvbuild::FolderBuilder& object =
        owner.Record(qrvbuild::kGraphicalCategory, kind, number, qrvbuild::GraphicalData(fields));
    qrvbuild::AddGraphicalSubFolders(object, fields);
    return object;
}

qrvbuild::FolderBuilder& ObjectTest::AddNotingHotSpot(qrvbuild::FolderBuilder& owner, int32_t number,
                                                      const qrvbuild::HotSpotFields& fields) {
    return qrvbuild::AddHotSpot(owner, NotingHotSpot::kKind, number, fields);
}

// Each call overwrites the same file, so pages and objects have to be added before it.
ObjectApp& ObjectTest::Play() {
    const std::string path = (m_directory / "objects.qrv").string();
    EXPECT_TRUE(m_builder.WriteFile(path));
    // One application at a time: the old one leaves the global services before the new one takes them.
    m_app.reset();
    m_app = std::make_unique<ObjectApp>();
    EXPECT_TRUE(m_app->Load(path));
    return *m_app;
}

// Needs a page numbered 1 in the builder.
ObjectApp& ObjectTest::Show() {
    ObjectApp& app = Play();
    EXPECT_EQ(app.Goto(1), 1);
    Repaint();
    return app;
}

QRVRecursiveObjectContainer* ObjectTest::ShownRoot() {
    QRVPlayerView* view = m_app ? m_app->View() : nullptr;
    if (view && view->GetPageInstance())
        return view->GetPageInstance();
    return m_app->GetPublication()->FindPage(QRVObjectCode(0, 4, 1));
}

bool ObjectTest::HasObject(int32_t number) {
    bool found = false;
    // The walk has no early exit, so the flag is or-ed to keep a match once found.
    ShownRoot()->ForEachObject(
        [&](QRVObject& object) { found = found || object.GetCode().m_Number == number; });
    return found;
}

// The view's offset turns a page point into a window point: with offset (10, 20), page point (5,
// 5) is read at (15, 25).
COLORREF ObjectTest::PagePixel(int32_t x, int32_t y) {
    QRVPlayerView& view = *m_app->View();
    const POINT offset = view.GetOffset();
    return m_harness.Pixel(view.GetWindow(), x + offset.x, y + offset.y);
}

// Right and bottom are exclusive, so 0, 0, 200, 100 covers a whole page.
bool ObjectTest::ShowsColour(COLORREF colour, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Repaint();
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            if (PagePixel(x, y) == colour)
                return true;
    return false;
}

void ObjectTest::Repaint() {
    if (QRVPlayerView* view = m_app->View())
        view->Update();
}

// The target must be set before the call. Its number alone picks the object, whose own answer is
// returned.
bool ObjectTest::Send(QRVObjectAction& action) {
    QRVPlayerView& view = *m_app->View();
    action.SetViewCode(view.GetCode());
    action.SetPageCode(view.GetCurrentPageCode());
    QRVActionContext context(m_app.get(), &view, nullptr, nullptr);
    QRVObject& target = Object<QRVObject>(action.GetTarget().m_Number);
    return target.HandleAction(action, context);
}

// The full code is taken from the object itself, since a handler may compare more than the number.
bool ObjectTest::SendCode(int32_t number, uint32_t code) {
    QRVObjectAction action;
    action.SetTarget(Object<QRVObject>(number).GetCode());
    action.SetActionCode(code);
    return Send(action);
}

bool ObjectTest::Pointer(int32_t number, uint32_t code, int32_t x, int32_t y, uint32_t modifiers) {
    QRVGraphicalObjectAction action;
    action.SetTarget(Object<QRVObject>(number).GetCode());
    action.SetActionCode(code);
    action.m_x = x;
    action.m_y = y;
    action.m_modifiers = modifiers;
    return Send(action);
}

// Time moves in whole steps of 5 ms, so 12 ms becomes three steps, 15 ms in all, and 0 does
// nothing. The clock advances first so that the tick and the update see the new time, and the
// repaint then shows their result at every step.
void ObjectTest::Run(DWORD ms) {
    constexpr DWORD kStep = 5;
    for (DWORD done = 0; done < ms; done += kStep) {
        m_harness.Advance(kStep);
        m_app->Tick();
        m_app->Update();
        Repaint();
    }
}

} // namespace objecttest
