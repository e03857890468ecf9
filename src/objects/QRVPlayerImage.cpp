/*
 * Registers one creator under two stored kinds, kKind and kOtherKind, so that both make a
 * QRVPlayerImage when a page is read.
 */
#include "objects/QRVImage.h"

#include "resources/QRVClassRegistry.h"

namespace {

const QRVClassRegistration registration(QRVGraphicalObject::kCategory, QRVImage::kKind,
                                        QRVCreateObject<QRVPlayerImage>);
const QRVClassRegistration otherRegistration(QRVGraphicalObject::kCategory, QRVImage::kOtherKind,
                                             QRVCreateObject<QRVPlayerImage>);

} // namespace
