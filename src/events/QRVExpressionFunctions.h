// The built-in functions of the expression language (left, mid, word, toupper, ...).
#pragma once

#include "events/QRVExpressionValue.h"

#include <string>
#include <vector>

// The function named, ignoring case, applied to its arguments; bool false for an unknown name or a
// number of arguments the function does not take.
QRVExpressionValue QRVCallFunction(const std::string& name, const std::vector<QRVExpressionValue>& arguments);
