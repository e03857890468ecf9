#include "render/QRVClipSaver.h"

#include "render/QRVGraphicsContext.h"

QRVClipSaver::QRVClipSaver(QRVGraphicsContext& context)
    : m_Context(context), m_Origin(context.GetOrigin()), m_Clip(context.GetClipRect()) {}

QRVClipSaver::~QRVClipSaver() {
    m_Context.SetOrigin(m_Origin.x, m_Origin.y);
    m_Context.RemoveClip();
    // An unset rectangle leaves the context without a clip, as it was.
    m_Context.SetClipRect(m_Clip);
}
