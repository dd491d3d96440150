// SPDX-License-Identifier: MIT
// The game's form, started as the game starts it, with a probe of the bench's own
// that reports a moment from inside. The game itself has no such switch.
//
//   tela_bench_form first-paint   prints the moment of the form's first paint
//                                 on the monotonic clock, then ends
//   tela_bench_form cadence N     times the first N ticks from the form's show,
//                                 prints the intervals, then closes the form
#include "first_paint.h"
#include "ui/forms.h"
#include "window/Unit1.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Wraps the form's own show and tick handlers with time stamps.
void timeTicks(Ttela& form, int ticks, std::vector<Clock::time_point>& stamps)
{
    stamps.reserve(static_cast<std::size_t>(ticks) + 1);
    form.OnShow = [&form, &stamps, show = form.OnShow](ui::TObject& sender) {
        show(sender);
        stamps.push_back(Clock::now());
    };
    form.Kronos.OnTimer = [&form, &stamps, ticks, tick = form.Kronos.OnTimer](ui::TObject& sender) {
        stamps.push_back(Clock::now());
        tick(sender);
        if (static_cast<int>(stamps.size()) == ticks + 1)
            form.Close();
    };
}

void reportCadence(const std::vector<Clock::time_point>& stamps, int intervalMs)
{
    if (stamps.size() < 2) {
        std::printf("cadence: no ticks\n");
        return;
    }
    std::vector<double> ms;
    for (std::size_t i = 1; i < stamps.size(); ++i)
        ms.push_back(std::chrono::duration<double, std::milli>(stamps[i] - stamps[i - 1]).count());
    double sum = 0;
    double worst = 0;
    for (double m : ms) {
        sum += m;
        worst = std::max(worst, std::abs(m - intervalMs));
    }
    const auto [lo, hi] = std::minmax_element(ms.begin(), ms.end());
    std::printf(
        "cadence over %zu ticks: mean %.3f ms, largest deviation %.3f ms (shortest %.3f, longest %.3f)\n",
        ms.size(), sum / static_cast<double>(ms.size()), worst, *lo, *hi);
}

} // namespace

int main(int argc, char** argv)
{
    const bool firstPaint = argc == 2 && std::strcmp(argv[1], "first-paint") == 0;
    const bool cadence = argc == 3 && std::strcmp(argv[1], "cadence") == 0;
    if (!firstPaint && !cadence) {
        std::fprintf(stderr, "usage: tela_bench_form first-paint | cadence TICKS\n");
        return 2;
    }

    // As the game's main() does, with the probe put in before the loop runs.
    ui::TApplication application;
    application.Initialize();
    Ttela& form = application.CreateForm<Ttela>();

    std::unique_ptr<tela::bench::FirstPaintProbe> probe;
    std::vector<Clock::time_point> stamps;
    if (firstPaint)
        probe = std::make_unique<tela::bench::FirstPaintProbe>([] { ui::Application().Terminate(); });
    else
        timeTicks(form, std::atoi(argv[2]), stamps);

    application.Run();
    probe.reset();
    if (cadence)
        reportCadence(stamps, form.Kronos.Interval());
    return 0;
}
