// What a graphical object needs of the resource child that names its key image.
#pragma once

#include "qrvfile/QRVObjectCode.h"

#include <cstdint>

class QRVObject;

class QRVKeyImage {
public:
    // Resource kinds that are drawn as metafiles.
    static constexpr int32_t kWindowsMetafile = 3;
    static constexpr int32_t kEnhancedMetafile = 4;
    static constexpr int32_t kVectorDrawing = 14;

    // The resource kind of the owner's direct resource child with the code; 0 without one.
    static int32_t ResourceKind(QRVObject& owner, const QRVObjectCode& code);
    // An internal resource child always counts as a picture, an external one when its file resolves to a
    // path.
    static bool ShowsPicture(QRVObject& owner, const QRVObjectCode& code);
    // Opens the child's resource; answers the resource manager's number of it.
    static bool Open(QRVObject& owner, const QRVObjectCode& code, uint32_t& resource);
};
