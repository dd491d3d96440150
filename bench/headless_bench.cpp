// SPDX-License-Identifier: MIT
// The tick on the headless back end: the rules and the shared half of the
// component layer with no toolkit under them, so that what a tick costs and
// allocates there is ours alone. Beside it, the same floor as on Qt.
#include "bench_support.h"
#include "ui/event_scope.h"
#include "ui/headless/headless.h"
#include "window/Unit1.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The form shown and laid out, its timer left to the benchmark. The player
// never moves, so the game never ends.
struct LiveForm {
    ui::TApplication application;
    Ttela& form = application.CreateForm<Ttela>(tela::bench::seededRandom());

    LiveForm()
    {
        application.Initialize();
        form.Show();
        ui::headless::processPending();
        form.Kronos.setEnabled(false);
    }
};

std::unique_ptr<LiveForm> theLiveForm;

// One tick as the timer hands it over; the repaint it asked for is painted
// between ticks, untimed.
void BM_Tick(benchmark::State& state)
{
    Ttela& form = theLiveForm->form;
    tela::bench::timeEach(
        state,
        [&] {
            ui::detail::EventScope scope;
            form.KronosTimer(form);
        },
        [] { ui::headless::processPending(); });
}
BENCHMARK(BM_Tick)->UseManualTime()->MinTime(2.0);

void BM_ThreeScansFloor(benchmark::State& state)
{
    tela::bench::threeScansFloor(state);
}
BENCHMARK(BM_ThreeScansFloor)->UseManualTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    theLiveForm = std::make_unique<LiveForm>();
    benchmark::RunSpecifiedBenchmarks();
    theLiveForm.reset();
    benchmark::Shutdown();
    return 0;
}
