/*
 * Builds expression values and converts them between the four types. Each factory sets the type
 * tag together with the one field that belongs to it, and each conversion switches on that tag
 * before it reads a field. This order matters because the bool, integer and float share storage in
 * a union, while the text has a field of its own.
 */
#include "events/QRVExpressionValue.h"

#include "platform/WinCrt.h"

#include <cmath>
#include <limits>

namespace {

// A whole float keeps one decimal, so 3.0 becomes "3.0" and stays distinct from the integer text
// "3". NaN is unequal to itself and takes the 'g' form.
std::string FloatText(double value) {
    const bool whole = std::trunc(value) == value;
    return whole ? crt_FormatFloat(value, 'f', 1) : crt_FormatFloat(value, 'g');
}

} // namespace

// The range test is negated so that NaN, which fails both comparisons, also takes the early
// return; casting such values would be undefined.
int32_t QRVTruncateToInteger(double value) {
    // 2^31 and -2^31 - 1 are the first values past either end once truncated.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

QRVExpressionValue QRVExpressionValue::FromBool(bool value) {
    QRVExpressionValue result;
    result.m_type = Bool;
    result.m_bool = value;
    return result;
}

QRVExpressionValue QRVExpressionValue::FromInteger(int32_t value) {
    QRVExpressionValue result;
    result.m_type = Integer;
    result.m_integer = value;
    return result;
}

QRVExpressionValue QRVExpressionValue::FromFloat(double value) {
    QRVExpressionValue result;
    result.m_type = Float;
    result.m_float = value;
    return result;
}

QRVExpressionValue QRVExpressionValue::FromString(std::string value) {
    QRVExpressionValue result;
    result.m_type = String;
    result.m_text = std::move(value);
    return result;
}

bool QRVExpressionValue::ToBool() const {
    switch (GetType()) {
    case Bool:
        return m_bool;
    case Integer:
        return m_integer != 0;
    case Float:
        return m_float != 0.0;
    // Any non-empty text is true, including "0" and "False", so a false bool turned into text and
    // back becomes true.
    case String:
        return !m_text.empty();
    }
    return false;
}

int32_t QRVExpressionValue::ToInteger() const {
    switch (GetType()) {
    case Bool:
        return m_bool ? 1 : 0;
    case Integer:
        return m_integer;
    case Float:
        return QRVTruncateToInteger(m_float);
    case String:
        // Only a leading number counts: "12abc" gives 12, and a text that starts with no number
        // gives 0.
        return crt_atoi(m_text.c_str());
    }
    return 0;
}

double QRVExpressionValue::ToFloat() const {
    switch (GetType()) {
    case Bool:
        return m_bool ? 1.0 : 0.0;
    case Integer:
        return m_integer;
    case Float:
        return m_float;
    case String:
        return crt_strtod(m_text.c_str(), nullptr);
    }
    return 0.0;
}

std::string QRVExpressionValue::ToText() && {
    if (GetType() == String)
        return std::move(m_text);
    // The cast selects the const overload, which formats the other types.
    return static_cast<const QRVExpressionValue&>(*this).ToText();
}

std::string QRVExpressionValue::ToText() const& {
    switch (GetType()) {
    case Bool:
        return m_bool ? "True" : "False";
    case Integer:
        return std::to_string(m_integer);
    case Float:
        return FloatText(m_float);
    case String:
        return m_text;
    }
    return std::string();
}
