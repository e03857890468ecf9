// Runs arbitrary bytes through the expression scanner, parser and evaluator, executing and evaluating
// them over a fresh variable list.
#include "events/QRVExpressionEvaluator.h"
#include "model/QRVVariableList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000)
        return 0;
    const KXString text(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    QRVVariableList variables;
    QRVExpressionEvaluator evaluator(&variables);
    evaluator.Execute(text);
    // The second pass reads the variables the first one stored.
    evaluator.EvaluateToString(text);
    QRVExpressionEvaluator::TestCondition(&variables, text);
    QRVExpressionEvaluator(nullptr).Execute(text);
    return 0;
}
