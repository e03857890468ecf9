// The application's services, reached by every part of the program through one global pointer.
#pragma once

#include "platform/WinTypes.h"

class QRVCompiledFileOpener;
class QRVPlayerPublication;

class QRVApp {
public:
    virtual ~QRVApp() = default;

    virtual QRVCompiledFileOpener* GetCompiledFileOpener() = 0;
    virtual HINSTANCE GetInstanceHandle() = 0;
    // Multimedia time of the last tick delivered after a message.
    virtual DWORD GetLastTickTime() = 0;
    // Null before the publication is loaded.
    virtual QRVPlayerPublication* GetPublication() = 0;
};

// Set while the application object exists.
extern QRVApp* g_pQRVApp;
