// A library with one export, for the tests of loading libraries by name.
extern "C" int shellTestAnswer() {
    return 42;
}
