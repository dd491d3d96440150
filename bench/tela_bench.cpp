// SPDX-License-Identifier: MIT
// Figures measured inside one process, on the real form under Qt's offscreen
// platform: one tick against the floor of three plain scans of the board, the
// heap allocations of a tick and of its parts, and one full repaint of the grid
// against a QTableWidget holding the same texts.
#include "alloc_count.h"
#include "bench_support.h"
#include "tests/support/fake_random.h"
#include "ui/event_scope.h"
#include "ui/qt/qt_native.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using tela::bench::seededRandom;
using tela::bench::timeEach;

// The form as the game shows it, laid out and ticking, but with its timer left to
// the benchmark. The player never moves, so the enemy can never leave the board
// and the game never ends (a game-over box would wait for a click).
struct LiveForm {
    Ttela form {seededRandom()};

    LiveForm()
    {
        form.Show();
        QApplication::processEvents();
        form.Kronos.setEnabled(false);
    }
    ~LiveForm() { form.Hide(); }
    QWidget& grid() const { return *ui::qt::widgetOf(form.mat); }
};

// Made in main, after the application object and gone before it.
std::unique_ptr<LiveForm> theLiveForm;

LiveForm& liveForm()
{
    return *theLiveForm;
}

// Each iteration is one tick, handled as the timer hands it over: the repaints
// its cell writes ask for go out together when it is done. The repaint itself
// runs between iterations, untimed, as the message loop would run it before the
// next tick.
void BM_Tick(benchmark::State& state)
{
    LiveForm& live = liveForm();
    timeEach(
        state,
        [&] {
            ui::detail::EventScope scope;
            live.form.KronosTimer(live.form);
        },
        [] { QApplication::processEvents(); });
}
BENCHMARK(BM_Tick)->UseManualTime()->MinTime(2.0);

// The rules' own share of a tick: the same three steps over the same grid, with
// the log line and the score caption left out.
class CellsOnly final : public tela::Window {
public:
    explicit CellsOnly(ui::TStringGrid& grid)
        : grid_(grid)
    {
    }
    const tela::CellTexts& cellTexts() const override { return grid_.CellTexts(); }
    void setCellText(int col, int row, std::string_view text) override { grid_.setCells(col, row, text); }
    void stopTimer() override { }
    void showMessageBox(std::string_view, std::string_view) override { }
    void terminate() override { }
    void appendLog(std::string_view) override { }
    void setScoreCaption(std::string_view) override { }

private:
    ui::TStringGrid& grid_;
};

void BM_TickWithoutLogAndCaption(benchmark::State& state)
{
    LiveForm& live = liveForm();
    CellsOnly window(live.form.mat);
    const auto random = seededRandom();
    tela::Game rules(window, *random);
    rules.state.rowCount = live.form.mat.RowCount();
    rules.state.colCount = live.form.mat.ColCount();
    timeEach(
        state, [&] { rules.tick(); }, [] { QApplication::processEvents(); });
}
BENCHMARK(BM_TickWithoutLogAndCaption)->UseManualTime()->MinTime(2.0);

// The floor: the least a tick can do is read the board.
void BM_ThreeScansFloor(benchmark::State& state)
{
    tela::bench::threeScansFloor(state);
}
BENCHMARK(BM_ThreeScansFloor)->UseManualTime()->MinTime(2.0);

// The parts of a tick that reach the toolkit, one at a time, for their heap
// allocations, each followed by the repaint it asks for, as in a tick.
void countParts(benchmark::State& state, void (*part)(Ttela&, long))
{
    LiveForm& live = liveForm();
    tela::bench::AllocationCount allocations;
    long n = 0;
    for (auto _ : state) {
        const auto before = tela::bench::allocationCount();
        part(live.form, n);
        const auto after = tela::bench::allocationCount();
        allocations.heap += (after - before).heap;
        allocations.viaNew += (after - before).viaNew;
        ++n;
        QApplication::processEvents();
    }
    state.counters["allocs_per_call"] = static_cast<double>(allocations.heap) / static_cast<double>(n);
    state.counters["via_new_per_call"] = static_cast<double>(allocations.viaNew) / static_cast<double>(n);
}
void BM_PartLogLine(benchmark::State& state)
{
    countParts(state, [](Ttela& form, long) { form.log.Lines().Add("1"); });
}
void BM_PartScoreCaption(benchmark::State& state)
{
    countParts(state, [](Ttela& form, long n) { form.score.setCaption(n % 2 ? "41" : "42"); });
}
void BM_PartCellWrite(benchmark::State& state)
{
    countParts(state, [](Ttela& form, long n) { form.mat.setCells(0, 17, n % 2 ? "~" : "*"); });
}
BENCHMARK(BM_PartLogLine);
BENCHMARK(BM_PartScoreCaption);
BENCHMARK(BM_PartCellWrite);

// One full repaint of the grid, every cell with its text and the enemy's square,
// into an image of the grid's size, against a QTableWidget of the same size
// holding the same 360 texts.
void renderInto(benchmark::State& state, QWidget& widget)
{
    QImage image(widget.size() * widget.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(widget.devicePixelRatio());
    for (auto _ : state) {
        widget.render(&image);
        benchmark::ClobberMemory();
    }
}

void BM_RepaintGrid(benchmark::State& state)
{
    renderInto(state, liveForm().grid());
}
BENCHMARK(BM_RepaintGrid)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_RepaintTableWidget(benchmark::State& state)
{
    LiveForm& live = liveForm();
    QWidget& grid = live.grid();
    QTableWidget table(live.form.mat.RowCount(), live.form.mat.ColCount());
    table.resize(grid.size());
    table.setFont(grid.font());
    table.horizontalHeader()->hide();
    table.verticalHeader()->hide();
    table.horizontalHeader()->setMinimumSectionSize(1);
    table.verticalHeader()->setMinimumSectionSize(1);
    table.horizontalHeader()->setDefaultSectionSize(live.form.mat.DefaultColWidth());
    table.verticalHeader()->setDefaultSectionSize(live.form.mat.DefaultRowHeight());
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.columnCount(); ++c)
            table.setItem(r, c, new QTableWidgetItem(ui::qt::toQString(live.form.mat.Cells(c, r))));
    table.show();
    QApplication::processEvents();
    renderInto(state, table);
}
BENCHMARK(BM_RepaintTableWidget)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless told otherwise: the figures are of our code and Qt's, not
    // of a display server.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::TApplication application;
    application.Initialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    theLiveForm = std::make_unique<LiveForm>();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theLiveForm.reset();
    return 0;
}
