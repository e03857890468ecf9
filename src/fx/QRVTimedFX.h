// The base of the nine effects: steps from 0 to a total, planned over a duration, ticked by the update
// controller or run modally on a view, drawn through the effect's own paint.
#pragma once

#include "foundation/QRVRect.h"
#include "fx/QRVFXManager.h"
#include "render/QRVFX.h"

#include <cstdint>
#include <memory>

class QRVBitmapObjectSurface;
class QRVDrawingSurface;
class QRVGraphicsContext;
class QRVMaskBitmap;
class QRVObjectSurface;

class QRVTimedFX : public QRVFX {
public:
    static constexpr DWORD kUnsetTime = 0xFFFFFFFFu;
    static constexpr DWORD kLateRetryMs = 5;

    // The target holds the new picture; the under surface (or null) the one beneath; the owner shows them.
    QRVTimedFX(QRVBitmapObjectSurface* target, QRVObjectSurface* under, QRVDrawingSurface* owner);
    ~QRVTimedFX() override;

    void Tick(DWORD& nextDue) override;
    void Start(int32_t direction) override;
    bool CanRunModal(bool) override { return true; }
    // Runs to the end in a loop of its own; Escape and the close box, when the publication lets them end
    // the run, leave it early and stay queued.
    void RunModal(const QRVRect& rect, int32_t unused, int32_t direction) override;

    virtual void Prepare() = 0;
    virtual int32_t GetTotalSteps() = 0;
    virtual int32_t GetStepIncrement() { return m_TotalSteps / 100 + 1; }
    virtual void DrawStep(int32_t step) = 0;
    virtual void Cleanup() {}

    // The modal rect while running modally, else the target's bounds.
    QRVRect GetRect() const;
    int32_t GetDirection() const { return m_Direction; }
    bool IsModal() const { return m_Modal; }
    DWORD GetDuration() const { return m_Duration; }
    int32_t GetTotal() const { return m_TotalSteps; }
    int32_t GetCurrentStep() const { return m_CurrentStep; }
    int32_t GetIncrement() const { return m_StepIncrement; }

protected:
    void TickModal(DWORD now, DWORD& nextDue);
    void TickScheduled(DWORD now, DWORD& nextDue);
    void Finish();
    // Modal: painted at once; else the target's parent learns of it.
    void ShowRect(const QRVRect& rect);
    // The part inside the effect rect, painted at once.
    void PaintDirectly(const QRVRect& rect);
    void InvalidateOnParent(const QRVRect& rect);
    QRVGraphicsContext* GetOwnerContext() const;
    // The target's picture into the owner, through the mask context when given; level 0 is a plain copy.
    void DrawPicture(const QRVRect& source, const QRVRect& dest, QRVGraphicsContext* mask, int32_t level = 0);
    // The picture beneath, when there is one.
    void DrawUnder(const QRVRect& source, const QRVRect& dest);
    // A mask over the effect rect, addressed in its coordinates: all black to show, all white to hide.
    std::unique_ptr<QRVMaskBitmap> MakeMask();
    bool IsEmpty() const { return m_Empty; }
    static bool ClipToSurface(QRVRect& source, QRVRect& dest, const QRVRect& bounds);

    QRVBitmapObjectSurface* m_Target;
    QRVObjectSurface* m_Under;
    QRVDrawingSurface* m_Owner;
    int32_t m_Direction = 0;
    bool m_Modal = false;
    QRVRect m_ModalRect;
    DWORD m_Duration = 500;
    int32_t m_TotalSteps = 0;
    int32_t m_CurrentStep = -1;
    int32_t m_StepIncrement = 1;
    DWORD m_StartTime = kUnsetTime;

private:
    // An empty effect rect: nothing to prepare or draw, the first tick ends the effect.
    bool m_Empty = false;
};

// The reference's record when it is of the effect's own kind, else a record of that kind with defaults.
template <class Properties> Properties PropertiesOf(const QRVFXManager::FXParams& reference) {
    if (const auto* own = dynamic_cast<const Properties*>(reference.GetProperties()))
        return *own;
    return Properties();
}
