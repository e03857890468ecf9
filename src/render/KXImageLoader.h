// Converts a picture file into a locked packed DIB, choosing the importer by the file's extension.
#pragma once

#include "foundation/KXString.h"
#include "platform/WinGdi.h"

#include <cstdint>

class KXImageLoader {
public:
    KXImageLoader() = default;
    ~KXImageLoader();
    KXImageLoader(const KXImageLoader&) = delete;
    KXImageLoader& operator=(const KXImageLoader&) = delete;

    // 1 with the picture loaded, 0 with the status saying why not; a failure is logged with the path.
    int LoadFile(const KXString& path);
    void Free();

    // The packed DIB, locked while it is held; null without one.
    const BITMAPINFOHEADER* GetPicture() const { return m_Header; }
    uint16_t GetStatus() const { return m_Status; }

    // The extension after the path's last dot, when that dot follows the last separator and does not
    // start the name; empty otherwise.
    static KXString ExtensionOf(const KXString& path);

private:
    HGLOBAL m_Picture{};
    const BITMAPINFOHEADER* m_Header = nullptr;
    uint16_t m_Status = 0;
};
