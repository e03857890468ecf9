#include "objects/QRVKeyImage.h"

// The resource objects that name media come with the resource manager; until then no object has a key
// image child, so every key image counts as no picture.

int32_t QRVKeyImage::ResourceKind(QRVObject&, const QRVObjectCode&) {
    return 0;
}

bool QRVKeyImage::ShowsPicture(QRVObject&, const QRVObjectCode&) {
    return false;
}

bool QRVKeyImage::Open(QRVObject&, const QRVObjectCode&, uint32_t& resource) {
    resource = 0;
    return false;
}
