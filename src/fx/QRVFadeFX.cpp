/*
 * Paints one frame of a change from the old picture to the new one. The constructor takes
 * duration, steps and colour from the reference's properties. DrawStep only stores the step and
 * invalidates the area; Paint then works the whole frame out afresh from m_Step, as a cross-fade
 * or through a colour.
 */
#include "fx/QRVFadeFX.h"

#include "render/QRVGraphicsContext.h"

#include <algorithm>

QRV_REGISTER_FX_PROPERTIES(QRVFadeFX::FadeFXProperties)

void QRVFadeFX::FadeFXProperties::ReadFields(QRVCompiledFile& file) {
    m_Duration = int16_t(ReadUInt16(file));
    m_Steps = int16_t(ReadUInt16(file));
    ReadOptional(m_Colour, kCrossFade, [&] { return ReadUInt32(file); });
}

QRVFadeFX::QRVFadeFX(const QRVFXManager::FXParams& reference, QRVBitmapObjectSurface* target,
                     QRVObjectSurface* under, QRVDrawingSurface* owner)
    : QRVTimedFX(target, under, owner) {
    const FadeFXProperties properties = PropertiesOf<FadeFXProperties>(reference);
    // A negative duration or count of steps counts as none.
    m_Duration = DWORD(std::max<int16_t>(properties.m_Duration, 0));
    m_Steps = std::max<int32_t>(properties.m_Steps, 0);
    m_Colour = properties.m_Colour;
}

void QRVFadeFX::DrawStep(int32_t step) {
    m_Step = step;
    InvalidateOnParent(GetRect());
}

void QRVFadeFX::Paint(const QRVRect& source, const QRVRect& dest) {
    // With a direction of 1 the count runs backwards, from the new picture to the old one.
    const int32_t b = m_Direction == 1 ? m_Steps - m_Step : m_Step;
    if (m_Colour == kCrossFade)
        PaintCrossFade(source, dest, b);
    else
        PaintThroughColour(source, dest, b);
}

void QRVFadeFX::PaintCrossFade(const QRVRect& source, const QRVRect& dest, int32_t b) {
    DrawUnder(source, dest);
    // With 8 steps, b = 0 gives 255 and leaves the old picture alone, b = 4 gives 127, and b = 8
    // gives -1, raised to 0 below.
    const int32_t level = m_Steps == 0 ? 0 : 255 - (b * 256) / m_Steps;
    if (level == 255)
        return;
    DrawPicture(source, dest, nullptr, std::max(level, 0));
}

void QRVFadeFX::PaintThroughColour(const QRVRect& source, const QRVRect& dest, int32_t b) {
    // With 8 steps the tint rises to 256 at b = 4, drops to 191 at b = 5 and ends at -1, untinted,
    // at b = 8.
    const int32_t half = m_Steps / 2;
    int32_t level;
    if (b <= half) {
        DrawUnder(source, dest);
        level = half == 0 ? 0 : (b * 256) / half;
    } else {
        DrawPicture(source, dest, nullptr);
        level = m_Steps - half == 0 ? 0 : ((half - b) * 256) / (m_Steps - half) + 255;
    }
    QRVGraphicsContext* context = GetOwnerContext();
    if (level <= 0 || !context)
        return;
    if (level <= 255) {
        context->TintRect(dest, m_Colour, level);
        return;
    }
    // The middle step: the colour alone, without a frame of another pen.
    context->SetSolidBrush(m_Colour);
    context->SetSolidPen(m_Colour);
    context->DrawRectangle(dest);
}
