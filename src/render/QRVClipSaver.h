// Keeps a graphics context's origin and clip for a scope and puts them back at its end.
#pragma once

#include "foundation/QRVRect.h"
#include "platform/WinTypes.h"

class QRVGraphicsContext;

class QRVClipSaver {
public:
    explicit QRVClipSaver(QRVGraphicsContext& context);
    ~QRVClipSaver();
    QRVClipSaver(const QRVClipSaver&) = delete;
    QRVClipSaver& operator=(const QRVClipSaver&) = delete;

private:
    QRVGraphicsContext& m_Context;
    POINT m_Origin;
    QRVRect m_Clip;
};
