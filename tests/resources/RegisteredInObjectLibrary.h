// A class registered only by a static object in an object library that no test code refers to.
#pragma once

#include "qrvfile/QRVFileDataObject.h"

#include <cstdint>

constexpr int16_t kObjectLibraryCategory = 9;
constexpr int16_t kObjectLibraryKind = 1;

class RegisteredInObjectLibrary : public QRVFileDataObject {
public:
    using QRVFileDataObject::QRVFileDataObject;
};
