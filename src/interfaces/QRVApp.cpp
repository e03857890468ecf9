/*
 * Defines the program's global application pointer, which starts out null.
 */
#include "interfaces/QRVApp.h"

QRVApp* g_pQRVApp = nullptr;
