// SPDX-License-Identifier: MIT
// A thousand keys a second for ten seconds into the running game, the ticks
// coming from the form's own timer meanwhile. What must hold is checked at
// every tick: the direction is the one the last typed character sets, one log
// line per tick, one enemy, the player on its row, no game over. The tick
// cadence during the storm is printed for the benchmark table, not asserted.
#include "hardening_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using hardening::board;
using hardening::press;

namespace {

struct Key {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    // The direction the character it types sets, or 0 for a key that types
    // nothing and so leaves the direction as it was.
    char direction;
};

// Never "s": stepping down could take the player to the enemy's row and end
// the game, which is not what this test is about.
const Key storm[] = {
    {Qt::Key_A, Qt::NoModifier, "a", 'l'},
    {Qt::Key_D, Qt::NoModifier, "d", 'r'},
    {Qt::Key_Left, Qt::NoModifier, "", 0},
    {Qt::Key_W, Qt::NoModifier, "w", 'u'},
    {Qt::Key_X, Qt::NoModifier, "x", 'n'},
    {Qt::Key_Right, Qt::ShiftModifier, "", 0},
    {Qt::Key_D, Qt::NoModifier, "d", 'r'},
    {Qt::Key_S, Qt::ControlModifier, "\x13", 'n'},
    {Qt::Key_F5, Qt::NoModifier, "", 0},
    {Qt::Key_A, Qt::NoModifier, "a", 'l'},
    {Qt::Key_Eacute, Qt::NoModifier, "é", 'n'},
    {Qt::Key_Return, Qt::NoModifier, "\r", 'n'},
    {Qt::Key_D, Qt::NoModifier, "d", 'r'},
};

} // namespace

class KeyStormTest : public QObject {
    Q_OBJECT

private:
    std::optional<formtest::Session> session_;

private slots:
    void init() { session_.emplace(); }
    void cleanup() { session_.reset(); }

    void aThousandKeysASecondWhileTicking()
    {
        constexpr int keysPerSecond = 1000;
        constexpr int stormMs = 10'000;
        using Clock = std::chrono::steady_clock;

        Ttela& form = session_->createForm(hardening::sidewaysRandom());
        QVERIFY(hardening::showActive(form));

        char expected = tela::dir::start;
        std::vector<Clock::time_point> ticks;
        ticks.reserve(64);
        int wrongDirection = 0;
        int brokenTicks = 0;
        form.Kronos.OnTimer = [&, tick = form.Kronos.OnTimer](ui::TObject& sender) {
            ticks.push_back(Clock::now());
            wrongDirection += form.game().state.direction != expected;
            tick(sender);
            const auto rows = board(form);
            int enemies = 0;
            for (const std::string& row : rows)
                enemies += int(std::count(row.begin(), row.end(), 'F'));
            const bool fine = enemies == 1 && form.game().state.playerRow == 0
                && rows[0][std::size_t(form.game().state.playerCol)] == 'P'
                && form.log.Lines().Count() == 1 + int(ticks.size());
            brokenTicks += !fine;
        };

        QElapsedTimer elapsed;
        long sent = 0;
        QTimer driver;
        driver.setTimerType(Qt::PreciseTimer);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            // Catch up with the rate however late this slot came. The clock
            // is read once: a second read could pass the end after the first
            // fell short of it, stopping the storm a key early.
            const long now = std::min<long>(elapsed.elapsed(), stormMs);
            const long due = now * keysPerSecond / 1000;
            for (; sent < due; ++sent) {
                const Key& k = storm[std::size_t(sent) % std::size(storm)];
                press(form, k.key, k.modifiers, QString::fromUtf8(k.text));
                if (k.direction)
                    expected = k.direction;
            }
            if (now >= stormMs)
                driver.stop();
        });
        elapsed.start();
        const auto stormStart = Clock::now();
        driver.start(1);
        QTRY_VERIFY_WITH_TIMEOUT(!driver.isActive(), stormMs + 5000);
        const auto stormEnd = Clock::now();

        QCOMPARE(sent, long(keysPerSecond) * stormMs / 1000);
        QVERIFY(!ui::Application().Terminated());
        QVERIFY(form.Kronos.Enabled());
        QCOMPARE(wrongDirection, 0);
        QCOMPARE(brokenTicks, 0);
        // The storm did not hold the timer off: ticks kept coming in its
        // second half too.
        const auto half = stormStart + (stormEnd - stormStart) / 2;
        QVERIFY(std::any_of(ticks.begin(), ticks.end(), [&](auto t) { return t > half && t < stormEnd; }));

        std::vector<double> intervals;
        for (std::size_t i = 1; i < ticks.size(); ++i)
            if (ticks[i] <= stormEnd)
                intervals.push_back(
                    std::chrono::duration<double, std::milli>(ticks[i] - ticks[i - 1]).count());
        QVERIFY(!intervals.empty());
        double sum = 0;
        double worst = 0;
        for (double ms : intervals) {
            sum += ms;
            worst = std::max(worst, std::abs(ms - form.Kronos.Interval()));
        }
        std::printf("key storm: %ld keys in %.1f s, cadence over %zu ticks: mean %.3f ms, largest deviation "
                    "%.3f ms\n",
            sent, std::chrono::duration<double>(stormEnd - stormStart).count(), intervals.size(),
            sum / double(intervals.size()), worst);
        std::fflush(stdout);
    }
};

QTEST_MAIN(KeyStormTest)

#include "key_storm_test.moc"
