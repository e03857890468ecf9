/*
 * Registers, during static initialisation, the creator of QRVPlayerSimpleHotSpot for stored kind
 * 7.
 */
#include "objects/QRVSimpleHotSpot.h"

#include "resources/QRVClassRegistry.h"

namespace {

const QRVClassRegistration registration(QRVGraphicalObject::kCategory, QRVSimpleHotSpot::kKind,
                                        QRVCreateObject<QRVPlayerSimpleHotSpot>);

} // namespace
