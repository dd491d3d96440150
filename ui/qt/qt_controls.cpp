// Labels, memos, buttons and timers on their Qt counterparts.
#include "ui/qt/qt_native.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextBlock>
#include <QTimer>

#include <vector>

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

// The lines live here; the text edit gets them only while it can be seen. A
// hidden memo (the game's log) then costs a string per line instead of a
// relayout of a text document on every line added.
class QtMemo final : public ChildControl<detail::NativeMemo, QPlainTextEdit>, private QObject {
public:
    explicit QtMemo(const detail::NativeControl& parent)
        : ChildControl(new QPlainTextEdit, parent)
    {
        // Tab moves on to the next control instead of typing a tab.
        w().setTabChangesFocus(true);
        // Lines are only ever added; an undo history of them would grow for ever.
        w().document()->setUndoRedoEnabled(false);
        setScrollBars(TScrollStyle::ssNone);
        w().installEventFilter(this);
    }

    int lineCount() const override { return int(lines_.size()); }

    std::string line(int index) const override
    {
        if (index < 0 || index >= lineCount())
            return {};
        return lines_[std::size_t(index)];
    }

    void addLine(std::string_view line) override
    {
        lines_.emplace_back(line);
        if (w().isVisible())
            showLines();
    }

    void clear() override
    {
        lines_.clear();
        shown_ = 0;
        w().clear();
    }

    void setScrollBars(TScrollStyle style) override
    {
        w().setVerticalScrollBarPolicy(
            style == TScrollStyle::ssVertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        w().setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

private:
    // Hands the text edit the lines added since it last got any.
    void showLines()
    {
        if (shown_ == lines_.size())
            return;
        QStringList pending;
        for (std::size_t i = shown_; i < lines_.size(); ++i)
            pending << toQString(lines_[i]);
        if (shown_ == 0)
            w().setPlainText(pending.join(QLatin1Char('\n')));
        else
            w().appendPlainText(pending.join(QLatin1Char('\n')));
        shown_ = lines_.size();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == widget())
            showLines();
        return false;
    }

    std::vector<std::string> lines_;
    std::size_t shown_ = 0;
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
