#include "model/QRVPage.h"

#include "resources/QRVClassRegistry.h"

namespace {

const QRVClassRegistration registration(QRVPage::kCategory, QRVPage::kKind, QRVCreateObject<QRVPage>);

} // namespace
