// A hot spot that shows a sequence of pictures one at a time, each for its own time and with its own
// transition: the new slide is painted into one of the object's two surface sets while the old one stays
// in the other, and the effect blends between them (or runs on the whole view). It plays by itself or on
// the slideshow actions, in order or shuffled, for a number of passes or without end, and tells the page
// when a play begins and ends.
#pragma once

#include "foundation/KXString.h"
#include "fx/QRVFXManager.h"
#include "model/QRVShuffledSequence.h"
#include "objects/QRVHotSpot.h"
#include "objects/QRVPlayerObject.h"
#include "render/QRVGfxImage.h"

#include <cstdint>
#include <memory>
#include <vector>

class QRVSlideshow : public QRVHotSpot {
public:
    static constexpr int16_t kKind = 8;

    // Record flags.
    static constexpr uint16_t kPlaysByItself = 0x1;
    static constexpr uint16_t kShuffled = 0x2;
    static constexpr uint16_t kFolderMode = 0x4;

    // The actions it takes.
    static constexpr uint32_t kPlay = 200;
    static constexpr uint32_t kStop = 201;
    static constexpr uint32_t kStopAdvancing = 202;
    static constexpr uint32_t kShowCurrent = 203;
    static constexpr uint32_t kShowNext = 205;
    static constexpr uint32_t kShowPrevious = 206;
    static constexpr uint32_t kShowLast = 207;
    static constexpr uint32_t kShowFirst = 208;
    static constexpr uint32_t kGoToSlide = 209;
    static constexpr uint32_t kPlayFromSlide = 210;
    static constexpr uint32_t kSlideTimer = 400;
    // The wait before a slide timer that found the transition still running looks again.
    static constexpr int32_t kEffectRetryMs = 10;

    class QRVSlideshowProperties : public QRVHotSpot::QRVHotSpotProperties {
    public:
        QRVSlideshowProperties() = default;
        QRVSlideshowProperties(const QRVSlideshowProperties& other);
        QRVSlideshowProperties& operator=(const QRVSlideshowProperties&) = delete;

        // The hot-spot record, then flags, repeat, count, the delays, the slide codes and one effect
        // reference per slide; none of them is optional.
        void Read(QRVCompiledFile& file) override;
        QRVObjectProperties* Clone() const override { return new QRVSlideshowProperties(*this); }
        void CopyFrom(const QRVObjectProperties& other) override;

        uint16_t m_Flags = kPlaysByItself;
        // Extra passes: 0 plays the slides once, -1 without end.
        int16_t m_Repeat = 0;
        std::vector<uint32_t> m_Delays;
        std::vector<QRVObjectCode> m_Slides;
        std::vector<QRVFXManager::FXParams> m_Effects;

    private:
        void CopyOwnFields(const QRVSlideshowProperties& source);
    };

    QRVSlideshow(uint32_t classWord, int32_t number) : QRVHotSpot(classWord, number) {}
    // A copy starts as a freshly read one.
    QRVSlideshow(const QRVSlideshow& other) : QRVHotSpot(other) {}

    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override;
    void EnterPageInstance(QRVPageInstance& instance, bool active) override;
    void LeavePageInstance(bool active) override;
    void Start() override;
    void Hide(int32_t depth) override;
    bool IsHorizontallyStretched() override;
    bool IsVerticallyStretched() override;
    bool CanShareSurfaceDepth(int32_t parentDepth) override;
    void ShowFinished() override;
    bool HasNoPicture(bool withChildren) override;
    void UpdateFlags() override;
    void PaintPicture(const QRVRect& clip, QRVGraphicsContext& context) override;
    // Both surface sets; the second stays current.
    void CreateSurfaces(QRVRunView* view) override;

    virtual QRVSlideshowProperties& GetKindProperties() = 0;
    virtual const QRVSlideshowProperties& GetKindProperties() const = 0;

    void Play();
    void Stop();
    void StopAdvancing();
    void ShowCurrentSlide();
    void ShowNextSlide();
    void ShowPreviousSlide();
    void ShowFirstSlide();
    void ShowLastSlide();
    void GoToSlide(int32_t n);
    void PlayFromSlide(int32_t n);
    void OnSlideTimer();
    void ShowSlide();
    // Moves the current slide one step; false when the passes are used up (the slide stays).
    bool StepSlide(bool backward);
    void LoadFolderSlides();
    void LoadSlidePicture();
    void ReleaseSlidePicture();

    int32_t GetCurrentSlide() const { return m_currentSlide; }
    int32_t GetShownSlide() const { return m_shownSlide; }
    int32_t GetSlideCount() const { return m_slideCount; }
    bool IsPlaying() const { return m_isPlaying; }
    const std::vector<KXString>& GetFolderSlides() const { return m_folderSlides; }

private:
    bool IsFolderMode() const { return (GetKindProperties().m_Flags & kFolderMode) != 0; }
    // The current slide's display time and effect: entry 0's for every slide in folder mode.
    uint32_t CurrentDelay() const;
    const QRVFXManager::FXParams* CurrentEffect() const;
    int32_t SlideResourceKind(const QRVObjectCode& code);
    void AutoPlay();
    void PostSlideTimer(int32_t delayMs);
    // Takes back the slide timers still queued, retries included.
    void CancelSlideTimers();
    bool RunEffectOnView(const QRVFXManager::FXParams& effect);
    void RunEffectBetweenSets(const QRVFXManager::FXParams* effect);

    int32_t m_currentSlide = 0;
    int32_t m_passCount = 0;
    bool m_isPlaying = false;
    bool m_firstShow = true;
    int32_t m_shownSlide = -1;
    QRVShuffledSequence m_sequence;
    std::vector<KXString> m_folderSlides;
    int32_t m_slideCount = 0;
    // Kept from the first paint of a slide until the slide changes, the object hides or leaves its page.
    std::unique_ptr<QRVGfxImage> m_slidePicture;
    int32_t m_pictureSlide = -1;
};

// The stored class (1,8).
using QRVPlayerSlideshow = QRVPlayerObject<QRVSlideshow, QRVSlideshow::QRVSlideshowProperties>;
