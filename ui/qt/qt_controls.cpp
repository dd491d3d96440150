// SPDX-License-Identifier: MIT
// Labels, memos, buttons and timers on their Qt counterparts.
#include "ui/qt/qt_access.h"
#include "ui/qt/qt_native.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <span>
#include <string>

namespace ui::qt {

namespace {

class QtLabel final : public ChildControl<detail::NativeLabel, QLabel> {
public:
    explicit QtLabel(detail::NativeForm& parent)
        : ChildControl(new QLabel, parent)
    {
        w().setTextFormat(Qt::PlainText);
        w().setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    // The size always follows the caption; only the place is taken from here.
    void setBounds(const TRect& bounds) override
    {
        w().move(bounds.Left, bounds.Top);
        fitCaption();
    }
    void setCaption(std::string_view caption) override
    {
        w().setText(toQString(caption));
        fitCaption();
    }
    void setFont(const TFont& font) override
    {
        w().setFont(toQFont(font));
        setTextColor(w(), font.Color);
        fitCaption();
    }

    void setLiveSetting(TLiveSetting setting) override { live_ = setting; }
    // Qt 6.4 knows no live regions: the label's name is announced.
    void liveChanged(std::string_view spoken) override { announce(*w().window(), toQString(spoken), live_); }

private:
    void fitCaption()
    {
        const QFontMetrics metrics(w().font());
        w().resize(metrics.horizontalAdvance(w().text()), metrics.height());
    }

    TLiveSetting live_ = TLiveSetting::Off;
};

class QtMemo final : public ChildControl<detail::NativeMemo, QPlainTextEdit> {
public:
    QtMemo(detail::ControlEvents& memo, detail::NativeForm& parent)
        : ChildControl(new QPlainTextEdit, parent)
    {
        // Tab moves on to the next control instead of typing a tab.
        w().setTabChangesFocus(true);
        // Lines are only ever added; an undo history of them would grow for ever.
        w().document()->setUndoRedoEnabled(false);
        w().setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        new FocusReporter(w(), memo);
    }

    void setLines(std::span<const std::string> lines) override { w().setPlainText(joined(lines)); }
    void appendLines(std::span<const std::string> lines) override { w().appendPlainText(joined(lines)); }

    void setVerticalScrollBar(bool on) override
    {
        w().setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }

private:
    static QString joined(std::span<const std::string> lines)
    {
        QStringList texts;
        for (const std::string& line : lines)
            texts << toQString(line);
        return texts.join(QLatin1Char('\n'));
    }
};

// Enter presses a button that has the focus, as a classic push button does;
// being neither default nor auto-default, it is never pressed from elsewhere.
class PushButton final : public QPushButton {
public:
    PushButton()
    {
        setAutoDefault(false);
        setDefault(false);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && !(event->modifiers() & ~Qt::KeypadModifier)) {
            click();
            event->accept();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

class QtButton final : public ChildControl<detail::NativeButton, PushButton> {
public:
    QtButton(detail::ButtonEvents& button, detail::NativeForm& parent)
        : ChildControl(new PushButton, parent)
    {
        // The connection goes with the widget, which goes with this object.
        QObject::connect(&w(), &QPushButton::clicked, &w(), [&button] { button.Click(); });
        new FocusReporter(w(), button);
    }

    void setCaption(std::string_view caption) override { w().setText(toQString(caption)); }
};

class QtTimer final : public detail::NativeTimer {
public:
    explicit QtTimer(detail::TimerEvents& timer)
    {
        // A coarse timer may fire several per cent late; the game's pace is its
        // interval.
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [&timer] { timer.Timer(); });
    }

    void arm(int delayMs) override { timer_.start(std::max(delayMs, 0)); }
    void cancel() override { timer_.stop(); }

private:
    QTimer timer_;
};

} // namespace

} // namespace ui::qt

namespace ui::detail {

std::unique_ptr<NativeLabel> createLabel(NativeForm& parent)
{
    return std::make_unique<qt::QtLabel>(parent);
}

std::unique_ptr<NativeMemo> createMemo(ControlEvents& memo, NativeForm& parent)
{
    return std::make_unique<qt::QtMemo>(memo, parent);
}

std::unique_ptr<NativeButton> createButton(ButtonEvents& button, NativeForm& parent)
{
    return std::make_unique<qt::QtButton>(button, parent);
}

std::unique_ptr<NativeTimer> createTimer(TimerEvents& timer)
{
    return std::make_unique<qt::QtTimer>(timer);
}

long long monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace ui::detail
