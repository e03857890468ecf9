// A container library for the tests: it counts its registrations in a file named by the environment.
#include <cstdio>
#include <cstdlib>

extern "C" int DllRegisterServer() {
    if (const char* path = std::getenv("QRV_TEST_CONTAINER_LOG"))
        if (FILE* out = std::fopen(path, "a")) {
            std::fputs("registered\n", out);
            std::fclose(out);
        }
    return 0;
}
