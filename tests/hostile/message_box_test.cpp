// SPDX-License-Identifier: MIT
// The game-over box as a window manager meets it: a title bar with the whole
// caption and a close button only, the text centred, back at once when
// minimised, and a call for attention when the player is elsewhere.
#include "ui/forms.h"
#include "ui/qt/qt_native.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

class Form : public ui::TForm {
public:
    Form()
    {
        SetBounds(100, 80, 300, 200);
        setCaption("tela");
    }
};

// Runs `check` on the box once it is open, then dismisses it.
void whenBoxOpens(std::function<void(QMessageBox&)> check)
{
    QTimer::singleShot(10, [check] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            whenBoxOpens(check);
            return;
        }
        check(*box);
        box->button(QMessageBox::Ok)->click();
    });
}

} // namespace

class MessageBoxTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ui::TApplication> app_;

private slots:
    void init()
    {
        app_ = std::make_unique<ui::TApplication>();
        app_->Initialize();
        app_->CreateForm<Form>().Show();
        QVERIFY(QTest::qWaitForWindowExposed(ui::qt::widgetOf(*app_->MainForm())));
    }
    void cleanup() { app_.reset(); }

    void titleBarHasTheCaptionAndACloseButtonOnly()
    {
        bool checked = false;
        whenBoxOpens([&](QMessageBox& box) {
            checked = true;
            const Qt::WindowFlags flags = box.windowFlags();
            // Without the customize hint Qt lets the window manager add
            // minimise and maximise whatever the other hints say.
            QVERIFY(flags & Qt::CustomizeWindowHint);
            QVERIFY(flags & Qt::WindowTitleHint);
            QVERIFY(flags & Qt::WindowCloseButtonHint);
            QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
            QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
            // Room for the caption at twice the width of our font, beside a
            // window menu and a close button.
            QVERIFY2(box.width() >= 2 * box.fontMetrics().horizontalAdvance(":/") + 96,
                qPrintable(QString::number(box.width())));
            // The text's left and right margins in the box are the same.
            const auto* text = box.findChild<QLabel*>("qt_msgbox_label");
            QVERIFY(text);
            const int drawn = text->fontMetrics().horizontalAdvance(text->text());
            const QRect inBox(text->mapTo(&box, QPoint(0, 0)), text->size());
            const int left = inBox.left() + (inBox.width() - drawn) / 2;
            const int right = box.width() - left - drawn;
            QVERIFY2(qAbs(left - right) <= 2, qPrintable(QString("margins %1 and %2").arg(left).arg(right)));
        });
        app_->MessageBox("Game Over", ":/", ui::MB_OK);
        QVERIFY(checked);
    }

    void minimisedBoxComesBack()
    {
        bool restored = false;
        whenBoxOpens([&](QMessageBox& box) {
            box.setWindowState(Qt::WindowMinimized);
            restored = QTest::qWaitFor([&] { return !box.isMinimized(); }, 2000);
        });
        app_->MessageBox("Game Over", ":/", ui::MB_OK);
        QVERIFY(restored);
    }
};

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
