// The operators of the expression language over values: arithmetic, concatenation, comparison, logic.
#pragma once

#include "events/QRVExpressionValue.h"

#include <cstddef>

// Concatenated texts stop at this many characters, so that a few self-doubling assignments cannot
// exhaust memory.
constexpr size_t kQRVMaxConcatenatedLength = 1 << 18;

// A binary operator by its token code ('+', '-', '*', '/', '&', '=', kTokenNotEqual, kTokenLess, ...).
QRVExpressionValue QRVApplyOperator(int token, const QRVExpressionValue& left,
                                    const QRVExpressionValue& right);
// A prefix operator: '-' or kTokenNot.
QRVExpressionValue QRVApplyPrefix(int token, const QRVExpressionValue& operand);
