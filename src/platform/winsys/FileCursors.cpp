// Cursor handles for cursors loaded from files, and the animation of an .ani cursor while it is shown.
#include "platform/winsys/FileCursors.h"

#include "platform/WinBase.h"
#include "platform/WinUser.h"
#include "platform/winsys/CursorFiles.h"
#include "platform/winsys/EventLog.h"
#include "platform/winsys/WinSysState.h"
#include "platform/winsys/WindowSystem.h"

#include <map>
#include <memory>

// File cursors by handle; their handles follow the system cursors' identifiers and are never reused.
struct KFileCursors {
    std::map<uint32_t, std::shared_ptr<const KCursorFile>> loaded;
    uint32_t nextId = 0x00200001u;
    // What is on screen: kept even when its handle is destroyed, until another cursor is set.
    std::shared_ptr<const KCursorFile> shown;
    uint32_t shownId = 0;
    size_t step = 0;
    uint64_t animation = 0;
};

namespace {

KFileCursors& Cursors() {
    auto& cursors = WinSys().fileCursors;
    if (!cursors) {
        cursors = std::make_shared<KFileCursors>();
    }
    return *cursors;
}

// Reads the whole file through the platform's paths; a file past the cursor size limit is refused.
bool ReadWholeFile(LPCSTR fileName, std::vector<uint8_t>& bytes) {
    HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, HANDLE());
    if (file == INVALID_HANDLE_VALUE || !file) {
        return false;
    }
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    bool ok = high == 0 && size != 0xFFFFFFFFu && size <= kMaxCursorFileBytes;
    if (ok) {
        bytes.resize(size);
        DWORD got = 0;
        ok = size == 0 || (ReadFile(file, bytes.data(), size, &got, nullptr) && got == size);
    }
    CloseHandle(file);
    return ok;
}

void StopAnimation(KFileCursors& cursors) {
    if (cursors.animation) {
        CancelClockEvent(cursors.animation);
        cursors.animation = 0;
    }
}

void ShowFrame(KFileCursors& cursors, bool visible) {
    const KCursorFile& file = *cursors.shown;
    const size_t frame = file.steps.empty() ? 0 : file.steps[cursors.step].frame;
    const KCursorImage& image = file.frames[frame];
    WinSys().backend->CursorImageChanged(image, visible);
    LogEvent(KLogRecord("cursor")
                 .Int("id", cursors.shownId)
                 .Int("frame", static_cast<int64_t>(frame))
                 .Int("width", image.width)
                 .Int("height", image.height)
                 .Bool("visible", visible));
}

// The next step after its rate; a rate of 0 jiffies still waits a millisecond, so it cannot spin.
void ScheduleNextStep(KFileCursors& cursors) {
    const KCursorFile& file = *cursors.shown;
    if (file.steps.size() < 2) {
        return;
    }
    const DWORD ms =
        std::max<DWORD>(1, static_cast<DWORD>(uint64_t(file.steps[cursors.step].jiffies) * 1000 / 60));
    cursors.animation = ScheduleClockEvent(WinSys().backend->Now() + ms, [] {
        KFileCursors& current = Cursors();
        current.animation = 0;
        if (!current.shown) {
            return;
        }
        current.step = (current.step + 1) % current.shown->steps.size();
        ShowFrame(current, true);
        ScheduleNextStep(current);
    });
}

} // namespace

bool ShowFileCursor(HCURSOR cursor, bool visible) {
    KFileCursors& cursors = Cursors();
    StopAnimation(cursors);
    auto it = cursors.loaded.find(cursor.id);
    const bool stillShown = cursors.shown && cursors.shownId == cursor.id;
    if (it == cursors.loaded.end() && !stillShown) {
        cursors.shown.reset();
        cursors.shownId = 0;
        return false;
    }
    if (!stillShown) {
        cursors.shown = it->second;
        cursors.shownId = cursor.id;
        cursors.step = 0;
    }
    ShowFrame(cursors, visible);
    if (visible) {
        ScheduleNextStep(cursors);
    }
    return true;
}

HCURSOR LoadCursorFromFileA(LPCSTR fileName) {
    std::vector<uint8_t> bytes;
    auto file = std::make_shared<KCursorFile>();
    if (!fileName || !ReadWholeFile(fileName, bytes) || !ReadCursorFile(bytes.data(), bytes.size(), *file)) {
        return HCURSOR();
    }
    KFileCursors& cursors = Cursors();
    const uint32_t id = cursors.nextId++;
    cursors.loaded[id] = std::move(file);
    return HCURSOR(id);
}

HANDLE LoadImageA(HINSTANCE, LPCSTR name, UINT type, int, int, UINT flags) {
    if (type != IMAGE_CURSOR || !(flags & LR_LOADFROMFILE) || !name || IS_INTRESOURCE(name)) {
        return HANDLE();
    }
    return HANDLE(LoadCursorFromFileA(name).id);
}

BOOL DestroyCursor(HCURSOR cursor) {
    return Cursors().loaded.erase(cursor.id) ? TRUE : FALSE;
}
