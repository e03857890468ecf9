// Parsing and evaluating an expression of about 200 characters over a small variable list.
#include "events/QRVExpressionEvaluator.h"
#include "model/QRVVariableList.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The compiler joins these literals into one string, so the space that ends each of the first
// three pieces keeps the words apart; without it, "or" would run into "left".
const char* const kExpression =
    "(score + 12 * bonus - 3) / 2 >= limit and not contains(toupper(name), \"ADMIN\") or "
    "left(word(answer, 2), 3) & mid(name, 2, 4) = \"abcdef\" and length(answer) * 2.5 < 100.0 or <flag> != "
    "\"True\" "
    "and -bonus <= 0";

void SetUpVariables(QRVVariableList& variables) {
    // With these values the first comparison sets (40 + 12 * 3 - 3) / 2, that is 73 / 2, against
    // 20.
    variables.FindOrCreate("score")->SetText("40");
    variables.FindOrCreate("bonus")->SetText("3");
    variables.FindOrCreate("limit")->SetText("20");
    variables.FindOrCreate("name")->SetText("Visitor");
    variables.FindOrCreate("answer")->SetText("one two three");
    variables.FindOrCreate("flag")->SetText("False");
}

void BM_EvaluateExpression(benchmark::State& state) {
    QRVVariableList variables;
    SetUpVariables(variables);
    const KXString text(kExpression);
    for (auto _ : state) {
        // A new evaluator in each pass puts its construction into the measured time, while the
        // variable list is shared by all passes.
        QRVExpressionEvaluator evaluator(&variables);
        benchmark::DoNotOptimize(evaluator.EvaluateToBool(text));
    }
    state.SetLabel(std::to_string(text.GetLength()) + " characters");
}
BENCHMARK(BM_EvaluateExpression);

void BM_ExecuteAssignments(benchmark::State& state) {
    QRVVariableList variables;
    SetUpVariables(variables);
    // The assignments write only result and total, so score, bonus and the other inputs stay the
    // same in each pass.
    const KXString text(
        std::string("result = ").append(kExpression).append(" ; total = score * 2 + bonus").c_str());
    for (auto _ : state) {
        QRVExpressionEvaluator evaluator(&variables);
        benchmark::DoNotOptimize(evaluator.Execute(text));
    }
}
BENCHMARK(BM_ExecuteAssignments);

} // namespace

BENCHMARK_MAIN();
