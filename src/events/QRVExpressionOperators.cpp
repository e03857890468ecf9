/*
 * Computes the result of an operator from operands that are already evaluated. QRVApplyOperator
 * picks a helper by token code, and the helper chooses one common type for both sides and converts
 * them through the value's own To... methods. A float on either side makes arithmetic and
 * comparison work in doubles; otherwise the rules differ between arithmetic, equality and
 * ordering. No state is kept between calls, and the operands are left unchanged.
 */
#include "events/QRVExpressionOperators.h"

#include "events/QRVExpressionScanner.h"

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace {

using Value = QRVExpressionValue;

bool EitherFloat(const Value& left, const Value& right) {
    return left.IsFloat() || right.IsFloat();
}

// 32-bit two's-complement arithmetic, computed unsigned so that overflow wraps instead of being undefined.
int32_t Wrap(uint32_t value) {
    return static_cast<int32_t>(value);
}

// A zero divisor gives DBL_MAX whatever the dividend's sign, so -1.0 / 0.0 is also the largest
// positive double and not an infinity.
double DivideFloats(double dividend, double divisor) {
    return divisor == 0.0 ? DBL_MAX : dividend / divisor;
}

int32_t DivideIntegers(int32_t dividend, int32_t divisor) {
    if (divisor == 0)
        return std::numeric_limits<int32_t>::max();
    // The true quotient, 2147483648, does not fit in 32 bits and the C++ division would be
    // undefined; returning the dividend equals the wrapped result.
    if (dividend == std::numeric_limits<int32_t>::min() && divisor == -1)
        return dividend;
    return dividend / divisor;
}

// Without a float the operands become integers, even when they are texts: "12" + "3" is 15, and
// "1.5" + 1 is 2 because the text converts only up to its point. The default branches are
// division, as the caller passes only the four arithmetic tokens.
Value Arithmetic(int token, const Value& left, const Value& right) {
    if (EitherFloat(left, right)) {
        const double a = left.ToFloat();
        const double b = right.ToFloat();
        switch (token) {
        case '+':
            return Value::FromFloat(a + b);
        case '-':
            return Value::FromFloat(a - b);
        case '*':
            return Value::FromFloat(a * b);
        default:
            return Value::FromFloat(DivideFloats(a, b));
        }
    }
    const int32_t a = left.ToInteger();
    const int32_t b = right.ToInteger();
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t ub = static_cast<uint32_t>(b);
    switch (token) {
    case '+':
        return Value::FromInteger(Wrap(ua + ub));
    case '-':
        return Value::FromInteger(Wrap(ua - ub));
    case '*':
        return Value::FromInteger(Wrap(ua * ub));
    default:
        return Value::FromInteger(DivideIntegers(a, b));
    }
}

Value Concatenate(const Value& left, const Value& right) {
    std::string text = left.ToText();
    // Returning here also keeps the subtraction below from wrapping around when the left text is
    // already longer than the limit.
    if (text.size() >= kQRVMaxConcatenatedLength) {
        text.resize(kQRVMaxConcatenatedLength);
        return Value::FromString(std::move(text));
    }
    const std::string tail = right.ToText();
    text.append(tail, 0, kQRVMaxConcatenatedLength - text.size());
    return Value::FromString(std::move(text));
}

// Integers are compared as numbers only when both sides are integers; every other pair without a
// float is compared as text. So 1 = "1" holds, but 1 = "01" does not, nor does true = 1, which
// compares "True" with "1".
bool Equal(const Value& left, const Value& right) {
    if (EitherFloat(left, right))
        return left.ToFloat() == right.ToFloat();
    if (left.IsInteger() && right.IsInteger())
        return left.ToInteger() == right.ToInteger();
    return left.ToText() == right.ToText();
}

// As floats when either is one, else as integers when either is one, else byte by byte as texts.
template <class Comparison> bool Compare(const Value& left, const Value& right, Comparison comparison) {
    if (EitherFloat(left, right))
        return comparison(left.ToFloat(), right.ToFloat());
    // One integer is enough here, unlike in Equal: 5 < "10" compares 5 with 10, while "5" < "10"
    // compares characters and is false.
    if (left.IsInteger() || right.IsInteger())
        return comparison(left.ToInteger(), right.ToInteger());
    // Comparing the strcmp result with 0 lets the same comparison object serve texts: less becomes
    // "result < 0".
    return comparison(std::strcmp(left.ToText().c_str(), right.ToText().c_str()), 0);
}

bool Less(const Value& left, const Value& right) {
    return Compare(left, right, std::less<>());
}

bool Greater(const Value& left, const Value& right) {
    return Compare(left, right, std::greater<>());
}

} // namespace

QRVExpressionValue QRVApplyOperator(int token, const Value& left, const Value& right) {
    switch (token) {
    case '+':
    case '-':
    case '*':
    case '/':
        return Arithmetic(token, left, right);
    case '&':
        return Concatenate(left, right);
    case '=':
        return Value::FromBool(Equal(left, right));
    case kTokenNotEqual:
        return Value::FromBool(!Equal(left, right));
    case kTokenLess:
        return Value::FromBool(Less(left, right));
    case kTokenGreater:
        return Value::FromBool(Greater(left, right));
    // Less-or-equal is "not greater" and greater-or-equal "not less", also for NaN.
    case kTokenLessEqual:
        return Value::FromBool(!Greater(left, right));
    case kTokenGreaterEqual:
        return Value::FromBool(!Less(left, right));
    // Both operands were evaluated before the call, so the right-hand expression is computed even
    // when the left one decides the result.
    case kTokenOr:
        return Value::FromBool(left.ToBool() || right.ToBool());
    case kTokenAnd:
        return Value::FromBool(left.ToBool() && right.ToBool());
    default:
        return Value();
    }
}

// Every token other than kTokenNot negates. A text or bool operand becomes an integer first, so
// minus "5" is the integer -5, and -2147483648 wraps to itself.
QRVExpressionValue QRVApplyPrefix(int token, const Value& operand) {
    if (token == kTokenNot)
        return Value::FromBool(!operand.ToBool());
    if (operand.IsFloat())
        return Value::FromFloat(-operand.ToFloat());
    return Value::FromInteger(Wrap(0u - static_cast<uint32_t>(operand.ToInteger())));
}
