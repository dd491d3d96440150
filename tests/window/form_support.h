// What the tests of the game's form share: the widgets behind its controls, the
// board as rows of text, and showing the form as the active window.
#pragma once

#include "ui/qt/qt_native.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

namespace formtest {

inline QWidget& widget(const ui::TControl& control)
{
    QWidget* w = ui::qt::widgetOf(control);
    Q_ASSERT(w);
    return *w;
}

// One character a cell, "." for a cleared one.
inline std::vector<std::string> board(const Ttela& form)
{
    std::vector<std::string> rows;
    for (int r = 0; r < form.mat.RowCount(); ++r) {
        std::string row;
        for (int c = 0; c < form.mat.ColCount(); ++c) {
            const std::string_view text = form.mat.Cells(c, r);
            row += text.empty() ? '.' : text[0];
        }
        rows.push_back(row);
    }
    return rows;
}

// Shows the form and waits until it is the active window, its grid focused.
[[nodiscard]] inline bool showActive(Ttela& form)
{
    form.Show();
    QWidget& window = widget(form);
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window) && QApplication::focusWidget() == &widget(form.mat);
}

} // namespace formtest
