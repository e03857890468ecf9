// Plays any bytes as a publication on the headless backend with a fixed screen: the start-up, the first
// page in its window (placement, window style and size, layout, scroll bars, surfaces, paint), a few
// clicks, keys, wheel turns and resizes, then the normal shutdown.
#include "foundation/QRVException.h"
#include "player/QRVPlayerApp.h"
#include "qrvfile/QRVFileException.h"
#include "support/headless/Harness.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kScript = "20 click 100 100\n"
                                "40 key RIGHT\n"
                                "60 key RETURN\n"
                                "80 rclick 300 200\n"
                                "100 size 0 320 240\n"
                                "120 wheel 100 100 -120\n"
                                "140 down 10 10\n"
                                "160 move 630 470\n"
                                "180 up 630 470\n"
                                "200 size 0 65535 65535\n"
                                "220 key ESCAPE\n"
                                "300 end\n";

class FuzzApp : public QRVPlayerApp {
public:
    FuzzApp() : QRVPlayerApp(HINSTANCE()) {}
    // As the program's run, with the handlers of the fuzzing engine left in place.
    void Play(const char* path) {
        try {
            StartUpAndRunMainLoop(path);
        } catch (QRVNewFailException&) {
        } catch (QRVUserExitException&) {
        } catch (const QRVFileException&) {
            // A damaged record that no reader takes a default for ends the run, as the program's handler
            // ends it.
        } catch (QRVException* failure) {
            delete failure;
        }
        Shutdown();
    }
};

const std::string& InputPath() {
    static const std::string path = [] {
        const char* directory = std::getenv("TMPDIR");
        return std::string(directory && *directory ? directory : "/tmp") + "/qrv_fuzz_view_" +
               std::to_string(getpid()) + ".qrv";
    }();
    return path;
}

bool WriteInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!WriteInput(data, size))
        return 0;
    KHarnessOptions options;
    options.screen = KScreenInfo{640, 480, 24};
    options.script = kScript;
    KHeadlessHarness harness(options);
    {
        FuzzApp app;
        app.Play(InputPath().c_str());
    }
    std::remove(InputPath().c_str());
    return 0;
}
