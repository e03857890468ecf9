/*
 * Runs an effect by mapping elapsed time to steps and handing these to the DrawStep of the derived
 * class. Start resets the counters and calls Prepare, then Tick either follows the clock in a
 * modal loop or plans each step for the update controller, and Finish ends the run. The effect's
 * Paint draws through the helpers at the end, which clip equal-size copies and skip absent
 * surfaces.
 */
#include "fx/QRVTimedFX.h"

#include "fx/QRVMaskBitmap.h"
#include "interfaces/QRVApp.h"
#include "model/QRVPlayerPublication.h"
#include "platform/WinTime.h"
#include "platform/WinUser.h"
#include "player/QRVUpdateController.h"
#include "render/QRVBitmapObjectSurface.h"
#include "render/QRVGraphicsContext.h"

#include <algorithm>

namespace {

constexpr UINT kWaveDone = 0x3BD;
// Windows uses the low four bits of a system command itself, so they are masked off before
// comparing with SC_CLOSE.
constexpr WPARAM kSysCommandMask = 0xFFF0;

const QRVPublication* ShownPublication() {
    return g_pQRVApp ? g_pQRVApp->GetPublication() : nullptr;
}

// The message is only looked at and stays queued. The null window handle covers all windows of the
// calling thread.
bool IsWaiting(UINT message, MSG& msg) {
    return PeekMessageA(&msg, HWND(), message, message, PM_NOREMOVE) != FALSE;
}

// Escape or the close box ends the transition only where the publication lets it end the run.
bool EndsTheRun(const QRVPublication* publication) {
    if (!publication)
        return false;
    MSG msg;
    if (publication->EscapeExits() && IsWaiting(WM_KEYDOWN, msg) && msg.wParam == VK_ESCAPE)
        return true;
    return publication->CloseBoxExits() && IsWaiting(WM_SYSCOMMAND, msg) &&
           (msg.wParam & kSysCommandMask) == SC_CLOSE;
}

// Takes at most one notice from the queue per call; RunModal calls it on each pass because its
// loop handles no other messages.
void DispatchWaveNotices() {
    MSG msg;
    if (PeekMessageA(&msg, HWND(), kWaveDone, kWaveDone, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

} // namespace

// The three surfaces are held as plain pointers and not owned, so they must outlive their use
// here.
QRVTimedFX::QRVTimedFX(QRVBitmapObjectSurface* target, QRVObjectSurface* under, QRVDrawingSurface* owner)
    : m_Target(target), m_Under(under), m_Owner(owner) {}

QRVTimedFX::~QRVTimedFX() = default;

QRVRect QRVTimedFX::GetRect() const {
    if (m_Modal)
        return m_ModalRect;
    return m_Target ? m_Target->GetBounds() : QRVRect();
}

// The order matters: Prepare reads the direction, GetTotalSteps may return what Prepare computed,
// and the default GetStepIncrement depends on m_TotalSteps. An empty rect skips Prepare and keeps
// a total of 0.
void QRVTimedFX::Start(int32_t direction) {
    const QRVRect rect = GetRect();
    InvalidateOnParent(rect);
    m_Direction = direction;
    m_Empty = rect.GetWidth() <= 0 || rect.GetHeight() <= 0;
    m_TotalSteps = 0;
    if (!m_Empty) {
        Prepare();
        m_TotalSteps = std::max(0, GetTotalSteps());
    }
    m_StepIncrement = std::max(1, GetStepIncrement());
    // Starting at -1 makes the modal path draw step 0 too, as it draws only when the step changes.
    m_CurrentStep = -1;
    m_StartTime = kUnsetTime;
    QRVFX::Start(direction);
}

void QRVTimedFX::Tick(DWORD& nextDue) {
    if (m_State != kRunning)
        return;
    const DWORD now = timeGetTime();
    // The clock starts with the first tick, so a delay after Start does not eat into the duration.
    if (m_StartTime == kUnsetTime)
        m_StartTime = now;
    if (m_Modal)
        TickModal(now, nextDue);
    else
        TickScheduled(now, nextDue);
}

void QRVTimedFX::TickModal(DWORD now, DWORD& nextDue) {
    // In 64 bits: a long effect's product would wrap and the end never come.
    const uint64_t elapsed = now - m_StartTime;
    // After 125 ms of 500, a total of 200 gives step 50. A zero duration goes straight to the end.
    const uint64_t step = m_Duration != 0 ? elapsed * uint64_t(m_TotalSteps) / m_Duration : m_TotalSteps;
    if (step >= uint64_t(m_TotalSteps)) {
        // The last step is drawn exactly, however late the tick comes; with a total of 0 there is
        // nothing to draw.
        if (m_TotalSteps > 0)
            DrawStep(m_TotalSteps);
        m_CurrentStep = m_TotalSteps;
        Finish();
        nextDue = QRVUpdateController::kNeverDue;
        InvalidateOnParent(GetRect());
        return;
    }
    if (int32_t(step) != m_CurrentStep) {
        DrawStep(int32_t(step));
        m_CurrentStep = int32_t(step);
    }
    nextDue = 0;
}

void QRVTimedFX::TickScheduled(DWORD now, DWORD& nextDue) {
    // With a total of 200 and an increment of 7 the first tick reaches step 6, planned at 15 ms of
    // 500. The cap makes the last step land on the total.
    m_CurrentStep = std::min(m_TotalSteps, m_CurrentStep + m_StepIncrement);
    if (m_TotalSteps > 0)
        DrawStep(m_CurrentStep);
    // A total of 0 always ends here, before the division by it below.
    if (m_CurrentStep >= m_TotalSteps) {
        Finish();
        nextDue = QRVUpdateController::kNeverDue;
        if (m_Owner && m_Target)
            m_Owner->AddDirtyRect(m_Target->GetBounds());
        return;
    }
    // The planned time of this step, rounded to the nearest millisecond.
    const uint64_t planned = (uint64_t(m_Duration) * uint64_t(m_CurrentStep) + uint64_t(m_TotalSteps) / 2) /
                             uint64_t(m_TotalSteps);
    if (uint64_t(now - m_StartTime) < planned) {
        nextDue = m_StartTime + DWORD(planned);
    } else {
        // Late: come back soon and skip more steps each time, so a slow machine keeps to the duration.
        nextDue = now + kLateRetryMs;
        // Grows by a tenth plus one, so 7 becomes 8 and even an increment of 1 grows; it stops at
        // the total.
        m_StepIncrement = int32_t(std::min<int64_t>(m_TotalSteps, int64_t(m_StepIncrement) * 11 / 10 + 1));
    }
    // A computed time can happen to equal the never-due marker, which would leave a running effect
    // without another tick.
    if (nextDue == QRVUpdateController::kNeverDue)
        nextDue = 0;
}

void QRVTimedFX::Finish() {
    // Cleanup pairs with Prepare, which an empty effect never ran.
    if (!m_Empty)
        Cleanup();
    m_State = kDone;
}

void QRVTimedFX::RunModal(const QRVRect& rect, int32_t, int32_t direction) {
    // Both are set before Start, because GetRect answers with the modal rect only then.
    m_Modal = true;
    m_ModalRect = rect;
    Start(direction);
    const QRVPublication* publication = ShownPublication();
    while (m_State == kRunning) {
        DWORD due = QRVUpdateController::kNeverDue;
        Tick(due);
        if (m_State != kRunning)
            break;
        if (EndsTheRun(publication))
            break;
        DispatchWaveNotices();
    }
}

void QRVTimedFX::ShowRect(const QRVRect& rect) {
    if (m_Modal)
        PaintDirectly(rect);
    else
        InvalidateOnParent(rect);
}

void QRVTimedFX::PaintDirectly(const QRVRect& rect) {
    QRVRect inside;
    // Source and destination are the same rect here: a direct paint works in the effect's own
    // coordinates.
    if (inside.SetIntersection(rect, GetRect()))
        Paint(inside, inside);
}

void QRVTimedFX::InvalidateOnParent(const QRVRect& rect) {
    if (m_Target)
        m_Target->ForwardUpdate(rect);
}

QRVGraphicsContext* QRVTimedFX::GetOwnerContext() const {
    return m_Owner ? m_Owner->GetContext() : nullptr;
}

// A copy of equal size keeps to the pixels the surface has: beyond them there is nothing to show.
bool QRVTimedFX::ClipToSurface(QRVRect& source, QRVRect& dest, const QRVRect& bounds) {
    // Unequal sizes mean a scaled copy, which passes unclipped, since trimming one side alone
    // would change the scale.
    if (source.GetWidth() != dest.GetWidth() || source.GetHeight() != dest.GetHeight())
        return true;
    QRVRect inside;
    if (!inside.SetIntersection(source, bounds))
        return false;
    // The destination is moved first, while source still has its old corner: 0 to 50 going to 100,
    // with pixels only from 10 on, becomes 10 to 50 going to 110.
    dest = inside.GetTranslated(dest.left - source.left, dest.top - source.top);
    source = inside;
    return true;
}

void QRVTimedFX::DrawPicture(const QRVRect& source, const QRVRect& dest, QRVGraphicsContext* mask,
                             int32_t level) {
    // Copies are passed because ClipToSurface changes both rects in place.
    QRVRect s = source, d = dest;
    if (m_Target && ClipToSurface(s, d, m_Target->GetBounds()))
        m_Target->DrawTo(s, d, mask, GetOwnerContext(), level);
}

void QRVTimedFX::DrawUnder(const QRVRect& source, const QRVRect& dest) {
    QRVRect s = source, d = dest;
    if (m_Under && ClipToSurface(s, d, m_Under->GetSurfaceBounds()))
        m_Under->DrawTo(s, d, nullptr, GetOwnerContext(), 0);
}

std::unique_ptr<QRVMaskBitmap> QRVTimedFX::MakeMask() {
    const QRVRect rect = GetRect();
    auto mask = std::make_unique<QRVMaskBitmap>(rect.GetWidth(), rect.GetHeight());
    QRVGraphicsContext* context = mask->GetContext();
    // Set before the fill, so that rects in effect coordinates land on the mask's own pixels,
    // which start at zero.
    context->SetOrigin(rect.left, rect.top);
    if (m_Direction == 0)
        context->ClearMaskRect(rect);
    else
        context->MarkMaskRect(rect);
    return mask;
}
