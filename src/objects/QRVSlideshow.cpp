/*
 * Plays a list of slides, taken from the record or from the files of a folder, on an object with
 * two sets of surfaces. EnterPageInstance must run first, since it fixes the slide count and
 * builds the play order. Commands and the slide timer arrive in HandleAction, change
 * m_currentSlide and end in ShowSlide, which starts the effect and, while playing, posts the next
 * timer. The picture itself is loaded only in PaintPicture. A running show thus lives on one
 * queued timer, which a manual change has to cancel before a new one is posted.
 */
#include "objects/QRVSlideshow.h"

#include "events/QRVActionKinds.h"
#include "fx/QRVPlayerFXManager.h"
#include "interfaces/QRVApp.h"
#include "model/QRVResourceObject.h"
#include "objects/QRVExternalResourceObject.h"
#include "objects/QRVImageForResource.h"
#include "platform/WinBase.h"
#include "platform/WinCrt.h"
#include "platform/WinTime.h"
#include "player/QRVRunView.h"
#include "qrvfile/QRVFieldReader.h"
#include "render/QRVBitmapGraphicalObjectSurface.h"
#include "render/QRVFX.h"
#include "render/QRVGfxImage.h"
#include "render/QRVGraphicsContext.h"
#include "resources/QRVClassRegistry.h"
#include "resources/QRVResourceManager.h"

#include <algorithm>
#include <string>

namespace {

const QRVClassRegistration registration(QRVGraphicalObject::kCategory, QRVSlideshow::kKind,
                                        QRVCreateObject<QRVPlayerSlideshow>);

constexpr int32_t kPaletteDepth = 8;

// The files of a folder that become slides; anything else found there is skipped.
bool IsFolderSlideKind(int32_t kind) {
    return kind == resourcekind::kPicture || kind == resourcekind::kMetafile ||
           kind == resourcekind::kEnhancedMetafile || kind == resourcekind::kVectorDrawing;
}

// The surface a set shows: its secondary one when the set converts depth in two stages.
QRVDrawingSurface* ShownSurfaceOf(QRVGraphicalObject& object) {
    if (QRVBitmapGraphicalObjectSurface* secondary = object.GetSecondarySurface())
        return secondary;
    return object.GetPrimarySurface();
}

} // namespace

// ---- Record ----

QRVSlideshow::QRVSlideshowProperties::QRVSlideshowProperties(const QRVSlideshowProperties& other)
    : QRVHotSpotProperties(other) {
    CopyOwnFields(other);
}

// The hot-spot record comes first, then the slideshow's own fields. One count serves three lists
// stored one after another, so delay, slide and effect of the same index belong together.
void QRVSlideshow::QRVSlideshowProperties::Read(QRVCompiledFile& file) {
    QRVHotSpotProperties::Read(file);
    m_Flags = ReadUInt16(file);
    // Read unsigned and reinterpreted: a stored 0xFFFF becomes -1, which StepSlide takes as no
    // limit.
    m_Repeat = static_cast<int16_t>(ReadUInt16(file));
    const uint16_t count = ReadUInt16(file);
    m_Delays.clear();
    m_Slides.clear();
    m_Effects.clear();
    for (uint16_t index = 0; index < count; ++index)
        m_Delays.push_back(ReadUInt32(file));
    for (uint16_t index = 0; index < count; ++index)
        m_Slides.push_back(ReadObjectCode(file));
    // Resized after the clear above, so each entry starts newly constructed and keeps nothing from
    // an earlier read.
    m_Effects.resize(count);
    for (QRVFXManager::FXParams& effect : m_Effects)
        effect.ReadRequired(file);
}

void QRVSlideshow::QRVSlideshowProperties::CopyFrom(const QRVObjectProperties& other) {
    // A record of another class, or this one, is left uncopied, with the hot-spot part untouched
    // as well.
    const auto* source = dynamic_cast<const QRVSlideshowProperties*>(&other);
    if (!source || source == this)
        return;
    CopyOwnFields(*source);
    QRVHotSpotProperties::CopyFrom(other);
}

// Shared by the copy constructor and CopyFrom; a new field left out here would be missing from
// clones.
void QRVSlideshow::QRVSlideshowProperties::CopyOwnFields(const QRVSlideshowProperties& source) {
    m_Delays = source.m_Delays;
    m_Effects = source.m_Effects;
    m_Slides = source.m_Slides;
    m_Flags = source.m_Flags;
    m_Repeat = source.m_Repeat;
}

// ---- Actions ----

bool QRVSlideshow::HandleAction(QRVObjectAction& action, QRVActionContext& context) {
    const uint32_t code = action.GetActionCode();
    // 204 lies inside the range of commands but is left to the hot spot, like every code outside
    // it.
    const bool ownCode = (code >= kPlay && code <= kPlayFromSlide && code != 204) || code == kSlideTimer;
    if (!ownCode || !(action.GetTarget() == GetCode()))
        return QRVHotSpot::HandleAction(action, context);
    // Without slides there is nothing to play, step or time.
    if (m_slideCount <= 0)
        return true;
    // Null for an action without a slide number; the two commands that need one then do nothing,
    // but still count as handled.
    const auto* numbered = dynamic_cast<const QRVFrameStreamObjectAction*>(&action);
    switch (code) {
    case kPlay:
        Play();
        break;
    case kStop:
        Stop();
        break;
    case kStopAdvancing:
        StopAdvancing();
        break;
    case kShowCurrent:
        ShowCurrentSlide();
        break;
    case kShowNext:
        ShowNextSlide();
        break;
    case kShowPrevious:
        ShowPreviousSlide();
        break;
    case kShowLast:
        ShowLastSlide();
        break;
    case kShowFirst:
        ShowFirstSlide();
        break;
    case kGoToSlide:
        if (numbered)
            GoToSlide(static_cast<int32_t>(numbered->m_frameNumber));
        break;
    case kPlayFromSlide:
        if (numbered)
            PlayFromSlide(static_cast<int32_t>(numbered->m_frameNumber));
        break;
    case kSlideTimer:
        OnSlideTimer();
        break;
    default:
        break;
    }
    return true;
}

// ---- Page life cycle ----

void QRVSlideshow::EnterPageInstance(QRVPageInstance& instance, bool active) {
    QRVHotSpot::EnterPageInstance(instance, active);
    // The object may be entered again after an earlier visit, so everything that visit left is
    // reset. No slide counts as shown yet, hence -1.
    ReleaseSlidePicture();
    m_currentSlide = 0;
    m_passCount = 0;
    m_shownSlide = -1;
    m_firstShow = true;
    if (IsFolderMode()) {
        LoadFolderSlides();
        m_slideCount = static_cast<int32_t>(m_folderSlides.size());
    } else {
        m_slideCount = static_cast<int32_t>(GetKindProperties().m_Slides.size());
    }
    // Built once the count is known, because the shuffled order has to cover exactly the slides of
    // this visit.
    m_sequence.Build(m_slideCount);
    m_isPlaying = false;
}

void QRVSlideshow::LeavePageInstance(bool active) {
    QRVHotSpot::LeavePageInstance(active);
    ReleaseSlidePicture();
}

void QRVSlideshow::Start() {
    AutoPlay();
    QRVHotSpot::Start();
}

void QRVSlideshow::Hide(int32_t depth) {
    // Dropping the picture loses nothing: PaintPicture loads it again at the next drawing.
    ReleaseSlidePicture();
    QRVHotSpot::Hide(depth);
}

void QRVSlideshow::ShowFinished() {
    QRVHotSpot::ShowFinished();
    AutoPlay();
}

void QRVSlideshow::AutoPlay() {
    // Called both from Start and from ShowFinished. If the first call already began the show,
    // PlayFromSlide turns the second away; if the object was not yet visible, the second one
    // begins it.
    if (!(GetKindProperties().m_Flags & kPlaysByItself) || m_slideCount <= 0 || !IsViewLive() || !IsVisible())
        return;
    // Made current beforehand, so that Play finds this slide already in place and only starts its
    // timer.
    if (GetKindProperties().m_Flags & kShuffled)
        m_currentSlide = m_sequence.GetCurrent();
    Play();
}

// ---- Playing ----

void QRVSlideshow::Play() {
    // A new run starts counting passes from zero; a Play during a run leaves the count alone.
    if (!m_isPlaying) {
        PostSyncStarted();
        m_passCount = 0;
    }
    PlayFromSlide((GetKindProperties().m_Flags & kShuffled) ? m_sequence.GetCurrent() : 0);
}

void QRVSlideshow::PlayFromSlide(int32_t n) {
    if (m_isPlaying)
        return;
    // A number out of range starts at the first slide, whereas GoToSlide ignores it.
    if (n < 0 || n >= m_slideCount)
        n = 0;
    m_isPlaying = true;
    // The slide already current is not shown again, which would run its effect; it just gets its
    // time on screen.
    if (n != m_currentSlide) {
        m_currentSlide = n;
        m_firstShow = false;
        ShowSlide();
    } else {
        PostSlideTimer(static_cast<int32_t>(CurrentDelay()));
    }
}

// Ends the run and reports its end; StopAdvancing halts the same way without that report.
void QRVSlideshow::Stop() {
    if (!m_isPlaying)
        return;
    m_isPlaying = false;
    PostSyncEnded();
    CancelSlideTimers();
}

void QRVSlideshow::StopAdvancing() {
    if (!m_isPlaying)
        return;
    // Cleared along with the queued timer, so that later manual steps show slides without timing
    // them.
    m_isPlaying = false;
    CancelSlideTimers();
}

// Starts the timer for the slide at hand, so it also resumes a show halted by StopAdvancing.
void QRVSlideshow::ShowCurrentSlide() {
    PlayFromSlide(m_currentSlide);
}

void QRVSlideshow::ShowNextSlide() {
    if (!StepSlide(false))
        return;
    // The slide shown posts its own timer in place of the one still queued.
    if (m_isPlaying)
        CancelSlideTimers();
    ShowSlide();
}

void QRVSlideshow::ShowPreviousSlide() {
    // False means the passes are used up; slide and queued timer then stay as they are.
    if (!StepSlide(true))
        return;
    if (m_isPlaying)
        CancelSlideTimers();
    ShowSlide();
}

void QRVSlideshow::ShowFirstSlide() {
    GoToSlide(0);
}

void QRVSlideshow::ShowLastSlide() {
    GoToSlide(m_slideCount - 1);
}

void QRVSlideshow::GoToSlide(int32_t n) {
    if (n < 0 || n >= m_slideCount)
        return;
    m_firstShow = false;
    // The shuffled order keeps its own position, so the next shuffled step goes on from there and
    // not from this slide.
    m_currentSlide = n;
    if (m_isPlaying)
        CancelSlideTimers();
    ShowSlide();
}

bool QRVSlideshow::StepSlide(bool backward) {
    // In shuffled mode the end of a pass is judged by the place in the order, not by the slide's
    // number, since the last slide may come up anywhere in it.
    const bool shuffled = (GetKindProperties().m_Flags & kShuffled) != 0;
    const int32_t last = m_slideCount - 1;
    bool wraps = false;
    if (shuffled)
        wraps = backward ? m_sequence.GetPosition() == 0 : m_sequence.GetPosition() == last;
    else
        wraps = backward ? m_currentSlide <= 0 : m_currentSlide >= last;
    if (wraps) {
        // Going past either end uses up one repeat, whether by timer or by hand. With m_Repeat at
        // 2, the wraps that find 0 and 1 go through and the one that finds 2 is refused, so the
        // slides run three times; with 0 they run once.
        const int32_t passesBefore = m_passCount++;
        const int16_t repeat = GetKindProperties().m_Repeat;
        if (repeat != -1 && passesBefore >= repeat)
            return false;
    }
    int32_t next = 0;
    if (shuffled)
        next = backward ? m_sequence.Previous() : m_sequence.Next();
    else if (backward)
        next = wraps ? last : m_currentSlide - 1;
    else
        next = wraps ? 0 : m_currentSlide + 1;
    m_currentSlide = next;
    m_firstShow = false;
    return true;
}

void QRVSlideshow::OnSlideTimer() {
    // The slide's time is up but its effect is not finished, so the step is put off and tried
    // again after kEffectRetryMs.
    QRVFX* running = GetRunningEffect();
    if (running && !running->IsDone()) {
        PostSlideTimer(kEffectRetryMs);
        return;
    }
    // At the end of the passes the slide on screen stays: showing it again would run its effect into
    // itself.
    if (!StepSlide(false)) {
        Stop();
        return;
    }
    ShowSlide();
}

void QRVSlideshow::PostSlideTimer(int32_t delayMs) {
    PostToSelf(kSlideTimer, delayMs);
}

void QRVSlideshow::CancelSlideTimers() {
    if (!g_pQRVApp)
        return;
    // The view and page codes limit the cancelling to this instance, so another instance of the
    // same page keeps its timers.
    QRVObjectCode viewCode, pageCode;
    GetViewCode(viewCode);
    GetPageCode(pageCode);
    g_pQRVApp->CancelDelayedActions(GetCode(), viewCode, pageCode, kSlideTimer);
}

uint32_t QRVSlideshow::CurrentDelay() const {
    const std::vector<uint32_t>& delays = GetKindProperties().m_Delays;
    // In folder mode the first delay serves every file. An index beyond the list gives 0, which
    // moves on without waiting.
    const size_t index = IsFolderMode() ? 0 : static_cast<size_t>(m_currentSlide);
    return index < delays.size() ? delays[index] : 0;
}

const QRVFXManager::FXParams* QRVSlideshow::CurrentEffect() const {
    const std::vector<QRVFXManager::FXParams>& effects = GetKindProperties().m_Effects;
    const size_t index = IsFolderMode() ? 0 : static_cast<size_t>(m_currentSlide);
    // The pointer leads into the record's own list and is good only while that list is unchanged.
    // Null stands for a plain change, also when the entry names no effect.
    return index < effects.size() && effects[index].NamesEffect() ? &effects[index] : nullptr;
}

// ---- Changing slides ----

void QRVSlideshow::ShowSlide() {
    // An effect left from another slide would go on drawing with surfaces about to change roles.
    if (m_currentSlide != m_shownSlide)
        DeleteRunningEffect();
    // The next paint then has to load the picture of the new slide.
    ReleaseSlidePicture();
    const QRVFXManager::FXParams* effect = CurrentEffect();
    // An effect over the whole view is tried first when the object asks for it. If the view cannot
    // make one, the change runs between the two surface sets.
    if (!(effect && GetGraphicalProperties().m_EffectOnView && RunEffectOnView(*effect)))
        RunEffectBetweenSets(effect);
    m_shownSlide = m_currentSlide;
    if (m_isPlaying)
        PostSlideTimer(static_cast<int32_t>(CurrentDelay()));
}

bool QRVSlideshow::RunEffectOnView(const QRVFXManager::FXParams& effect) {
    QRVRunView* view = GetRunView();
    // The effect is owned here and destroyed on return, so the transition has to be over when
    // RunTransition comes back.
    std::unique_ptr<QRVFX> onView{view ? view->RunObjectEffect(effect) : nullptr};
    if (!onView)
        return false;
    Invalidate();
    view->RunTransition(*onView, GetUpdateRect(), 0, 0);
    return true;
}

void QRVSlideshow::RunEffectBetweenSets(const QRVFXManager::FXParams* effect) {
    // Taken before the index flips. The old slide stays in its set as the picture beneath the
    // effect, while the new one is painted into the other set.
    QRVDrawingSurface* old = ShownSurfaceOf(*this);
    // The exclusive or switches between the sets: 0 becomes 1 and 1 becomes 0.
    SetSurfaceIndex(GetSurfaceIndex() ^ 1);
    QRVPlayerFXManager* effects = g_pQRVApp ? g_pQRVApp->GetEffectManager() : nullptr;
    auto* target = dynamic_cast<QRVBitmapObjectSurface*>(ShownSurfaceOf(*this));
    // With any of the three missing, the flip and the repaint alone change the slide at once.
    if (effect && effects && target) {
        auto* under = m_firstShow ? nullptr : dynamic_cast<QRVObjectSurface*>(old);
        if (QRVFX* made = effects->CreateEffect(*effect, target, under, target->GetParent())) {
            SetRunningEffect(made);
            made->Start(0);
        }
    }
    Invalidate();
}

// ---- Slides ----

void QRVSlideshow::LoadFolderSlides() {
    m_folderSlides.clear();
    const std::vector<QRVObjectCode>& slides = GetKindProperties().m_Slides;
    if (slides.empty())
        return;
    // In folder mode the first slide only tells where to look: its resolved path is the search
    // pattern for the files.
    auto* first = dynamic_cast<QRVExternalResourceObject*>(FindChild(slides[0], true));
    KXString path;
    if (!first || !first->ResolvePath(path) || path.GetLength() == 0)
        return;
    char drive[_MAX_DRIVE] = {}, directory[_MAX_DIR] = {};
    _splitpath(path.GetBuffer(), drive, directory, nullptr, nullptr);
    // The search returns bare file names, so drive and directory are put back in front. A pattern
    // of C:\\pics\\*.bmp that finds a.bmp gives C:\\pics\\a.bmp.
    const std::string folder = std::string(drive) + directory;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path.GetBuffer(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // Slides keep the order in which the file system lists them; nothing sorts them.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            IsFolderSlideKind(resourceKindFromExtension(found.cFileName)))
            m_folderSlides.emplace_back((folder + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

void QRVSlideshow::LoadSlidePicture() {
    ReleaseSlidePicture();
    if (m_currentSlide < 0 || m_currentSlide >= m_slideCount)
        return;
    uint32_t resource = 0;
    if (IsFolderMode()) {
        // The count was taken when the page was entered, so the list is checked for itself before
        // it is indexed.
        if (static_cast<size_t>(m_currentSlide) >= m_folderSlides.size())
            return;
        const KXString& path = m_folderSlides[static_cast<size_t>(m_currentSlide)];
        QRVResourceManager* manager = g_pQRVApp ? g_pQRVApp->GetResourceManager() : nullptr;
        if (!manager)
            return;
        const QRVExternalResourceIdentifier identifier(QRVExternalResourceIdentifier::kPathAsWritten,
                                                       path.GetBuffer(),
                                                       resourceKindFromExtension(path.GetBuffer()));
        resource = manager->OpenExternalResource(identifier, QRVResourceObject::kReadRecordKey, 0, 0);
    } else {
        const std::vector<QRVObjectCode>& slides = GetKindProperties().m_Slides;
        if (static_cast<size_t>(m_currentSlide) >= slides.size())
            return;
        auto* child =
            dynamic_cast<QRVResourceObject*>(FindChild(slides[static_cast<size_t>(m_currentSlide)], true));
        if (!child)
            return;
        resource = child->GetResource();
    }
    if (resource == 0)
        return;
    const QRVRect& r = GetBounds();
    m_slidePicture.reset(createImageForResource(resource, GetGraphicalProperties().m_Placement, r.left, r.top,
                                                r.right, r.bottom));
    // Remembered so that PaintPicture can tell a picture of an earlier slide from the current one.
    m_pictureSlide = m_currentSlide;
}

void QRVSlideshow::ReleaseSlidePicture() {
    m_slidePicture.reset();
    m_pictureSlide = -1;
}

// ---- Drawing ----

void QRVSlideshow::PaintPicture(const QRVRect& clip, QRVGraphicsContext& context) {
    // Covers a first paint, a change of slide and a release in between. A slide that failed to
    // load is tried again at each paint.
    if (!m_slidePicture || m_pictureSlide != m_currentSlide)
        LoadSlidePicture();
    // Done even when there is no picture to draw.
    context.ClearMaskRect(clip);
    if (m_slidePicture)
        m_slidePicture->Draw(context, GetBounds(), clip);
    // A printed page draws each slide once.
    if (!IsViewLive())
        ReleaseSlidePicture();
}

void QRVSlideshow::CreateSurfaces(QRVRunView* view) {
    // The base class creates surfaces for the current index only, so it runs once for each set.
    // Index 1 stays selected, and the first change of slide goes to set 0.
    SetSurfaceIndex(0);
    QRVHotSpot::CreateSurfaces(view);
    SetSurfaceIndex(1);
    QRVHotSpot::CreateSurfaces(view);
}

int32_t QRVSlideshow::SlideResourceKind(const QRVObjectCode& code) {
    const auto* child = dynamic_cast<const QRVResourceObject*>(FindChild(code, true));
    // A code that finds no resource object gives 0.
    return child ? child->GetResourceKind() : 0;
}

bool QRVSlideshow::IsHorizontallyStretched() {
    return m_slideCount <= 0 || GetGraphicalProperties().m_Placement.m_DrawMode != kImageClipped;
}

bool QRVSlideshow::IsVerticallyStretched() {
    return IsHorizontallyStretched();
}

// Only an 8-bit parent can be refused, and then a single slide of kind kOther or kPicture is
// enough.
bool QRVSlideshow::CanShareSurfaceDepth(int32_t parentDepth) {
    if (parentDepth != kPaletteDepth)
        return true;
    for (const QRVObjectCode& slide : GetKindProperties().m_Slides) {
        const int32_t kind = SlideResourceKind(slide);
        if (kind == resourcekind::kOther || kind == resourcekind::kPicture)
            return false;
    }
    return true;
}

bool QRVSlideshow::HasNoPicture(bool withChildren) {
    // Judged by the record and not by the loaded files, so a folder show counts as having a
    // picture even if the folder yields none.
    if (!GetKindProperties().m_Slides.empty())
        return false;
    return QRVHotSpot::HasNoPicture(withChildren);
}

void QRVSlideshow::UpdateFlags() {
    QRVHotSpot::UpdateFlags();
    uint32_t& flags = GetDrawFlags().m_Flags;
    // Without slides nothing covers the object's area, so it cannot count as filling its bounds.
    if (m_slideCount <= 0)
        flags |= kFlagPartial;
    const QRVImageLoadParams& placement = GetGraphicalProperties().m_Placement;
    // A slide covers the whole area only when it is opaque and stretched without keeping its
    // proportions.
    bool partial = placement.m_Transparency != kImageOpaque || placement.m_DrawMode != kImageStretched ||
                   placement.m_KeepAspect != 0;
    bool effects = false;
    const QRVSlideshowProperties& properties = GetKindProperties();
    // The flags hold for the whole show, so one slide of these kinds, or one named effect, is
    // enough to set them.
    for (const QRVObjectCode& slide : properties.m_Slides) {
        const int32_t kind = SlideResourceKind(slide);
        partial = partial || kind == resourcekind::kOther || kind == resourcekind::kMetafile ||
                  kind == resourcekind::kEnhancedMetafile || kind == resourcekind::kVectorDrawing;
    }
    for (const QRVFXManager::FXParams& effect : properties.m_Effects)
        effects = effects || effect.NamesEffect();
    if (partial)
        flags |= kFlagPartial | kFlagMask;
    if (effects)
        flags |= kFlagEffects;
}
