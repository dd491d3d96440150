// Labels, memos, buttons and timers on their Qt counterparts.
#include "ui/qt/qt_native.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>

namespace ui::qt {

namespace {

class QtLabel final : public ChildControl<detail::NativeLabel, QLabel> {
public:
    explicit QtLabel(const detail::NativeControl& parent)
        : ChildControl(new QLabel, parent)
    {
        w().setTextFormat(Qt::PlainText);
        w().setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The label starts with the font TLabel starts with.
        setFont(TFont {});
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

private:
    void fitCaption()
    {
        const QFontMetrics metrics(w().font());
        w().resize(metrics.horizontalAdvance(w().text()), metrics.height());
    }
};

class QtMemo final : public ChildControl<detail::NativeMemo, QPlainTextEdit> {
public:
    explicit QtMemo(const detail::NativeControl& parent)
        : ChildControl(new QPlainTextEdit, parent)
    {
        // Tab moves on to the next control instead of typing a tab.
        w().setTabChangesFocus(true);
        // Lines are only ever added; an undo history of them would grow for ever.
        w().document()->setUndoRedoEnabled(false);
        setScrollBars(TScrollStyle::ssNone);
    }

    // An empty document is one empty line to Qt; it is no line at all to us
    // unless that empty line was added.
    int lineCount() const override
    {
        return w().document()->isEmpty() && !oneEmptyLine_ ? 0 : w().document()->blockCount();
    }

    std::string line(int index) const override
    {
        if (index < 0 || index >= lineCount())
            return {};
        return toStdString(w().document()->findBlockByNumber(index).text());
    }

    void addLine(std::string_view line) override
    {
        if (lineCount() == 0) {
            oneEmptyLine_ = line.empty();
            w().setPlainText(toQString(line));
        } else {
            oneEmptyLine_ = false;
            w().appendPlainText(toQString(line));
        }
    }

    void clear() override
    {
        oneEmptyLine_ = false;
        w().clear();
    }

    void setScrollBars(TScrollStyle style) override
    {
        w().setVerticalScrollBarPolicy(
            style == TScrollStyle::ssVertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        w().setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

private:
    bool oneEmptyLine_ = false;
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
    QtButton(TButton& button, const detail::NativeControl& parent)
        : ChildControl(new PushButton, parent)
        , button_(&button)
    {
        QObject::connect(&w(), &QPushButton::clicked, &w(), [this] {
            if (button_)
                button_->Click();
        });
    }
    ~QtButton() override { button_ = nullptr; }

    void setCaption(std::string_view caption) override { w().setText(toQString(caption)); }

private:
    TButton* button_ = nullptr;
};

class QtTimer final : public detail::NativeTimer {
public:
    explicit QtTimer(TTimer& timer)
    {
        // A coarse timer may fire several per cent late; the game's pace is its
        // interval.
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [&timer] { timer.Timer(); });
    }

    void setRunning(bool running, int intervalMs) override
    {
        timer_.stop();
        if (running && intervalMs > 0)
            timer_.start(intervalMs);
    }

private:
    QTimer timer_;
};

} // namespace

} // namespace ui::qt

namespace ui::detail {

std::unique_ptr<NativeLabel> createLabel(TLabel&, NativeControl& parent)
{
    return std::make_unique<qt::QtLabel>(parent);
}

std::unique_ptr<NativeMemo> createMemo(TMemo&, NativeControl& parent)
{
    return std::make_unique<qt::QtMemo>(parent);
}

std::unique_ptr<NativeButton> createButton(TButton& button, NativeControl& parent)
{
    return std::make_unique<qt::QtButton>(button, parent);
}

std::unique_ptr<NativeTimer> createTimer(TTimer& timer)
{
    return std::make_unique<qt::QtTimer>(timer);
}

} // namespace ui::detail
