// A container library for the tests: it notes its registrations, and its unloading, in a file named by the
// environment.
#include <cstdio>
#include <cstdlib>

namespace {

void Note(const char* line) {
    if (const char* path = std::getenv("QRV_TEST_CONTAINER_LOG"))
        if (FILE* out = std::fopen(path, "a")) {
            std::fputs(line, out);
            std::fclose(out);
        }
}

__attribute__((destructor)) void NoteUnloading() {
    Note("unloaded\n");
}

} // namespace

extern "C" int DllRegisterServer() {
    Note("registered\n");
    return 0;
}
