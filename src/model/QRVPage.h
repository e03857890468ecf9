// A page of a chapter as far as the chapter needs it: its code, held in the chapter's order. Its
// properties, instances and objects are read by the page itself when it is first shown.
#pragma once

#include "model/QRVRecursiveObjectContainer.h"
#include "qrvfile/QRVFileObject.h"

#include <cstdint>

class QRVPage : public QRVFileObject, public QRVRecursiveObjectContainer {
public:
    static constexpr int16_t kCategory = 0;
    static constexpr int16_t kKind = 4;

    QRVPage(uint32_t classWord, int32_t number) : QRVFileObject(classWord, number) {}
    ~QRVPage() override { DeleteChildren(); }

    // The page's record stays in the file until the page is loaded, which keeps the start-up quick.
    void Read(QRVCompiledFile&) override {}
};
