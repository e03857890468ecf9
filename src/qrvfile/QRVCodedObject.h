// The root of everything the compiled file stores and of every receiver of actions: its object code.
#pragma once

#include "qrvfile/QRVObjectCode.h"

#include <cstdint>

class QRVCodedObject {
public:
    QRVCodedObject() = default;
    QRVCodedObject(uint32_t classWord, int32_t number)
        : m_Code(QRVObjectCode::FromClassWord(classWord, number)) {}
    explicit QRVCodedObject(const QRVObjectCode& code) : m_Code(code) {}
    virtual ~QRVCodedObject() = default;

    const QRVObjectCode& GetCode() const { return m_Code; }
    void SetCode(const QRVObjectCode& code) { m_Code = code; }

protected:
    QRVObjectCode m_Code;
};
