// SPDX-License-Identifier: MIT
// What the component tests share: the small form of every kind of control,
// reaching the widgets, reading pixels of a grab, typing into a window.
#pragma once

#include "tests/support/qt_support.h"
#include "tests/support/sample_form.h"
#include "ui/extctrls.h"
#include "ui/forms.h"
#include "ui/grids.h"
#include "ui/stdctrls.h"

#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <string>
#include <vector>

namespace test {

using testforms::SampleForm;

using support::widget;

inline QWindow& window(const ui::TForm& form)
{
    QWindow* handle = widget(form).windowHandle();
    Q_ASSERT(handle);
    return *handle;
}

// Shows the form and makes it the active window, so that keys typed into it
// go through its focus routing as a user's would.
inline bool showActive(ui::TForm& form)
{
    form.Show();
    widget(form).activateWindow();
    return QTest::qWaitForWindowActive(&widget(form));
}

inline QWidget* focusIn(const ui::TForm& form)
{
    return widget(form).focusWidget();
}

inline void typeKey(ui::TForm& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(&window(form), key, modifiers);
}

// A key with the text the platform gives it, where QTest would give another.
inline void typeText(
    ui::TForm& form, Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::sendKeyEvent(QTest::Click, &window(form), key, text, modifiers);
}

// A grab of the grid in device pixels, read in the grid's 96-ppi client
// coordinates: the sunken edge is 2 px wide.
class GridPicture {
public:
    // A fresh rendering of the whole grid.
    explicit GridPicture(const ui::TStringGrid& grid)
        : GridPicture(widget(grid).grab().toImage())
    {
    }

    // What the screen shows of the grid once pending repaints are done: only
    // what the grid asked to repaint has changed there.
    static GridPicture onScreen(const ui::TStringGrid& grid)
    {
        QTest::qWait(30);
        QWidget& w = widget(grid);
        const QImage window = w.screen()->grabWindow(w.window()->winId()).toImage();
        return GridPicture(window.copy(QRect(w.mapTo(w.window(), QPoint(0, 0)), w.size())));
    }

    explicit GridPicture(const QImage& image)
        : image_(image)
        , scale_(qRound(image.devicePixelRatio()))
    {
    }

    int scale() const { return scale_; }
    const QImage& image() const { return image_; }

    QColor at(int x, int y) const { return image_.pixelColor((x + edge) * scale_, (y + edge) * scale_); }
    QColor atDevice(int x, int y) const { return image_.pixelColor(x, y); }

    // The device pixels inside a client rectangle that differ from its
    // background, as a client rectangle in device pixels (empty when none).
    QRect ink(const ui::TRect& rect, const QColor& background) const
    {
        return where(rect, [&](const QColor& c) { return c != background; });
    }
    // The colour of the pixel that differs most from the background: where
    // antialiased text shows its own colour.
    QColor strongest(const ui::TRect& rect, const QColor& background) const
    {
        QColor found = background;
        int most = 0;
        where(rect, [&](const QColor& c) {
            const int distance = qAbs(c.red() - background.red()) + qAbs(c.green() - background.green())
                + qAbs(c.blue() - background.blue());
            if (distance > most) {
                most = distance;
                found = c;
            }
            return false;
        });
        return found;
    }
    // The same for the pixels of exactly one colour.
    QRect matching(const ui::TRect& rect, const QColor& colour) const
    {
        return where(rect, [&](const QColor& c) { return c == colour; });
    }

    static constexpr int edge = 2;

private:
    template <class Test> QRect where(const ui::TRect& rect, Test test) const
    {
        QRect box;
        for (int y = (rect.Top + edge) * scale_; y < (rect.Bottom + edge) * scale_; ++y)
            for (int x = (rect.Left + edge) * scale_; x < (rect.Right + edge) * scale_; ++x)
                if (test(image_.pixelColor(x, y)))
                    box |= QRect(x - edge * scale_, y - edge * scale_, 1, 1);
        return box;
    }

    QImage image_;
    int scale_ = 1;
};

inline QColor rgb(ui::TColor color)
{
    return QColor(ui::RedOf(color), ui::GreenOf(color), ui::BlueOf(color));
}

// Within a few steps of each channel, as the strongest pixel of antialiased
// text is.
inline bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) <= 24 && qAbs(a.green() - b.green()) <= 24
        && qAbs(a.blue() - b.blue()) <= 24;
}

inline QColor inverted(const QColor& c)
{
    return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
}

} // namespace test
