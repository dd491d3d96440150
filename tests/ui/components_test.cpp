// SPDX-License-Identifier: MIT
// The component layer on Qt, driven through small forms of its own: what the
// grid paints, how selection, keys and focus move, the other controls, the
// form's life and the application's loop and message box.
#include "ui_test_support.h"

#include "../support/key_cases.h"
#include "ui/qt/qt_keys.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>

#include <csignal>
#include <memory>

using support::BoxAnswerer;
using support::LoopGuard;
using test::GridPicture;
using test::SampleForm;
using test::widget;

Q_DECLARE_METATYPE(std::u32string)

namespace {

// The Qt key a virtual key stands for; a key without one is a letter of its own.
int qtKeyFor(int virtualKey, const QString& text)
{
    if (virtualKey == 0)
        return text.size() == 1 ? int(text.at(0).toUpper().unicode()) : int(Qt::Key_unknown);
    // Qt's letters and digits are their characters, as the virtual keys are.
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return virtualKey;
    for (int key = Qt::Key_Escape; key <= Qt::Key_F35; ++key)
        if (ui::qt::virtualKey(key) == virtualKey)
            return key;
    return Qt::Key_unknown;
}

QColor systemColor(ui::TColor color)
{
    return ui::qt::toQColor(color, QApplication::palette());
}

// Where the ink of a text begins when the text's top left is at (0, 0): the
// same text drawn by hand, in the same font and colours.
QPoint inkOrigin(const QString& text, const ui::TFont& font, const QColor& background)
{
    const QFont qfont = ui::qt::toQFont(font);
    const QPoint origin(16, 16);
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(background);
    {
        QPainter painter(&image);
        painter.setFont(qfont);
        painter.setPen(systemColor(font.Color));
        painter.drawText(origin + QPoint(0, QFontMetrics(qfont).ascent()), text);
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != background)
                ink |= QRect(x, y, 1, 1);
    return ink.topLeft() - origin;
}

} // namespace

class ComponentsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ui::TApplication> app_;
    SampleForm* form_ = nullptr;

    SampleForm& form() { return *form_; }

private slots:
    void init()
    {
        app_ = std::make_unique<ui::TApplication>();
        app_->Initialize();
        form_ = &app_->CreateForm<SampleForm>();
    }
    void cleanup()
    {
        form_ = nullptr;
        app_.reset();
    }

    void gridPaintsLinesTextAndBackground()
    {
        ui::TStringGrid& grid = form().grid;
        grid.SetBounds(8, 8, 401, 369);
        grid.setCells(1, 1, "X");
        grid.setCells(3, 2, "*");
        QVERIFY(test::showActive(form()));
        QCOMPARE(widget(grid).contentsRect().size(), QSize(397, 365));

        const GridPicture picture(grid);
        const QColor window = systemColor(ui::clWindow);
        const QColor silver(0xC0, 0xC0, 0xC0);
        // The sunken edge: dark over black at the top left, white over light
        // grey at the bottom right.
        const QPalette palette = QApplication::palette();
        QCOMPARE(picture.atDevice(0, 0), palette.color(QPalette::Dark));
        QCOMPARE(picture.atDevice(1, 1), palette.color(QPalette::Shadow));
        QCOMPARE(picture.atDevice(400, 368), palette.color(QPalette::Light));
        QCOMPARE(picture.atDevice(399, 367), palette.color(QPalette::Midlight));

        // One-pixel lines after each 18-pixel cell, and the window colour
        // past the last cells.
        for (int c = 0; c < grid.ColCount(); ++c) {
            QCOMPARE(picture.at(c * 19 + 18, 40), silver);
            QCOMPARE(picture.at(c * 19 + 17, 40), window);
        }
        for (int r = 0; r < grid.RowCount(); ++r)
            QCOMPARE(picture.at(50, r * 19 + 18), silver);
        QCOMPARE(picture.at(6 * 19 + 5, 10), window);
        QCOMPARE(picture.at(10, 5 * 19 + 5), window);
        QCOMPARE(picture.at(396, 364), window);

        // The text's top left lies 2 px in from the cell's left and top edges,
        // to the pixel; it is in the window-text colour; an empty cell shows
        // nothing.
        const ui::TRect cell = grid.CellRect(1, 1);
        const QRect ink = picture.ink(cell, window);
        QCOMPARE(ink.topLeft(), QPoint(cell.Left + 2, cell.Top + 2) + inkOrigin("X", grid.Font(), window));
        QVERIFY(test::near(picture.strongest(cell, window), systemColor(ui::clWindowText)));
        QVERIFY(picture.ink(grid.CellRect(2, 1), window).isEmpty());
    }

    // A cell never written reads the empty text, also one that a resize
    // added or cut off and brought back; the others keep their texts.
    void cellsNeverWrittenReadEmpty()
    {
        ui::TStringGrid& grid = form().grid;
        for (int r = 0; r < grid.RowCount(); ++r)
            for (int c = 0; c < grid.ColCount(); ++c)
                QCOMPARE(grid.Cells(c, r), std::string_view(""));
        grid.setCells(1, 1, "*");
        grid.setCells(5, 4, "X");
        grid.setColCount(5);
        grid.setColCount(8);
        grid.setRowCount(7);
        QCOMPARE(grid.Cells(1, 1), std::string_view("*"));
        QCOMPARE(grid.Cells(5, 4), std::string_view(""));
        QCOMPARE(grid.Cells(4, 4), std::string_view(""));
        QCOMPARE(grid.Cells(7, 6), std::string_view(""));
    }

    // Every text the game shows, and the widest and deepest letters, stay
    // inside their 18 x 18 cell drawn 2 px in.
    void cellTextFitsTheCell()
    {
        ui::TStringGrid& grid = form().grid;
        const char* texts[] = {"*", "X", "P", "F", "~", "W", "g", "@"};
        for (int i = 0; i < 8; ++i)
            grid.setCells(i % 6, 1 + i / 6, texts[i]);
        form().button.SetFocus();
        form().Show();
        const GridPicture picture(grid);
        for (int i = 0; i < 8; ++i) {
            const ui::TRect cell = grid.CellRect(i % 6, 1 + i / 6);
            const QRect ink = picture.ink(cell, systemColor(ui::clWindow));
            QVERIFY2(!ink.isEmpty(), texts[i]);
            QVERIFY2(ink.left() >= cell.Left + 2 && ink.top() >= cell.Top + 2, texts[i]);
            QVERIFY2(ink.right() < cell.Right && ink.bottom() < cell.Bottom, texts[i]);
        }
    }

    // Selected cells take the highlight colours; the current cell keeps the
    // normal colours and gets the focus frame only while the grid is the
    // window's active control.
    void selectionColoursFollowTheFocus_data()
    {
        QTest::addColumn<bool>("gridFocused");
        QTest::newRow("focus on the grid") << true;
        QTest::newRow("focus on the button") << false;
    }
    void selectionColoursFollowTheFocus()
    {
        QFETCH(bool, gridFocused);
        ui::TStringGrid& grid = form().grid;
        for (int c = 0; c < 6; ++c)
            for (int r = 0; r < 5; ++r)
                grid.setCells(c, r, "X");
        grid.setCol(1);
        grid.setRow(1);
        QTest::keyClick(&test::widget(grid), Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&test::widget(grid), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(grid.Selection(), (ui::TGridRect {1, 1, 2, 2}));
        QVERIFY(test::showActive(form()));
        if (!gridFocused)
            form().button.SetFocus();
        QCOMPARE(grid.Focused(), gridFocused);

        const GridPicture picture(grid);
        const QColor highlight = systemColor(ui::clHighlight);
        const QColor window = systemColor(ui::clWindow);
        // Right of the glyph, the cell's background.
        const auto background = [&](int c, int r) {
            const ui::TRect rect = grid.CellRect(c, r);
            return picture.at(rect.Left + 14, rect.Top + 9);
        };
        // Antialiased text reaches its own colour only nearly.
        const auto textColour
            = [&](int c, int r, const QColor& on) { return picture.strongest(grid.CellRect(c, r), on); };
        for (auto [c, r] : {std::pair {1, 1}, {2, 1}, {1, 2}}) {
            QCOMPARE(background(c, r), highlight);
            QVERIFY(test::near(textColour(c, r, highlight), systemColor(ui::clHighlightText)));
        }
        QVERIFY(test::near(textColour(3, 1, window), systemColor(ui::clWindowText)));
        QCOMPARE(background(3, 1), window);
        QCOMPARE(background(0, 2), window);

        const ui::TRect current = grid.CellRect(2, 2);
        QCOMPARE(background(2, 2), gridFocused ? window : highlight);
        // The frame's corner pixel (38 + 38 is even) is inverted.
        QCOMPARE(picture.at(current.Left, current.Top), gridFocused ? test::inverted(window) : highlight);
    }

    // The handler paints after the grid's own drawing of the cell, text
    // included, and the focus frame comes after the handler: every other
    // pixel of the cell's inside edge inverted, one pixel wide, nothing else.
    void drawCellComesBetweenTheCellAndItsFocusFrame()
    {
        const QColor enemy(75, 10, 148);
        ui::TStringGrid& grid = form().grid;
        std::vector<ui::TGridDrawState> states(30);
        grid.OnDrawCell
            = [&](ui::TObject& sender, int col, int row, const ui::TRect& rect, ui::TGridDrawState state) {
                  QCOMPARE(&sender, static_cast<ui::TObject*>(&grid));
                  QCOMPARE(rect, grid.CellRect(col, row));
                  states[std::size_t(row * 6 + col)] = state;
                  if (grid.Cells(col, row) == "F") {
                      grid.Canvas().Brush().setColor(ui::RGBColor(75, 10, 148));
                      grid.Canvas().FillRect(rect);
                  }
              };
        grid.setCells(3, 2, "F");
        grid.setCells(4, 2, "F");
        grid.setCol(3);
        grid.setRow(2);
        QVERIFY(test::showActive(form()));

        const GridPicture picture(grid);
        const ui::TRect cell = grid.CellRect(3, 2);
        for (int y = cell.Top; y < cell.Bottom; ++y) {
            for (int x = cell.Left; x < cell.Right; ++x) {
                const bool edge
                    = x == cell.Left || x == cell.Right - 1 || y == cell.Top || y == cell.Bottom - 1;
                const QColor expected = edge && (x + y) % 2 == 0 ? test::inverted(enemy) : enemy;
                QVERIFY2(picture.at(x, y) == expected, qPrintable(QString("at %1,%2").arg(x).arg(y)));
            }
        }
        // The lines around it are untouched, and the cell beside it, not
        // current, is the plain square.
        QCOMPARE(picture.at(cell.Left - 1, cell.Top + 5), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(picture.at(cell.Right, cell.Top), QColor(0xC0, 0xC0, 0xC0));
        QVERIFY(picture.ink(grid.CellRect(4, 2), enemy).isEmpty());

        QCOMPARE(states[2 * 6 + 3], ui::gdFocused);
        QCOMPARE(states[2 * 6 + 4], 0u);

        // Focus elsewhere: the current cell is selected, so the square shows
        // plain again, no frame.
        form().button.SetFocus();
        QVERIFY(QTest::qWaitFor([&] { return states[2 * 6 + 3] == ui::gdSelected; }));
        QVERIFY(GridPicture(grid).ink(cell, enemy).isEmpty());
    }

    // What changes on the screen is what the grid asked to repaint: cells
    // written, the current cell and range moved, the focus moved, also by the
    // program while the window is not the active one.
    void gridRepaintsWhatChanged()
    {
        ui::TStringGrid& grid = form().grid;
        SampleForm& other = app_->CreateForm<SampleForm>();
        other.SetBounds(400, 300, 300, 200);
        QVERIFY(test::showActive(form()));
        QVERIFY(QTest::qWaitForWindowExposed(&widget(form())));
        const QColor window = systemColor(ui::clWindow);
        const QColor highlight = systemColor(ui::clHighlight);
        const auto look = [&](int c, int r) {
            const ui::TRect rect = grid.CellRect(c, r);
            const GridPicture screen = GridPicture::onScreen(grid);
            // The first pixel of the top edge that a focus frame inverts.
            const int dot = rect.Left + (rect.Left + rect.Top) % 2;
            return std::pair {screen.at(dot, rect.Top), screen.at(rect.Left + 14, rect.Top + 9)};
        };
        const std::pair framed {test::inverted(window), window};
        const std::pair plain {window, window};
        const std::pair selected {highlight, highlight};

        QCOMPARE(look(0, 0), framed);
        grid.setCells(2, 2, "X");
        QVERIFY(!GridPicture::onScreen(grid).ink(grid.CellRect(2, 2), window).isEmpty());

        QTest::keyClick(&test::widget(grid), Qt::Key_Right);
        QCOMPARE(look(0, 0), plain);
        QCOMPARE(look(1, 0), framed);
        QTest::keyClick(&test::widget(grid), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(look(1, 0), selected);
        QCOMPARE(look(1, 1), framed);
        QTest::keyClick(&test::widget(grid), Qt::Key_Down);
        QCOMPARE(look(1, 0), plain);

        form().button.SetFocus();
        QCOMPARE(look(1, 2), selected);

        QVERIFY(test::showActive(other));
        QVERIFY(!widget(form()).isActiveWindow());
        grid.SetFocus();
        QCOMPARE(look(1, 2), framed);
        form().button.SetFocus();
        QCOMPARE(look(1, 2), selected);

        grid.setColCount(3);
        QCOMPARE(look(4, 0), plain);
        QCOMPARE(GridPicture::onScreen(grid).at(3 * 19 + 5, 5), window);
    }

    // Each row is a script of mouse and key actions on the grid, in cells:
    // "click c r", "shift-click c r", "right-click c r", "drag c r c r",
    // "click-line" (between two cells), "click-past" (beyond the last
    // column), "tab" (the focus moves on to the memo), and arrow keys, with
    // "shift+" for extending.
    void selectionFollowsMouseAndArrows_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QPoint>("current");
        QTest::addColumn<QRect>("selection");

        QTest::newRow("start") << QStringList {} << QPoint(0, 0) << QRect(0, 0, 1, 1);
        QTest::newRow("arrows") << QStringList {"right", "right", "down"} << QPoint(2, 1)
                                << QRect(2, 1, 1, 1);
        QTest::newRow("arrows stop at the edges")
            << QStringList {"left", "up", "down", "down", "down", "down", "down", "down"} << QPoint(0, 4)
            << QRect(0, 4, 1, 1);
        QTest::newRow("shift with arrows extends") << QStringList {"right", "shift+right", "shift+down",
            "shift+down"} << QPoint(2, 2) << QRect(1, 0, 2, 3);
        QTest::newRow("extending back past the anchor") << QStringList {"right", "right", "shift+left",
            "shift+left"} << QPoint(0, 0) << QRect(0, 0, 3, 1);
        QTest::newRow("a plain arrow drops the range")
            << QStringList {"shift+right", "shift+down", "right"} << QPoint(2, 1) << QRect(2, 1, 1, 1);
        QTest::newRow("click") << QStringList {"click 3 2"} << QPoint(3, 2) << QRect(3, 2, 1, 1);
        QTest::newRow("shift-click extends from the last click")
            << QStringList {"click 1 1", "shift-click 3 2"} << QPoint(3, 2) << QRect(1, 1, 3, 2);
        QTest::newRow("drag") << QStringList {"drag 1 1 4 3"} << QPoint(4, 3) << QRect(1, 1, 4, 3);
        QTest::newRow("drag up and left")
            << QStringList {"drag 4 3 2 0"} << QPoint(2, 0) << QRect(2, 0, 3, 4);
        QTest::newRow("click on a grid line changes nothing")
            << QStringList {"click 2 2", "click-line"} << QPoint(2, 2) << QRect(2, 2, 1, 1);
        QTest::newRow("click past the cells changes nothing")
            << QStringList {"click 2 2", "click-past"} << QPoint(2, 2) << QRect(2, 2, 1, 1);
        QTest::newRow("right click selects nothing")
            << QStringList {"click 2 2", "right-click 4 4"} << QPoint(2, 2) << QRect(2, 2, 1, 1);
        QTest::newRow("arrows go on from a click")
            << QStringList {"click 4 1", "shift+down"} << QPoint(4, 2) << QRect(4, 1, 1, 2);
        QTest::newRow("after tab the arrows are not the grid's")
            << QStringList {"tab", "right"} << QPoint(0, 0) << QRect(0, 0, 1, 1);
        QTest::newRow("after tab a click gives the grid the keys back")
            << QStringList {"tab", "click 1 1", "right"} << QPoint(2, 1) << QRect(2, 1, 1, 1);
    }
    void selectionFollowsMouseAndArrows()
    {
        QFETCH(QStringList, actions);
        QFETCH(QPoint, current);
        QFETCH(QRect, selection);
        ui::TStringGrid& grid = form().grid;
        QVERIFY(test::showActive(form()));
        QWidget& w = widget(grid);
        const auto centre = [&](int c, int r) {
            const ui::TRect rect = grid.CellRect(c, r);
            return QPoint(rect.Left + 9 + GridPicture::edge, rect.Top + 9 + GridPicture::edge);
        };
        const std::map<QString, Qt::Key> arrows {
            {"left", Qt::Key_Left}, {"right", Qt::Key_Right}, {"up", Qt::Key_Up}, {"down", Qt::Key_Down}};

        for (const QString& action : actions) {
            const QStringList word = action.split(' ');
            const auto cell = [&](int at) { return centre(word[at].toInt(), word[at + 1].toInt()); };
            if (word[0] == "click") {
                QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, cell(1));
            } else if (word[0] == "shift-click") {
                QTest::mouseClick(&w, Qt::LeftButton, Qt::ShiftModifier, cell(1));
            } else if (word[0] == "right-click") {
                QTest::mouseClick(&w, Qt::RightButton, Qt::NoModifier, cell(1));
            } else if (word[0] == "drag") {
                QTest::mousePress(&w, Qt::LeftButton, Qt::NoModifier, cell(1));
                QTest::mouseMove(&w, (cell(1) + cell(3)) / 2);
                QTest::mouseMove(&w, cell(3));
                QTest::mouseRelease(&w, Qt::LeftButton, Qt::NoModifier, cell(3));
            } else if (word[0] == "click-line") {
                QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(2 * 19 + 18 + 2, 30));
            } else if (word[0] == "click-past") {
                QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(6 * 19 + 5, 30));
            } else if (word[0] == "tab") {
                test::typeKey(form(), Qt::Key_Tab);
            } else if (word[0].startsWith("shift+")) {
                test::typeKey(form(), arrows.at(word[0].mid(6)), Qt::ShiftModifier);
            } else {
                test::typeKey(form(), arrows.at(word[0]));
            }
        }
        QCOMPARE(QPoint(grid.Col(), grid.Row()), current);
        const ui::TGridRect s = grid.Selection();
        QCOMPARE(QRect(QPoint(s.Left, s.Top), QPoint(s.Right, s.Bottom)), selection);
        QVERIFY(form().typed.empty());
    }

    // Through the window's own focus routing: characters reach OnKeyPress as
    // code points, keys that type none never do, and nothing in the grid
    // changes for a character.
    // The table every back end runs, as Qt key events: the Qt key standing for
    // the virtual key, the modifiers, and the text X11 gives the press.
    void onlyTypedCharactersReachOnKeyPress_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::u32string>("typed");

        for (const keycases::KeyCase& press : keycases::all) {
            const QString text = QString::fromUcs4(press.platformText.data(), qsizetype(press.platformText.size()));
            Qt::KeyboardModifiers modifiers;
            if (press.shift & ui::ssShift)
                modifiers |= Qt::ShiftModifier;
            if (press.shift & ui::ssCtrl)
                modifiers |= Qt::ControlModifier;
            if (press.shift & ui::ssAlt)
                modifiers |= Qt::AltModifier;
            QTest::newRow(std::string(press.name).c_str())
                << qtKeyFor(press.key, text) << int(modifiers) << text << std::u32string(press.typed);
        }
        QTest::newRow("tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << QString("\t") << std::u32string();
    }
    void onlyTypedCharactersReachOnKeyPress()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(std::u32string, typed);
        ui::TStringGrid& grid = form().grid;
        grid.setCells(2, 2, "*");
        grid.setCol(2);
        grid.setRow(2);
        QVERIFY(test::showActive(form()));
        QCOMPARE(test::focusIn(form()), &widget(grid));

        test::typeText(form(), Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(std::u32string(form().typed.begin(), form().typed.end()), typed);
        if (!typed.empty()) {
            QCOMPARE(QPoint(grid.Col(), grid.Row()), QPoint(2, 2));
            QCOMPARE(grid.Cells(2, 2), std::string_view("*"));
            QCOMPARE(form().clicks, 0);
        }
    }

    void inputMethodCommitsTypeEachCharacter()
    {
        QVERIFY(test::showActive(form()));
        QInputMethodEvent commit;
        commit.setCommitString(QString("ñ€😀"));
        QApplication::sendEvent(&widget(form().grid), &commit);
        QCOMPARE(std::u32string(form().typed.begin(), form().typed.end()), std::u32string(U"ñ€😀"));
    }

    // Focus starts on the first control in the tab order; Tab follows the
    // order, wraps, skips hidden controls and those without a tab stop, and
    // is never typed into the grid or the memo.
    void tabFollowsTheTabOrder_data()
    {
        QTest::addColumn<bool>("memoVisible");
        QTest::addColumn<bool>("buttonStops");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<QStringList>("path");
        QTest::newRow("hidden memo skipped") << false << true << false << QStringList {"button", "grid"};
        QTest::newRow("visible memo reached")
            << true << true << false << QStringList {"memo", "button", "grid"};
        QTest::newRow("backwards") << true << true << true << QStringList {"button", "memo", "grid"};
        QTest::newRow("no tab stop") << true << false << false << QStringList {"memo", "grid"};
    }
    void tabFollowsTheTabOrder()
    {
        QFETCH(bool, memoVisible);
        QFETCH(bool, buttonStops);
        QFETCH(bool, backwards);
        QFETCH(QStringList, path);
        form().memo.setVisible(memoVisible);
        form().button.setTabStop(buttonStops);
        QVERIFY(test::showActive(form()));
        const std::map<QWidget*, QString> names {{&widget(form().grid), "grid"},
            {&widget(form().memo), "memo"}, {&widget(form().button), "button"}};
        const auto focus
            = [&] { return names.count(test::focusIn(form())) ? names.at(test::focusIn(form())) : "?"; };

        QCOMPARE(focus(), QString("grid"));
        QVERIFY(form().grid.Focused());
        QStringList walked;
        for (int i = 0; i < path.size(); ++i) {
            test::typeKey(form(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                backwards ? Qt::ShiftModifier : Qt::NoModifier);
            walked << focus();
        }
        QCOMPARE(walked, path);
        QVERIFY(form().typed.empty());
        QCOMPARE(form().memo.Lines().Count(), 0);
    }

    // The button is pressed by the mouse, by Space while it has the focus,
    // and by Enter on itself as a classic push button is; never from the grid.
    void buttonClicks_data()
    {
        QTest::addColumn<bool>("onButton");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("clicks");
        QTest::newRow("space on the button") << true << int(Qt::Key_Space) << 1;
        QTest::newRow("enter on the button") << true << int(Qt::Key_Return) << 1;
        QTest::newRow("a letter on the button") << true << int(Qt::Key_A) << 0;
        QTest::newRow("space in the grid") << false << int(Qt::Key_Space) << 0;
        QTest::newRow("enter in the grid") << false << int(Qt::Key_Return) << 0;
        QTest::newRow("keypad enter in the grid") << false << int(Qt::Key_Enter) << 0;
        QTest::newRow("escape in the grid") << false << int(Qt::Key_Escape) << 0;
    }
    void buttonClicks()
    {
        QFETCH(bool, onButton);
        QFETCH(int, key);
        QFETCH(int, clicks);
        QVERIFY(test::showActive(form()));
        if (onButton)
            form().button.SetFocus();
        QCOMPARE(form().button.Focused(), onButton);
        test::typeKey(form(), Qt::Key(key));
        QCOMPARE(form().clicks, clicks);
    }

    void buttonClicksByMouse()
    {
        QVERIFY(test::showActive(form()));
        auto& button = static_cast<QPushButton&>(widget(form().button));
        QVERIFY(!button.autoDefault() && !button.isDefault());
        QCOMPARE(button.text(), QString("press"));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(form().clicks, 1);
    }

    // Width and height follow the caption and font; the left edge and top
    // stay where they were put; the whole text shows.
    void labelFollowsItsCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("height");
        QTest::newRow("score in the big font") << "score" << -21;
        QTest::newRow("a number in the big font") << "-123" << -21;
        QTest::newRow("a long caption") << "a much longer caption than before" << -11;
        QTest::newRow("empty") << "" << -11;
    }
    void labelFollowsItsCaption()
    {
        QFETCH(QString, caption);
        QFETCH(int, height);
        ui::TLabel& label = form().label;
        label.SetBounds(416, 8, 48, 25);
        label.setFont({"MS Sans Serif", height, ui::clWindowText});
        label.setCaption(caption.toStdString());
        form().Show();

        QCOMPARE(label.Left(), 416);
        QCOMPARE(label.Top(), 8);
        QCOMPARE(widget(label).geometry(), QRect(416, 8, label.Width(), label.Height()));
        QVERIFY(label.Height() >= -height);
        QVERIFY(label.Height() <= -height * 3 / 2);
        const QImage image = widget(label).grab().toImage();
        QRect ink;
        const QColor face = systemColor(ui::clBtnFace);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != face)
                    ink |= QRect(x, y, 1, 1);
        if (caption.isEmpty()) {
            QCOMPARE(label.Width(), 0);
            return;
        }
        // The text fills the width, less at most a few pixels of bearing.
        QVERIFY2(ink.left() <= 2 && ink.right() >= label.Width() - 4 && ink.right() < label.Width(),
            qPrintable(QString("ink %1..%2 in %3").arg(ink.left()).arg(ink.right()).arg(label.Width())));
        QVERIFY(ink.top() >= 0 && ink.bottom() < label.Height());

        const int before = label.Width();
        label.setCaption((caption + caption).toStdString());
        QVERIFY(label.Width() > before);
        QCOMPARE(label.Left(), 416);

        // Moving it keeps the size the caption gives.
        const int width = label.Width();
        label.SetBounds(20, 30, 200, 100);
        QCOMPARE(label.BoundsRect(), (ui::TRect {20, 30, 20 + width, 30 + label.Height()}));
        QVERIFY(label.Height() < 100);
    }

    // "MS Sans Serif" is not on the machine: a sans font stands in at the
    // same pixel heights.
    void fontsKeepTheirPixelHeights_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("pixels");
        QTest::newRow("window font") << -11 << 11;
        QTest::newRow("score font") << -21 << 21;
    }
    void fontsKeepTheirPixelHeights()
    {
        QFETCH(int, height);
        QFETCH(int, pixels);
        const QFont font = ui::qt::toQFont({"MS Sans Serif", height, ui::clWindowText});
        const QFontInfo info(font);
        QCOMPARE(info.pixelSize(), pixels);
        QVERIFY2(info.family() == "DejaVu Sans" || info.family() == "Liberation Sans"
                || info.family() == "Arimo" || info.family() == "MS Sans Serif",
            qPrintable(info.family()));
        form().label.setFont({"MS Sans Serif", height, ui::clWindowText});
        QCOMPARE(QFontInfo(widget(form().label).font()).pixelSize(), pixels);
    }

    void onShowRunsOnceJustBeforeTheFirstShow()
    {
        int shows = 0;
        bool visibleInHandler = false;
        int paintedBefore = -1;
        int painted = 0;
        form().grid.OnDrawCell
            = [&](ui::TObject&, int, int, const ui::TRect&, ui::TGridDrawState) { ++painted; };
        // A handler that puts the focus somewhere keeps it there.
        form().OnShow = [&](ui::TObject&) {
            form().button.SetFocus();
            ++shows;
            visibleInHandler = form().Visible();
            paintedBefore = painted;
        };
        QCOMPARE(shows, 0);
        QVERIFY(test::showActive(form()));
        QCOMPARE(shows, 1);
        QVERIFY(visibleInHandler);
        QCOMPARE(paintedBefore, 0);
        QTRY_VERIFY(painted > 0);
        QVERIFY(form().button.Focused());

        form().Hide();
        QVERIFY(!form().Visible());
        form().Show();
        widget(form()).showMinimized();
        QCoreApplication::processEvents();
        widget(form()).showNormal();
        QShowEvent again;
        QApplication::sendEvent(&widget(form()), &again);
        QCoreApplication::processEvents();
        QCOMPARE(shows, 1);
        QVERIFY(form().Visible());
    }

    void formShowsItsSettings()
    {
        form().SetBounds(452, 238, 490, 466);
        form().setCaption("tela");
        form().Show();
        QWidget& w = widget(form());
        // Even before the window is activated, the first control in the tab
        // order is the form's active control.
        QVERIFY(!w.isActiveWindow());
        QVERIFY(form().grid.Focused());
        QCOMPARE(w.windowTitle(), QString("tela"));
        // The frame the platform reports is part of the outer size.
        QCOMPARE(w.frameGeometry(), QRect(452, 238, 490, 466));
        const QMargins frame = w.windowHandle()->frameMargins();
        QCOMPARE(w.size(), QSize(490 - frame.left() - frame.right(), 466 - frame.top() - frame.bottom()));
        QCOMPARE(form().BoundsRect(), (ui::TRect {452, 238, 942, 704}));
        const Qt::WindowFlags flags = w.windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(w.minimumSize() != w.maximumSize());
        QCOMPARE(w.grab().toImage().pixelColor(280, 190), systemColor(ui::clBtnFace));
        // The classic style, in the classic scheme rather than the desktop's.
        QCOMPARE(QApplication::style()->name().toLower(), QString("windows"));
        for (auto [color, classic] : {std::pair {ui::clBtnFace, QColor(212, 208, 200)},
                 {ui::clWindow, QColor(255, 255, 255)}, {ui::clHighlight, QColor(10, 36, 106)},
                 {ui::clWindowText, QColor(0, 0, 0)}, {ui::clBtnShadow, QColor(128, 128, 128)},
                 {ui::cl3DDkShadow, QColor(64, 64, 64)}})
            QCOMPARE(systemColor(color), classic);
    }

    // The title bar's close button on the main form ends the loop; the window
    // stays until the program ends. Another form is only hidden, and while a
    // box is open nothing closes.
    void closingTheMainFormEndsTheLoop()
    {
        SampleForm& other = app_->CreateForm<SampleForm>();
        LoopGuard guard;
        bool otherHidden = false;
        bool closedDuringBox = false;
        QTimer::singleShot(0, [&] {
            other.Show();
            widget(other).close();
            otherHidden = !other.Visible() && !app_->Terminated();
            const BoxAnswerer answerer([&](QMessageBox&) {
                widget(form()).close();
                closedDuringBox = app_->Terminated();
            });
            app_->MessageBox("text", "caption", ui::MB_OK);
            QVERIFY(!app_->Terminated());
            widget(form()).close();
        });
        app_->Run();
        QVERIFY(!guard.fired());
        QVERIFY(otherHidden);
        QVERIFY(!closedDuringBox);
        QVERIFY(app_->Terminated());
        QVERIFY(form().Visible());
    }

    // Terminate from inside a handler takes effect once the handler returns.
    void terminateInsideAHandlerEndsTheLoopAfterIt()
    {
        LoopGuard guard;
        ui::TTimer timer;
        int ticks = 0;
        bool handlerFinished = false;
        timer.setInterval(10);
        timer.OnTimer = [&](ui::TObject&) {
            ++ticks;
            ui::Application().Terminate();
            handlerFinished = true;
        };
        app_->Run();
        QVERIFY(!guard.fired());
        QCOMPARE(ticks, 1);
        QVERIFY(handlerFinished);
    }

    // SIGTERM, SIGINT and SIGHUP end the loop as Terminate does, a modal
    // box's loop too; with the application object gone, the handlers that
    // were there before are back.
    void terminationSignalsEndTheLoop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("duringBox");
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGINT while a box is open") << int(SIGINT) << true;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false;
    }
    void terminationSignalsEndTheLoop()
    {
        QFETCH(int, signal);
        QFETCH(bool, duringBox);
        form_ = nullptr;
        app_.reset();
        struct sigaction outside { };
        QCOMPARE(::sigaction(signal, nullptr, &outside), 0);

        app_ = std::make_unique<ui::TApplication>();
        app_->Initialize();
        form_ = &app_->CreateForm<SampleForm>();
        struct sigaction inside { };
        QCOMPARE(::sigaction(signal, nullptr, &inside), 0);
        QVERIFY(inside.sa_handler != outside.sa_handler);

        LoopGuard guard;
        bool boxReturned = false;
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(20, [signal] { ::raise(signal); });
            if (duringBox) {
                app_->MessageBox("text", "caption", ui::MB_OK);
                boxReturned = true;
            }
        });
        app_->Run();
        QVERIFY(!guard.fired());
        QVERIFY(app_->Terminated());
        QCOMPARE(boxReturned, duringBox);

        form_ = nullptr;
        app_.reset();
        struct sigaction after { };
        QCOMPARE(::sigaction(signal, nullptr, &after), 0);
        QVERIFY(after.sa_handler == outside.sa_handler);
    }

    // One OK button, no icon, the caption as title, modal to the whole
    // program: a key typed into the form while the box is open goes nowhere.
    void messageBoxIsModalWithOneOkButton()
    {
        QVERIFY(test::showActive(form()));
        bool checked = false;
        const BoxAnswerer answerer([&](QMessageBox& box) {
            checked = true;
            QCOMPARE(box.icon(), QMessageBox::NoIcon);
            QCOMPARE(box.buttons().size(), 1);
            QCOMPARE(box.standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
            QCOMPARE(box.windowTitle(), QString("Game Over"));
            QCOMPARE(box.text(), QString("the text & <b>more</b>"));
            QCOMPARE(box.textFormat(), Qt::PlainText);
            QCOMPARE(box.windowModality(), Qt::ApplicationModal);
            QVERIFY(app_->InModalBox());
            test::typeKey(form(), Qt::Key_A);
            QVERIFY(form().typed.empty());
        });
        QCOMPARE(app_->MessageBox("the text & <b>more</b>", "Game Over", ui::MB_OK), ui::IDOK);
        QVERIFY(checked);
        QVERIFY(!app_->InModalBox());
    }

    void memoKeepsItsLines()
    {
        ui::TMemo& memo = form().memo;
        QCOMPARE(memo.Lines().Count(), 0);
        memo.Lines().Add("log");
        QCOMPARE(memo.Lines().Count(), 1);
        for (int i = 0; i < 40; ++i)
            memo.Lines().Add(std::to_string(i));
        memo.Lines().Add("");
        QCOMPARE(memo.Lines().Count(), 42);
        QCOMPARE(memo.Lines()[0], std::string("log"));
        QCOMPARE(memo.Lines()[40], std::string("39"));
        QCOMPARE(memo.Lines()[41], std::string());
        QCOMPARE(memo.Lines()[42], std::string());
        memo.Lines().Clear();
        QCOMPARE(memo.Lines().Count(), 0);
        memo.Lines().Add("");
        QCOMPARE(memo.Lines().Count(), 1);
    }

    void memoScrollBarAndVisibility()
    {
        ui::TMemo& memo = form().memo;
        auto& edit = static_cast<QPlainTextEdit&>(widget(memo));
        memo.Lines().Add("log");
        form().Show();
        QVERIFY(memo.Visible());
        QVERIFY(!edit.verticalScrollBar()->isVisible());
        memo.setScrollBars(ui::TScrollStyle::ssVertical);
        QTRY_VERIFY(edit.verticalScrollBar()->isVisible());
        QVERIFY(!edit.horizontalScrollBar()->isVisible());
        memo.setVisible(false);
        QVERIFY(!memo.Visible());
        QVERIFY(!edit.isVisible());
    }

    // A hidden memo keeps its lines to itself; whoever shows it must see them all,
    // and lines added while it shows must follow at once.
    void memoShowsTheLinesAddedWhileHidden()
    {
        ui::TMemo& memo = form().memo;
        auto& edit = static_cast<QPlainTextEdit&>(widget(memo));
        memo.setVisible(false);
        form().Show();
        memo.Lines().Add("log");
        memo.Lines().Add("-1");
        memo.Lines().Add("");
        memo.setVisible(true);
        QCOMPARE(edit.toPlainText(), QString("log\n-1\n"));
        memo.Lines().Add("1");
        QCOMPARE(edit.toPlainText(), QString("log\n-1\n\n1"));
        memo.setVisible(false);
        memo.Lines().Add("0");
        memo.setVisible(true);
        QCOMPARE(edit.toPlainText(), QString("log\n-1\n\n1\n0"));
    }

    void timerFiresOnlyWhileEnabled()
    {
        ui::TTimer timer;
        int ticks = 0;
        timer.OnTimer = [&](ui::TObject&) { ++ticks; };
        timer.setEnabled(false);
        timer.setInterval(20);
        QTest::qWait(60);
        QCOMPARE(ticks, 0);
        timer.setEnabled(true);
        QTRY_VERIFY(ticks >= 2);
        timer.setEnabled(false);
        const int stopped = ticks;
        QTest::qWait(60);
        QCOMPARE(ticks, stopped);
    }

    // On a screen of twice the pixel density (QT_SCALE_FACTOR=2) positions,
    // sizes, lines, fills and text all scale, while the layer's coordinates
    // stay 96-ppi pixels. Qt reads the factor once, as the application starts,
    // so the run at twice the density is this case again in a process of its own.
    void layoutScalesWithTheScreen()
    {
        const int factor = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
            ? qEnvironmentVariableIntValue("QT_SCALE_FACTOR")
            : 1;
        ui::TStringGrid& grid = form().grid;
        grid.SetBounds(8, 8, 401, 369);
        grid.setCells(1, 1, "X");
        grid.OnDrawCell = [&](ui::TObject&, int col, int row, const ui::TRect& rect, ui::TGridDrawState) {
            if (col == 2 && row == 3) {
                grid.Canvas().Brush().setColor(ui::RGBColor(75, 10, 148));
                grid.Canvas().FillRect(rect);
            }
        };
        form().SetBounds(452, 238, 490, 466);
        form().button.SetFocus();
        form().Show();
        QCOMPARE(widget(form()).devicePixelRatio(), qreal(factor));
        QCOMPARE(widget(form()).windowHandle()->screen()->devicePixelRatio(), qreal(factor));

        QCOMPARE(widget(form()).frameGeometry(), QRect(452, 238, 490, 466));
        QCOMPARE(widget(form()).grab().toImage().size(), widget(form()).size() * factor);
        QCOMPARE(form().BoundsRect(), (ui::TRect {452, 238, 942, 704}));
        QCOMPARE(grid.BoundsRect(), (ui::TRect {8, 8, 409, 377}));

        const GridPicture picture(grid);
        QCOMPARE(picture.image().size(), QSize(401, 369) * factor);
        // The square fills its cell and nothing more: probe one pixel around.
        const ui::TRect square = grid.CellRect(2, 3);
        const ui::TRect around {square.Left - 1, square.Top - 1, square.Right + 1, square.Bottom + 1};
        const QRect fill = picture.matching(around, QColor(75, 10, 148));
        QCOMPARE(fill, QRect(QPoint(square.Left, square.Top) * factor, QSize(18, 18) * factor));
        for (int d = 0; d < factor; ++d) {
            QCOMPARE(picture.atDevice((2 + 18) * factor + d, 30 * factor), QColor(0xC0, 0xC0, 0xC0));
        }
        // The sunken edge is two 96-ppi pixels wide.
        QCOMPARE(picture.atDevice(2 * factor - 1, 40), QApplication::palette().color(QPalette::Shadow));

        const ui::TRect cell = grid.CellRect(1, 1);
        const QRect ink = picture.ink(cell, systemColor(ui::clWindow));
        const int capHeight = QFontMetrics(ui::qt::toQFont(grid.Font())).tightBoundingRect("X").height();
        QVERIFY2(qAbs(ink.height() - capHeight * factor) <= factor,
            qPrintable(QString("ink %1, cap height %2").arg(ink.height()).arg(capHeight)));
        QVERIFY(ink.left() >= (cell.Left + 2) * factor - 1);

        if (factor == 1) {
            QProcess scaled;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("QT_SCALE_FACTOR", "2");
            scaled.setProcessEnvironment(environment);
            scaled.setProcessChannelMode(QProcess::MergedChannels);
            scaled.start(QCoreApplication::applicationFilePath(), {QTest::currentTestFunction()});
            const bool finished = scaled.waitForFinished(60000);
            if (!finished)
                scaled.kill();
            const QByteArray output = scaled.readAll();
            QVERIFY2(finished && scaled.exitStatus() == QProcess::NormalExit && scaled.exitCode() == 0,
                output.constData());
        }
    }
};

QTEST_MAIN(ComponentsTest)
#include "components_test.moc"
