// A picture that a page object shows, made with its placement: locked while shown, drawn through a
// graphics context, hit-tested against its transparency.
#pragma once

#include "foundation/QRVRect.h"
#include "platform/WinTypes.h"
#include "render/QRVImageLoadParams.h"

#include <cstdint>

class QRVGraphicsContext;

class QRVGfxImage {
public:
    static constexpr COLORREF kNoKeyColour = 0xFFFFFFFFu;

    explicit QRVGfxImage(const QRVImageLoadParams& params) : m_Params(params) {}
    virtual ~QRVGfxImage() = default;
    QRVGfxImage(const QRVGfxImage&) = delete;
    QRVGfxImage& operator=(const QRVGfxImage&) = delete;

    // Into the destination rectangle, inside the clip; answers success.
    virtual bool Draw(QRVGraphicsContext& context, const QRVRect& dest, const QRVRect& clip) = 0;
    // A bit count of -1 for pictures without pixels of their own.
    virtual void GetSize(int32_t& width, int32_t& height, int32_t& bitCount) = 0;
    // The first lock loads, the last unlock frees.
    virtual bool Lock() {
        ++m_LockCount;
        return true;
    }
    virtual void Unlock() {
        if (m_LockCount > 0)
            --m_LockCount;
    }
    virtual bool HitTest(int32_t, int32_t, const QRVRect&) { return true; }
    virtual COLORREF GetKeyColour() { return kNoKeyColour; }
    // Whether the picture's colours are the application palette's.
    virtual bool MatchesPalette() = 0;

    int32_t GetLockCount() const { return m_LockCount; }
    const QRVImageLoadParams& GetParams() const { return m_Params; }

protected:
    int32_t m_LockCount = 0;
    QRVImageLoadParams m_Params;
};
