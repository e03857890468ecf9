/*
 * Registers ProbeObject's class during static initialization, so that loaded publications can
 * create probe objects.
 */
#include "PageTestSupport.h"

#include "resources/QRVClassRegistry.h"

namespace {

const QRVClassRegistration probeRegistration(pagetest::ProbeObject::kCategory, pagetest::ProbeObject::kKind,
                                             QRVCreateObject<pagetest::ProbeObject>);

} // namespace
