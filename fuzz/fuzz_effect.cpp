// Reads any bytes as a compiled file whose root folder holds an effect reference, makes the effect it
// names and runs it to its end both ways on a small picture, painting after every step.
#include "FuzzMemoryFile.h"
#include "fx/QRVPlayerFXManager.h"
#include "qrvfile/QRVCompiledFile.h"
#include "qrvfile/QRVFileException.h"
#include "render/QRVBitmapObjectSurface.h"
#include "render/QRVFX.h"
#include "support/headless/Harness.h"

#include <cstdint>
#include <memory>

namespace {

constexpr int32_t kMaxTicks = 20000;
const QRVRect kBounds(3, 2, 27, 18);

class Surface : public QRVBitmapObjectSurface {
public:
    Surface(const QRVRect& bounds, QRVDrawingSurface* parent)
        : QRVBitmapObjectSurface(bounds, false, true, nullptr, parent) {}
    void PaintRect(const QRVRect&) override {}
};

void RunToTheEnd(QRVPlayerFXManager& manager, const QRVFXManager::FXParams& reference, int32_t direction) {
    Surface owner(QRVRect(0, 0, 30, 20), nullptr);
    Surface target(kBounds, &owner);
    Surface under(kBounds, nullptr);
    std::unique_ptr<QRVFX> effect(manager.CreateEffect(reference, &target, &under, &owner));
    if (!effect)
        return;
    effect->CanRunModal(true);
    effect->Start(direction);
    for (int32_t tick = 0; tick < kMaxTicks && !effect->IsDone(); ++tick) {
        DWORD due = 0;
        effect->Tick(due);
        effect->Paint(kBounds, kBounds);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static KHeadlessHarness harness;
    static QRVPlayerFXManager manager;
    QRVCompiledFile file(new FuzzMemoryFile(data, size));
    if (!file.Open(false, false))
        return 0;
    QRVFXManager::FXParams reference;
    try {
        const uint8_t key[4] = {0, 0, 0, 0};
        file.OpenFolder(key, 4, false, false, true);
        reference.Read(file);
    } catch (const QRVFileException&) {
        return 0;
    }
    RunToTheEnd(manager, reference, 0);
    RunToTheEnd(manager, reference, 1);
    return 0;
}
