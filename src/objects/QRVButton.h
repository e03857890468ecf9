// A hot spot with a visible state, up, down or over: a raised or sunken face in three colours with a
// bevel and an optional outline, and pictures for each state taken from its resource children, which can
// also decide where the button is hit.
#pragma once

#include "objects/QRVHotSpot.h"
#include "objects/QRVPlayerObject.h"

#include <cstdint>

class QRVGfxImage;

class QRVButton : public QRVHotSpot {
public:
    static constexpr int16_t kKind = 2;

    enum State : int16_t { kUp = 1, kDown = 2, kOverState = 3 };

    // Record flags.
    static constexpr uint16_t kFace = 0x1;
    static constexpr uint16_t kStatePictures = 0x2;
    static constexpr uint16_t kHitByPicture = 0x4;
    static constexpr uint16_t kShiftedPictures = 0x8;
    static constexpr uint16_t kOutline = 0x10;

    class QRVButtonProperties : public QRVHotSpot::QRVHotSpotProperties {
    public:
        QRVButtonProperties() = default;
        QRVButtonProperties(const QRVButtonProperties& other);
        QRVButtonProperties& operator=(const QRVButtonProperties&) = delete;

        // Its own sub-folder: the hot-spot record (a sub-folder of it), then the button's fields. The
        // sub-folder is closed also when a read fails.
        void Read(QRVCompiledFile& file) override;
        QRVObjectProperties* Clone() const override { return new QRVButtonProperties(*this); }
        void CopyFrom(const QRVObjectProperties& other) override;

        uint16_t m_Flags = kFace | kOutline;
        QRVObjectCode m_UpPicture{-1, -1, -1};
        QRVObjectCode m_DownPicture{-1, -1, -1};
        QRVObjectCode m_OverPicture{-1, -1, -1};
        COLORREF m_FaceColour = 0xC0C0C0;
        COLORREF m_LightColour = 0xFFFFFF;
        COLORREF m_ShadowColour = 0;
        int16_t m_Bevel = 2;

    private:
        void CopyOwnFields(const QRVButtonProperties& source);
    };

    QRVButton(uint32_t classWord, int32_t number) : QRVHotSpot(classWord, number) {}
    QRVButton(const QRVButton& other) : QRVHotSpot(other) {}
    ~QRVButton() override;

    bool HandleAction(QRVObjectAction& action, QRVActionContext& context) override;
    void EnterPageInstance(QRVPageInstance& instance, bool active) override;
    void LeavePageInstance(bool active) override;
    void Show(int32_t depth) override;
    void Hide(int32_t depth) override;
    void Paint(const QRVRect& clip, QRVGraphicsContext& context) override;
    bool CanShareSurfaceDepth(int32_t parentDepth) override;
    bool HasNoPicture(bool withChildren) override;
    void UpdateFlags() override;
    bool IsEnabled() override { return m_State >= kUp && m_State <= kOverState; }
    bool HitTest(int32_t x, int32_t y) override;
    void FireLeftDown(uint32_t bits) override;
    void FireLeftUp(uint32_t bits) override;
    void FireRightDown(uint32_t bits) override;
    void FireRightUp(uint32_t bits) override;
    void FireMouseEnter(uint32_t bits) override;
    void FireMouseLeave(uint32_t bits) override;
    void FireKeyTrigger(uint32_t keyCode) override;
    void OnKeyReleased(uint32_t keyCode) override;

    void LoadStateImages();
    void ReleaseStateImages();
    void PaintStateImage(QRVGraphicsContext& context, const QRVRect& clip);
    int16_t GetState() const { return m_State; }
    void SetState(int16_t state) { m_State = state; }
    QRVGfxImage* GetStateImage(int32_t index) const { return m_Pictures[index % 3]; }
    QRVButtonProperties& GetButtonProperties();

private:
    void SetPressed();
    void SetOver();
    void SetStateAndInvalidate(int16_t state);
    bool HasKeyboardEvent(uint32_t keyCode);
    void PaintFace(QRVGraphicsContext& context);
    void DrawImage(int32_t index, QRVGraphicsContext& context, const QRVRect& dest, const QRVRect& clip);

    QRVGfxImage* m_Pictures[3] = {};
    int16_t m_State = kUp;
};

// The stored class (1,2).
using QRVPlayerButton = QRVPlayerObject<QRVButton, QRVButton::QRVButtonProperties>;
