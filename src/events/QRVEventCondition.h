// The test that holds an event's actions back: a variable compared with a literal, or an expression.
#pragma once

#include "qrvfile/QRVFileDataObject.h"
#include "qrvfile/QRVString.h"

#include <cstdint>

class QRVCompiledFile;

class QRVEventCondition : public QRVFileDataObject {
public:
    static constexpr int16_t kCategory = 3;
    static constexpr int16_t kKind = 23;
    // Files of this version and older store the operator without the flags.
    static constexpr uint32_t kLastVersionWithoutFlags = 0x4000002;

    enum Operator : uint8_t {
        kAlways = 0,
        kNever = 1,
        kEqual = 2,
        kNotEqual = 3,
        kLess = 4,
        kLessOrEqual = 5,
        kGreater = 6,
        kGreaterOrEqual = 7,
        kContains = 8,
    };
    static constexpr uint8_t kNegate = 0x1;
    static constexpr uint8_t kExpression = 0x2;
    // The digit test and "contains" look at no more than this many characters of either text.
    static constexpr int32_t kCompareLimit = 499;

    QRVEventCondition();
    QRVEventCondition(uint32_t classWord, int32_t number);
    QRVEventCondition(const QRVEventCondition& other) = default;
    QRVEventCondition& operator=(const QRVEventCondition&) = delete;

    ~QRVEventCondition() override = default;
    void Read(QRVCompiledFile& file) override;
    bool Validate() override { return true; }
    virtual QRVEventCondition* Clone() const { return new QRVEventCondition(*this); }
    // Whether the condition holds now, over the application's variables.
    virtual bool Evaluate() const;
    // The expression in m_name as a boolean; false when it is empty or does not parse.
    virtual bool EvaluateExpression() const;

    uint8_t m_operator = kAlways;
    uint8_t m_flags = 0;
    // The variable's name, or the expression.
    QRVString m_name;
    // The literal the variable is compared with.
    QRVString m_value;

private:
    // The comparison of the variable's value with the literal, before any negation.
    bool Compare(const char* value) const;
};
