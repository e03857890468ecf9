// The value of an expression: a boolean, a 32-bit integer, a double or a text, with the conversions
// between them that every operator and function uses.
#pragma once

#include <cstdint>
#include <string>

class QRVExpressionValue {
public:
    // The numbering is the one values are known by.
    enum Type : int32_t { Bool = 0, Integer = 1, Float = 2, String = 3 };

    // A new value is bool false.
    QRVExpressionValue() = default;
    static QRVExpressionValue FromBool(bool value);
    static QRVExpressionValue FromInteger(int32_t value);
    static QRVExpressionValue FromFloat(double value);
    static QRVExpressionValue FromString(std::string value);

    Type GetType() const { return m_type; }
    bool IsFloat() const { return GetType() == Float; }
    bool IsInteger() const { return GetType() == Integer; }

    bool ToBool() const;
    // Floats outside the 32-bit range, and NaN, give 0x80000000 as the x86 conversion does.
    int32_t ToInteger() const;
    double ToFloat() const;
    // "True"/"False", "%d", and for floats "%g" when there is a fractional part, else "%.1f".
    std::string ToText() const&;
    // The same, taking a held text instead of copying it.
    std::string ToText() &&;

private:
    Type m_type = Bool;
    union {
        bool m_bool = false;
        int32_t m_integer;
        double m_float;
    };
    std::string m_text;
};

// A double converted to a 32-bit integer, truncating toward zero; 0x80000000 when it does not fit.
int32_t QRVTruncateToInteger(double value);
