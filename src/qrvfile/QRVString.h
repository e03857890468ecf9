// A KXString that reads itself from the compiled file: a 32-bit length, then that many bytes.
#pragma once

#include "foundation/KXString.h"

class QRVCompiledFile;

class QRVString : public KXString {
public:
    using KXString::KXString;
    using KXString::operator=;

    // A record that ends before the length reads as empty. A length that the record cannot hold throws
    // QRVFileIncompleteReadException and leaves the string empty. The stored length is kept whole, zero
    // bytes included, so the fields that follow are not misread.
    virtual void Read(QRVCompiledFile& file);
};
