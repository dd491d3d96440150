// SPDX-License-Identifier: MIT
// A line added to a memo kept within a limit, as the game's hidden log is at
// every tick, against the same memo with no limit and against a bound kept a
// line at a time, on the headless back end: what dropping the oldest lines a
// batch at a time costs.
#include "ui/forms.h"
#include "ui/headless/headless.h"
#include "ui/stdctrls.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int logLimit = 4096;

class MemoForm : public ui::TForm {
public:
    MemoForm()
    {
        SetBounds(0, 0, 200, 200);
        memo.SetBounds(0, 0, 100, 100);
    }
    ui::TMemo memo {*this};
};

struct Session {
    ui::TApplication application;
    MemoForm& form = application.CreateForm<MemoForm>();

    Session()
    {
        application.Initialize();
        form.Show();
        ui::headless::processPending();
    }
};

std::unique_ptr<Session> theSession;

// A memo full to its limit already, shown or hidden.
ui::TMemo& fullMemo(int limit, bool shown)
{
    ui::TMemo& memo = theSession->form.memo;
    memo.setVisible(shown);
    memo.setMaxLines(0);
    memo.Lines().Clear();
    memo.setMaxLines(limit);
    for (int i = 0; i < limit; ++i)
        memo.Lines().Add(i % 2 ? "-1" : "1");
    return memo;
}

void BM_LineIntoAFullHiddenMemo(benchmark::State& state)
{
    ui::TMemo& memo = fullMemo(logLimit, false);
    for (auto _ : state)
        memo.Lines().Add("1");
}
BENCHMARK(BM_LineIntoAFullHiddenMemo)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LineIntoAFullShownMemo(benchmark::State& state)
{
    ui::TMemo& memo = fullMemo(logLimit, true);
    for (auto _ : state)
        memo.Lines().Add("1");
}
BENCHMARK(BM_LineIntoAFullShownMemo)->Repetitions(5)->ReportAggregatesOnly(true);

// The memo as it was: every line kept, the vector growing.
void BM_LineIntoAnUnlimitedHiddenMemo(benchmark::State& state)
{
    ui::TMemo& memo = fullMemo(0, false);
    for (auto _ : state)
        memo.Lines().Add("1");
    memo.Lines().Clear();
}
BENCHMARK(BM_LineIntoAnUnlimitedHiddenMemo)->Repetitions(5)->ReportAggregatesOnly(true);

// A bound kept exactly, the oldest line dropped at every line: the shift the
// batches avoid.
void BM_LineIntoABoundKeptLineByLine(benchmark::State& state)
{
    std::vector<std::string> lines(logLimit, "1");
    for (auto _ : state) {
        lines.erase(lines.begin());
        lines.emplace_back("1");
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_LineIntoABoundKeptLineByLine)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    theSession = std::make_unique<Session>();
    benchmark::RunSpecifiedBenchmarks();
    theSession.reset();
    benchmark::Shutdown();
    return 0;
}
