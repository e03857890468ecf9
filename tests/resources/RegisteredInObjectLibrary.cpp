/*
 * A static object registers the class while the program starts, before main.
 */
#include "resources/RegisteredInObjectLibrary.h"

#include "resources/QRVClassRegistry.h"

namespace {

const QRVClassRegistration registration(kObjectLibraryCategory, kObjectLibraryKind,
                                        QRVCreateObject<RegisteredInObjectLibrary>);

} // namespace
