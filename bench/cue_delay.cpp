// SPDX-License-Identifier: MIT
// The game's form with the sound on, as the bench measures it: dice that keep
// the enemy rolling to and fro at the right of the player, so that no game
// ends while it is measured.
//
//   tela_bench_cue play [sound]   plays until it is killed, with the sound on
//                                 or off, for CPU figures taken from outside
//   tela_bench_cue delay SECONDS  plays with the sound on and, from the sound
//                                 server's monitor of its default sink, times
//                                 each cue from its tick to the moment the
//                                 server played it; prints the median and the
//                                 worst
//
// The recording is read in 5 ms pieces; each piece's last frame was played
// the stream's latency before the read returned, as the server reports it.
#include "tests/support/fake_random.h"
#include "ui/forms.h"
#include "window/Unit1.h"

#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int rate = 48000;
constexpr int pieceFrames = rate / 200;

std::unique_ptr<tela::Random> dice()
{
    return tela::testing::ScriptedRandom::repeating({{-1, 0}, {1, 0}});
}

struct Shared {
    std::mutex mutex;
    std::vector<Clock::time_point> ticks;
    std::vector<Clock::time_point> onsets;
    std::atomic<bool> done = false;
    std::string failure;
};

void record(Shared& shared)
{
    const pa_sample_spec format {PA_SAMPLE_S16LE, rate, 2};
    pa_buffer_attr attributes {};
    attributes.maxlength = std::uint32_t(-1);
    attributes.fragsize = pieceFrames * 4;
    int error = 0;
    // The default source of the bench's own server is its sink's monitor.
    pa_simple* stream = pa_simple_new(
        nullptr, "tela-bench", PA_STREAM_RECORD, nullptr, "monitor", &format, nullptr, &attributes, &error);
    if (!stream) {
        const std::lock_guard lock(shared.mutex);
        shared.failure = "cannot record from the sound server";
        return;
    }
    std::vector<std::int16_t> piece(pieceFrames * 2);
    long long quietFrames = rate;
    while (!shared.done) {
        if (pa_simple_read(stream, piece.data(), piece.size() * 2, &error) < 0)
            break;
        const Clock::time_point read = Clock::now();
        const pa_usec_t latency = pa_simple_get_latency(stream, &error);
        const Clock::time_point last = read - std::chrono::microseconds(latency);
        for (int i = 0; i < pieceFrames; ++i) {
            const bool loud
                = std::abs(piece[std::size_t(2 * i)]) > 64 || std::abs(piece[std::size_t(2 * i + 1)]) > 64;
            // A cue begins after at least 50 ms of silence.
            if (loud && quietFrames >= rate / 20) {
                const auto before = std::chrono::microseconds((pieceFrames - 1 - i) * 1000000LL / rate);
                const std::lock_guard lock(shared.mutex);
                shared.onsets.push_back(last - before);
            }
            quietFrames = loud ? 0 : quietFrames + 1;
        }
    }
    pa_simple_free(stream);
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool play = mode == "play" && (argc == 2 || (argc == 3 && std::strcmp(argv[2], "sound") == 0));
    const bool delay = mode == "delay" && argc == 3;
    if (!play && !delay) {
        std::fprintf(stderr, "usage: tela_bench_cue play [sound] | delay SECONDS\n");
        return 2;
    }
    ui::TApplication application;
    application.Initialize();
    Ttela& form = application.CreateForm<Ttela>(dice(), PlayOptions {std::nullopt, delay || argc == 3});
    if (play) {
        application.Run();
        return 0;
    }

    Shared shared;
    std::thread recorder([&shared] { record(shared); });
    const auto seconds = std::chrono::seconds(std::atoi(argv[2]));
    const Clock::time_point end = Clock::now() + seconds;
    form.Kronos.OnTimer = [&form, &shared, end, tick = form.Kronos.OnTimer](ui::TObject& sender) {
        {
            const std::lock_guard lock(shared.mutex);
            shared.ticks.push_back(Clock::now());
        }
        tick(sender);
        if (Clock::now() >= end)
            form.Close();
    };
    application.Run();
    // The last cue's sound reaches the monitor a little after its tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    shared.done = true;
    recorder.join();
    if (!shared.failure.empty()) {
        std::fprintf(stderr, "tela_bench_cue: %s\n", shared.failure.c_str());
        return 1;
    }

    // Each tick's cue is the first sound to begin after it and before the
    // next. An onset is placed to within a few milliseconds either way, so a
    // tick's window is shifted back by that much at both ends: a next cue
    // placed a little early is not taken for a late one.
    std::vector<double> delays;
    // The recording, begun with the game, takes a few seconds to settle: the
    // cues it misses or places late are all in them. Past the first three
    // seconds is how the game plays on.
    std::vector<double> settled;
    std::size_t settledTicks = 0;
    for (std::size_t i = 0; i < shared.ticks.size(); ++i) {
        const Clock::time_point tick = shared.ticks[i];
        const Clock::time_point next
            = i + 1 < shared.ticks.size() ? shared.ticks[i + 1] : tick + std::chrono::seconds(1);
        const auto onset = std::find_if(
            shared.onsets.begin(), shared.onsets.end(), [&](Clock::time_point at) {
                return at >= tick - std::chrono::milliseconds(5) && at < next - std::chrono::milliseconds(5);
            });
        const bool late = tick - shared.ticks.front() >= std::chrono::seconds(3);
        settledTicks += late;
        if (onset == shared.onsets.end())
            continue;
        delays.push_back(ms(*onset - tick));
        if (late)
            settled.push_back(delays.back());
    }
    if (delays.empty()) {
        std::printf("cue delay: no cue heard after %zu ticks\n", shared.ticks.size());
        return 1;
    }
    std::sort(delays.begin(), delays.end());
    std::sort(settled.begin(), settled.end());
    std::printf(
        "cue delay over %zu ticks, %zu cues heard: median %.1f ms, 95th percentile %.1f ms, worst %.1f ms, "
        "best %.1f ms; after the first 3 s %zu cues heard of %zu, median %.1f ms, worst %.1f ms\n",
        shared.ticks.size(), delays.size(), delays[delays.size() / 2], delays[delays.size() * 95 / 100],
        delays.back(), delays.front(), settled.size(), settledTicks,
        settled.empty() ? 0.0 : settled[settled.size() / 2], settled.empty() ? 0.0 : settled.back());
    return 0;
}
