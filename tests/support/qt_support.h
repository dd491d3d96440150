// SPDX-License-Identifier: MIT
// What the tests over the Qt back end share: the widget behind a control, an
// answerer for the modal message boxes the code under test opens, and a guard
// on a message loop that might not end.
#pragma once

#include "ui/controls.h"
#include "ui/qt/qt_native.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace support {

inline QWidget& widget(const ui::TControl& control)
{
    QWidget* w = ui::qt::widgetOf(control);
    Q_ASSERT(w);
    return *w;
}

// While it lives, answers each modal message box that opens: runs `check` on
// it, then presses its OK button (or, where it has none, rejects it). It counts
// the boxes it answered, so a test can also tell that none opened. Scoped to
// the test, it never outlives it, as a one-shot timer re-armed until a box
// shows up would.
class BoxAnswerer {
public:
    explicit BoxAnswerer(std::function<void(QMessageBox&)> check = {})
        : check_(std::move(check))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A check may wait, running the timer again meanwhile.
            if (!box || !box->isVisible() || checking_)
                return;
            ++answered_;
            checking_ = true;
            if (check_)
                check_(*box);
            checking_ = false;
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        });
        timer_.start(10);
    }

    int answered() const { return answered_; }

private:
    std::function<void(QMessageBox&)> check_;
    QTimer timer_;
    int answered_ = 0;
    bool checking_ = false;
};

// Ends the message loop running while it lives, should the loop not have
// ended by itself within the time given; it says whether it had to.
class LoopGuard {
public:
    explicit LoopGuard(int timeoutMs = 5000)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            fired_ = true;
            QCoreApplication::exit(1);
        });
        timer_.start(timeoutMs);
    }

    bool fired() const { return fired_; }
    // For calls queued to the loop that must go with the guard, unrun.
    const QObject* scope() const { return &timer_; }

private:
    QTimer timer_;
    bool fired_ = false;
};

} // namespace support
