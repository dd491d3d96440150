// SPDX-License-Identifier: MIT
// A long game on the real form over Qt: the process's heap after 10·N ticks is
// no larger than after N, but for a small margin, and the log, shown, shows
// just what it keeps. The ticks are handed to the form's timer handler one
// after another, with the repaints they ask for in between, as the timer would
// hand them over, only without the 300 ms waits.
#include "hardening_support.h"
#include "tests/support/heap_in_use.h"
#include "ui/event_scope.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

constexpr long firstTicks = 20'000;
// A day's log lines would take megabytes; the heap may move by much less.
constexpr std::size_t heapMargin = 256 * 1024;

void play(Ttela& form, long ticks)
{
    for (long i = 0; i < ticks; ++i) {
        {
            ui::detail::EventScope scope;
            form.KronosTimer(form);
        }
        if (i % 64 == 0)
            QApplication::processEvents();
    }
    QApplication::processEvents();
}

QString joined(const ui::TStrings& lines)
{
    QStringList texts;
    for (int i = 0; i < lines.Count(); ++i)
        texts << QString::fromStdString(lines[i]);
    return texts.join(QLatin1Char('\n'));
}

} // namespace

class LongGameTest : public QObject {
    Q_OBJECT

private:
    std::optional<formtest::Session> session_;

private slots:
    void init() { session_.emplace(); }
    void cleanup() { session_.reset(); }

    void heapAfterTenTimesTheTicksStaysPut()
    {
        Ttela& form = session_->createForm(hardening::sidewaysRandom());
        QVERIFY(hardening::showActive(form));
        form.Kronos.setEnabled(false);

        play(form, firstTicks);
        const std::size_t heapAfterN = memorytest::heapInUse();
        const std::size_t residentAfterN = memorytest::residentBytes();
        play(form, 9 * firstTicks);
        const std::size_t heapAfterTenN = memorytest::heapInUse();
        const std::size_t residentAfterTenN = memorytest::residentBytes();
        std::printf(
            "long game (Qt): heap in use %zu B after %ld ticks, %zu B after %ld; resident %zu B, %zu B; "
            "log %d lines\n",
            heapAfterN, firstTicks, heapAfterTenN, 10 * firstTicks, residentAfterN, residentAfterTenN,
            form.log.Lines().Count());

        QVERIFY2(heapAfterTenN <= heapAfterN + heapMargin, "the heap grew with the ticks");
        QVERIFY(!ui::Application().Terminated());
        QVERIFY(form.log.MaxLines() > 0);
        QVERIFY(form.log.Lines().Count() <= form.log.MaxLines());
        QCOMPARE(form.log.Lines()[form.log.Lines().Count() - 1], std::string("1"));
    }

    // The log, once shown, is the native memo's text line for line, through
    // lines added while it shows, batches dropped while it shows, and batches
    // dropped while it was hidden again.
    void theShownLogShowsWhatItKeeps()
    {
        Ttela& form = session_->createForm(hardening::sidewaysRandom());
        QVERIFY(hardening::showActive(form));
        form.Kronos.setEnabled(false);
        auto* memo = qobject_cast<QPlainTextEdit*>(&hardening::widget(form.log));
        QVERIFY(memo);

        play(form, 5000);
        form.log.setVisible(true);
        QCOMPARE(memo->toPlainText(), joined(form.log.Lines()));
        const long shown = 2 * form.log.MaxLines() + 7;
        for (long i = 0; i < shown; ++i) {
            play(form, 1);
            if (memo->blockCount() != form.log.Lines().Count())
                QFAIL(qPrintable(QString("after %1 ticks shown the memo has %2 lines, the log %3")
                                     .arg(i + 1)
                                     .arg(memo->blockCount())
                                     .arg(form.log.Lines().Count())));
        }
        QCOMPARE(memo->toPlainText(), joined(form.log.Lines()));
        form.log.setVisible(false);
        play(form, form.log.MaxLines());
        form.log.setVisible(true);
        QCOMPARE(memo->toPlainText(), joined(form.log.Lines()));
    }
};

QTEST_MAIN(LongGameTest)
#include "long_game_test.moc"
