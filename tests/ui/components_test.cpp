// SPDX-License-Identifier: MIT
// The component layer on Qt, driven through small forms of its own: what the
// grid paints, how selection, keys and focus move, the other controls, the
// form's life and the application's loop and message box.
#include "ui_test_support.h"

#include "../support/key_cases.h"
#include "../support/life_cases.h"
#include "../support/paint_cases.h"
#include "../support/sample_cases.h"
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
#include <functional>
#include <memory>
#include <optional>

using support::BoxAnswerer;
using support::LoopGuard;
using test::GridPicture;
using test::SampleForm;
using test::widget;

Q_DECLARE_METATYPE(std::u32string)

namespace {

// Qt's keys and the virtual keys they stand for: every row of the shared key
// table (its qtKey) and these, which the table cannot press on every
// platform: Tab moves the focus, Qt gives Shift+Tab and the keypad's Enter
// keys of their own, Alt alone opens Windows' menu, and a key of no virtual
// key of its own (an input method's) stands for none.
struct QtKeyPair {
    Qt::Key qt;
    int virtualKey;
};
constexpr QtKeyPair qtOnlyKeys[] = {
    {Qt::Key_Tab, 0x09},
    {Qt::Key_Backtab, 0x09},
    {Qt::Key_Enter, 0x0D},
    {Qt::Key_Alt, 0x12},
    {Qt::Key_unknown, 0},
};

// The Qt key of a virtual key: the shared table's, else one of Qt's own.
Qt::Key qtKeyOf(int virtualKey)
{
    for (const keycases::KeyCase& press : keycases::all)
        if (press.key == virtualKey && virtualKey != 0)
            return Qt::Key(press.qtKey);
    for (const QtKeyPair& pair : qtOnlyKeys)
        if (pair.virtualKey == virtualKey)
            return pair.qt;
    return Qt::Key_unknown;
}

Qt::KeyboardModifiers modifiersOf(ui::TShiftState shift)
{
    Qt::KeyboardModifiers modifiers;
    if (shift & ui::ssShift)
        modifiers |= Qt::ShiftModifier;
    if (shift & ui::ssCtrl)
        modifiers |= Qt::ControlModifier;
    if (shift & ui::ssAlt)
        modifiers |= Qt::AltModifier;
    return modifiers;
}

// The shared cases of the sample form on Qt: keys through the window's focus
// routing, the mouse on the grid's widget, past its 2-pixel sunken edge.
class QtDriver final : public samplecases::Driver {
public:
    explicit QtDriver(SampleForm& form)
        : form_(form)
    {
    }
    SampleForm& start(const std::function<void(SampleForm&)>& prepare) override
    {
        prepare(form_);
        shown = test::showActive(form_) && QTest::qWaitForWindowExposed(&widget(form_));
        return form_;
    }
    void key(int virtualKey, ui::TShiftState shift) override
    {
        // Qt gives Shift+Tab a key of its own.
        const Qt::Key key
            = virtualKey == ui::vkTab && (shift & ui::ssShift) ? Qt::Key_Backtab : qtKeyOf(virtualKey);
        Q_ASSERT(key != Qt::Key_unknown);
        test::typeKey(form_, key, modifiersOf(shift));
    }
    void mouseDown(int x, int y, ui::TShiftState shift) override
    {
        QTest::mousePress(&grid(), Qt::LeftButton, modifiersOf(shift), at(x, y));
    }
    void mouseMove(int x, int y) override { QTest::mouseMove(&grid(), at(x, y)); }
    void mouseUp(int x, int y) override
    {
        QTest::mouseRelease(&grid(), Qt::LeftButton, Qt::NoModifier, at(x, y));
    }
    void click(int x, int y, ui::TShiftState shift) override
    {
        QTest::mouseClick(&grid(), Qt::LeftButton, modifiersOf(shift), at(x, y));
    }
    bool rightClick(int x, int y) override
    {
        QTest::mouseClick(&grid(), Qt::RightButton, Qt::NoModifier, at(x, y));
        return true;
    }
    std::string focus() override
    {
        const QWidget* focused = test::focusIn(form_);
        if (focused == &widget(form_.grid))
            return "grid";
        if (focused == &widget(form_.memo))
            return "memo";
        if (focused == &widget(form_.button))
            return "button";
        return "none";
    }

    bool shown = false;

private:
    QWidget& grid() { return widget(form_.grid); }
    static QPoint at(int x, int y) { return {x + GridPicture::edge, y + GridPicture::edge}; }

    SampleForm& form_;
};

QColor systemColor(ui::TColor color)
{
    return ui::qt::toQColor(color, QApplication::palette());
}

ui::TColor rgbOf(const QColor& c)
{
    return ui::RGBColor(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
}

// The shared paint cases on Qt: grabs of the grid's widget, and what the
// offscreen screen shows of it.
class QtPainter final : public paintcases::Painter {
public:
    QtPainter(ui::TApplication& app, SampleForm& form)
        : app_(app)
        , form_(form)
        , driver_(form)
    {
    }
    samplecases::Driver& driver() override { return driver_; }
    paintcases::Pixels grab() override { return pixels(GridPicture(form_.grid)); }
    paintcases::Pixels grabWhole() override
    {
        auto held = std::make_shared<const GridPicture>(form_.grid);
        return [held](int x, int y) { return rgbOf(held->atDevice(x * held->scale(), y * held->scale())); };
    }
    paintcases::Pixels screen() override { return pixels(GridPicture::onScreen(form_.grid)); }
    ui::TColor resolve(ui::TColor colour) override { return rgbOf(systemColor(colour)); }
    int textTolerance() override { return 24; }
    bool waitFor(const std::function<bool()>& done) override { return QTest::qWaitFor(done); }
    void showAnother() override
    {
        SampleForm& other = app_.CreateForm<SampleForm>();
        other.SetBounds(400, 300, 300, 200);
        anotherActive = test::showActive(other) && !widget(form_).isActiveWindow();
    }
    ui::TRect clientArea() override
    {
        const QRect area = widget(form_.grid).contentsRect();
        return {0, 0, area.width(), area.height()};
    }

    bool shown() const { return driver_.shown; }
    bool anotherActive = true;

private:
    static paintcases::Pixels pixels(GridPicture picture)
    {
        auto held = std::make_shared<const GridPicture>(std::move(picture));
        return [held](int x, int y) { return rgbOf(held->at(x, y)); };
    }

    ui::TApplication& app_;
    SampleForm& form_;
    QtDriver driver_;
};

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

// The form's life as every back end lives it, on Qt: shown again by the
// window system too, closed by its close button, the loop guarded.
class QtLife final : public lifecases::Driver {
public:
    QtLife(ui::TApplication& app, SampleForm& form)
        : app_(app)
        , form_(form)
    {
    }
    ui::TApplication& application() override { return app_; }
    SampleForm& form() override { return form_; }
    bool showActive(ui::TForm& form) override { return test::showActive(form); }
    void hideAndShowAgain(ui::TForm& form) override
    {
        form.Hide();
        form.Show();
        QWidget& window = widget(form);
        window.showMinimized();
        QCoreApplication::processEvents();
        window.showNormal();
        QShowEvent again;
        QApplication::sendEvent(&window, &again);
    }
    void settle() override
    {
        QCoreApplication::processEvents();
        // Qt paints once the window system has exposed the window.
        QTest::qWait(50);
    }
    void requestClose(ui::TForm& form) override { widget(form).close(); }
    void answerBoxes(std::function<void()> inside) override
    {
        answerer_.emplace([inside](QMessageBox&) { inside(); });
    }
    bool run(std::function<void()> act) override
    {
        const LoopGuard guard;
        QTimer::singleShot(0, guard.scope(), act);
        app_.Run();
        return !guard.fired();
    }

private:
    ui::TApplication& app_;
    SampleForm& form_;
    std::optional<BoxAnswerer> answerer_;
};

class ComponentsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ui::TApplication> app_;
    SampleForm* form_ = nullptr;

    SampleForm& form() { return *form_; }

    std::unique_ptr<QtPainter> painter_;
    QtPainter* painter()
    {
        painter_ = std::make_unique<QtPainter>(*app_, form());
        return painter_.get();
    }
    void expectNothingWrong(const std::vector<std::string>& wrong)
    {
        QVERIFY(painter_ && painter_->shown());
        std::string said;
        for (const std::string& line : wrong)
            said += line + "\n";
        QVERIFY2(wrong.empty(), said.c_str());
    }

    template <class Case> void addRows(const std::vector<Case>& cases)
    {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < cases.size(); ++i)
            QTest::newRow(std::string(cases[i].name).c_str()) << int(i);
    }
    template <class Case> void playRow(const std::vector<Case>& cases)
    {
        QFETCH(int, index);
        QtDriver driver(form());
        const samplecases::Outcome outcome = samplecases::play(cases[std::size_t(index)], driver);
        QVERIFY(driver.shown);
        if (!outcome.skipped.empty())
            QSKIP(outcome.skipped.c_str());
        std::string said;
        for (const std::string& line : outcome.wrong)
            said += line + "\n";
        QVERIFY2(outcome.wrong.empty(), said.c_str());
    }

private slots:
    void init()
    {
        app_ = std::make_unique<ui::TApplication>();
        app_->Initialize();
        form_ = &app_->CreateForm<SampleForm>();
    }
    void cleanup()
    {
        painter_.reset();
        form_ = nullptr;
        app_.reset();
    }

    // What only Qt shows: the sunken edge's colours, from the style, and the
    // text's ink placed 2 px in from the cell's edges to the pixel, as the
    // same text drawn by hand in the same font. The lines and colours are the
    // shared cases'.
    void gridPaintsItsEdgeAndTextToThePixel()
    {
        ui::TStringGrid& grid = form().grid;
        grid.SetBounds(8, 8, 401, 369);
        grid.setCells(1, 1, "X");
        QVERIFY(test::showActive(form()));
        QCOMPARE(widget(grid).contentsRect().size(), QSize(397, 365));

        const GridPicture picture(grid);
        const QColor window = systemColor(ui::clWindow);
        // The sunken edge: dark over black at the top left, white over light
        // grey at the bottom right.
        const QPalette palette = QApplication::palette();
        QCOMPARE(picture.atDevice(0, 0), palette.color(QPalette::Dark));
        QCOMPARE(picture.atDevice(1, 1), palette.color(QPalette::Shadow));
        QCOMPARE(picture.atDevice(400, 368), palette.color(QPalette::Light));
        QCOMPARE(picture.atDevice(399, 367), palette.color(QPalette::Midlight));
        QCOMPARE(picture.at(396, 364), window);

        const ui::TRect cell = grid.CellRect(1, 1);
        const QRect ink = picture.ink(cell, window);
        QCOMPARE(ink.topLeft(), QPoint(cell.Left + 2, cell.Top + 2) + inkOrigin("X", grid.Font(), window));
    }

    void gridPaintsItsSunkenEdge() { expectNothingWrong(paintcases::sunkenEdge(*painter())); }
    void gridPaintsLinesTextAndBackground()
    {
        expectNothingWrong(paintcases::linesTextAndBackground(*painter()));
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

    // The shared paint cases (tests/support/paint_cases.h).
    void selectionColoursFollowTheFocus_data()
    {
        QTest::addColumn<bool>("gridFocused");
        QTest::newRow("focus on the grid") << true;
        QTest::newRow("focus on the button") << false;
    }
    void selectionColoursFollowTheFocus()
    {
        QFETCH(bool, gridFocused);
        expectNothingWrong(paintcases::selectionColours(*painter(), gridFocused));
    }
    void drawCellComesBetweenTheCellAndItsFocusFrame()
    {
        expectNothingWrong(paintcases::drawCellBetweenTheCellAndItsFrame(*painter()));
    }
    void gridRepaintsWhatChanged()
    {
        expectNothingWrong(paintcases::screenShowsWhatWasAskedToRepaint(*painter()));
        QVERIFY(painter()->anotherActive);
    }

    // The shared tables of the sample form (tests/support/sample_cases.h),
    // through the window's own focus routing and the grid's mouse events.
    void selectionFollowsMouseAndArrows_data() { addRows(samplecases::selectionCases()); }
    void selectionFollowsMouseAndArrows() { playRow(samplecases::selectionCases()); }
    void tabFollowsTheTabOrder_data() { addRows(samplecases::tabCases()); }
    void tabFollowsTheTabOrder() { playRow(samplecases::tabCases()); }
    void buttonKeys_data() { addRows(samplecases::buttonKeyCases()); }
    void buttonKeys() { playRow(samplecases::buttonKeyCases()); }

    // The back end's own mapping of Qt's keys to virtual keys, pair by pair.
    void qtKeysMapToTheirVirtualKeys()
    {
        std::vector<QtKeyPair> pairs(std::begin(qtOnlyKeys), std::end(qtOnlyKeys));
        for (const keycases::KeyCase& press : keycases::all)
            pairs.push_back({Qt::Key(press.qtKey), press.key});
        for (const QtKeyPair& pair : pairs)
            QVERIFY2(ui::qt::virtualKey(pair.qt) == pair.virtualKey,
                qPrintable(QString("Qt key 0x%1 gave 0x%2, not 0x%3")
                               .arg(int(pair.qt), 0, 16)
                               .arg(ui::qt::virtualKey(pair.qt), 0, 16)
                               .arg(pair.virtualKey, 0, 16)));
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
            const QString text
                = QString::fromUcs4(press.platformText.data(), qsizetype(press.platformText.size()));
            const Qt::KeyboardModifiers modifiers = modifiersOf(press.shift);
            const Qt::Key key = Qt::Key(press.qtKey);
            QVERIFY2(key != Qt::Key_unknown || press.key == 0,
                qPrintable(QString("no Qt key written down for the row ") + press.name.data()));
            QTest::newRow(std::string(press.name).c_str())
                << int(key) << int(modifiers) << text << std::u32string(press.typed);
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

    // The keypad's Enter, which only Qt tells from Return, presses no button
    // from the grid either (the other keys are the shared table's).
    void keypadEnterInTheGridPressesNoButton()
    {
        QVERIFY(test::showActive(form()));
        QCOMPARE(test::focusIn(form()), &widget(form().grid));
        test::typeKey(form(), Qt::Key_Enter);
        QCOMPARE(form().clicks, 0);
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

    void theFormsLife_data()
    {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < std::size(lifecases::all); ++i)
            QTest::newRow(lifecases::all[i].name) << int(i);
    }
    void theFormsLife()
    {
        QFETCH(int, index);
        QtLife life(*app_, form());
        std::string said;
        for (const std::string& line : lifecases::all[std::size_t(index)].check(life))
            said += line + "\n";
        QVERIFY2(said.empty(), said.c_str());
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
        for (auto [color, classic] :
            {std::pair {ui::clBtnFace, QColor(212, 208, 200)}, {ui::clWindow, QColor(255, 255, 255)},
                {ui::clHighlight, QColor(10, 36, 106)}, {ui::clWindowText, QColor(0, 0, 0)},
                {ui::clBtnShadow, QColor(128, 128, 128)}, {ui::cl3DDkShadow, QColor(64, 64, 64)}})
            QCOMPARE(systemColor(color), classic);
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
                grid.Canvas().Brush().setColor(testforms::enemyColour);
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
        const QRect fill = picture.matching(around, test::rgb(testforms::enemyColour));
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
