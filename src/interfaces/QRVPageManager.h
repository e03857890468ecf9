// What pages ask of the keeper of their loaded objects: loading on first use and the end of their users.
#pragma once

class QRVPage;

class QRVPageManager {
public:
    virtual ~QRVPageManager() = default;

    // Reads the page's objects unless they are loaded already; answers whether they are.
    virtual bool LoadPage(QRVPage& page) = 0;
    // The page's last user let go of it.
    virtual void OnNoUsers(QRVPage& page) = 0;
    // The page is going away: forget it without touching its objects.
    virtual void UnloadPage(QRVPage& page) = 0;
};
