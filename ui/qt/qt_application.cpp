// SPDX-License-Identifier: MIT
// The application object on QApplication: the message loop, the end asked for
// by the system's signals, and the message box.
#include "ui/qt/qt_access.h"
#include "ui/qt/qt_contrast.h"
#include "ui/qt/qt_native.h"
#include "ui/qt/qt_startup.h"

#include "ui/forms.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QStyle>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace ui::qt {

namespace {

// The write end of the pipe the signal handler writes to; -1 while no
// application catches the signals.
int signalPipeWrite = -1;

// Only a write() is safe in a signal handler; the event loop does the rest.
void onTerminationSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipeWrite, &byte, 1);
    errno = savedErrno;
}

// SIGTERM (a shutdown, `kill`), SIGINT (Ctrl+C in the terminal) and SIGHUP
// (the terminal closed) end the program as Terminate does, from the event loop:
// it exits with status 0 and its destructors run, instead of dying mid-tick.
// The handlers that were there before come back when this goes.
class TerminationSignals {
public:
    explicit TerminationSignals(detail::ApplicationEvents& application)
    {
        if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, &application] {
            char bytes[16];
            while (::read(pipe_[0], bytes, sizeof bytes) > 0) { }
            application.EndRequested();
        });
        signalPipeWrite = pipe_[1];
        struct sigaction action { };
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < std::size(caught); ++i)
            ::sigaction(caught[i], &action, &previous_[i]);
    }

    ~TerminationSignals()
    {
        if (!notifier_)
            return;
        for (std::size_t i = 0; i < std::size(caught); ++i)
            ::sigaction(caught[i], &previous_[i], nullptr);
        signalPipeWrite = -1;
        notifier_.reset();
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    static constexpr int caught[] = {SIGTERM, SIGINT, SIGHUP};

    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_[std::size(caught)] {};
};

// --- The message box under a window manager ---------------------------------------------

// What a window manager shows of a message box: a title bar with the whole
// caption and a close button only (minimising a box iconifies the window it
// belongs to, and a box has nothing to maximise), the text centred, and the
// player called back to a program that waits on the box while it is in the
// background or minimised.
class BoxKeeper final : public QObject {
public:
    explicit BoxKeeper(QWidget& box)
        : QObject(&box)
    {
    }

private:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::WindowStateChange && box->isMinimized())
            QMetaObject::invokeMethod(
                box, [box] { box->setWindowState(box->windowState() & ~Qt::WindowMinimized); },
                Qt::QueuedConnection);
        return false;
    }
};

void behaveAsAMessageBox(QMessageBox& box, QWidget* owner)
{
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
        | Qt::MSWindowsFixedSizeDialogHint);
    // The window manager's title font and buttons are its own: room for the
    // caption at up to twice our font's width, the window menu and close
    // buttons, and the bar's edges.
    const int caption = box.fontMetrics().horizontalAdvance(box.windowTitle());
    const int titleBar = 2 * caption + 3 * 32 + 2 * 16;
    // A box without an icon still indents its text as if for one, by a spacer
    // and the spacing beside it; without them the text sits in the middle.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        for (int i = grid->count() - 1; i >= 0; --i)
            if (QSpacerItem* indent = grid->itemAt(i)->spacerItem()) {
                grid->removeItem(indent);
                delete indent;
            }
        grid->setHorizontalSpacing(0);
    }
    if (auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        text->setAlignment(Qt::AlignCenter);
        text->setMinimumWidth(std::max(text->sizeHint().width(), titleBar - 2 * 24));
    }
    // Once the box is up, and only where the player is elsewhere: the window
    // manager marks the window as asking for attention until it is active.
    const QWidget* active = QApplication::activeWindow();
    if (!active || (owner && (owner->isMinimized() || active != owner)))
        QMetaObject::invokeMethod(
            &box,
            [&box, owner] {
                if (owner)
                    QApplication::alert(owner);
                QApplication::alert(&box);
            },
            Qt::QueuedConnection);
    // Window managers that offer to minimise any window anyway (openbox)
    // iconify the box's owner with it, and the program would sit unseen,
    // waiting on a box no one can see: the box comes back at once.
    box.installEventFilter(new BoxKeeper(box));
}

class QtApplication final : public detail::NativeApplication {
public:
    explicit QtApplication(detail::ApplicationEvents& application)
        : application_(application)
    {
    }

    ~QtApplication() override
    {
        contrast_.reset();
        signals_.reset();
        startupFinished();
        if (!owned_)
            return;
        owned_.reset();
        startup::restoreMessages();
    }

    void initialize() override
    {
        // Without it Qt gives Wayland the program's file name as the window's
        // app_id, and the desktop cannot link the window to its menu entry.
        if (!Application().DesktopId().empty())
            QGuiApplication::setDesktopFileName(toQString(Application().DesktopId()));
        if (QCoreApplication::instance()) {
            // A program (a test) that made its own QApplication keeps it, and its
            // message handling.
            startup::requireWidgets();
            configure();
        } else {
            owned_ = startup::connect(Application().ToolkitArguments());
            configure();
            startup::warnWithoutFonts();
        }
        signals_ = std::make_unique<TerminationSignals>(application_);
        installAccessibility();
        contrast_ = std::make_unique<ContrastWatch>([this] {
            applyScheme(contrast_->on());
            application_.ContrastChanged();
        });
        if (contrast_->on())
            applyScheme(true);
    }

    void run() override { QApplication::exec(); }

    bool assistiveTechnologyListening() const override { return QAccessible::isActive(); }

    // Ends the running loop, also from inside a handler, once control is back
    // in it; nested loops of modal boxes end too.
    void quit() override
    {
        startupFinished();
        QCoreApplication::exit(0);
    }

    int messageBox(std::string_view text, std::string_view caption, detail::NativeForm* owner) override
    {
        // One OK button and no icon: the only kind of box the layer offers.
        QMessageBox box(owner ? &formWidget(*owner) : nullptr);
        box.setIcon(QMessageBox::NoIcon);
        box.setWindowTitle(toQString(caption));
        box.setTextFormat(Qt::PlainText);
        box.setText(toQString(text));
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        behaveAsAMessageBox(box, owner ? &formWidget(*owner) : nullptr);
        box.exec();
        return 1; // IDOK
    }

    bool highContrast() const override { return contrast_ && contrast_->on(); }

private:
    // A style's palette leaves some roles (the highlight among them) to be
    // filled in from the desktop's; setting each one keeps them all classic.
    static QPalette everyRoleOf(const QPalette& palette)
    {
        QPalette full;
        for (int group = 0; group < QPalette::NColorGroups; ++group)
            for (int role = 0; role < QPalette::NColorRoles; ++role)
                full.setBrush(QPalette::ColorGroup(group), QPalette::ColorRole(role),
                    palette.brush(QPalette::ColorGroup(group), QPalette::ColorRole(role)));
        return full;
    }

    // The colours of GNOME's high-contrast style: black on white, the
    // selection in its dark blue, every edge black.
    static TColor highContrastColor(TColor color)
    {
        switch (color) {
        case clHighlight: return RGBColor(0x1A, 0x5F, 0xB4);
        case clWindowText:
        case clWindowFrame:
        case clBtnText:
        case clBtnShadow:
        case cl3DDkShadow: return clBlack;
        case clGrayText: return RGBColor(0x5E, 0x5C, 0x64);
        default: return clWhite;
        }
    }

    // The classic look whatever the desktop's theme: Qt's "Windows" style in
    // the layer's classic scheme, or in the high-contrast one while the
    // desktop asks for it. The style derives its bevel shades from the button
    // face; the scheme's are the plain greys of the classic 3-D edges.
    static void applyScheme(bool highContrast)
    {
        QStyle* style = QApplication::style();
        if (!style || style->name().compare(QStringLiteral("windows"), Qt::CaseInsensitive) != 0)
            return;
        QPalette palette = everyRoleOf(style->standardPalette());
        const auto scheme = [highContrast](TColor color) {
            return toQColor(highContrast ? highContrastColor(color) : ClassicColor(color), QPalette());
        };
        for (const auto& [role, color] : {std::pair {QPalette::Window, clBtnFace},
                 {QPalette::Button, clBtnFace}, {QPalette::Dark, clBtnShadow},
                 {QPalette::Light, clBtnHighlight}, {QPalette::Shadow, cl3DDkShadow},
                 {QPalette::Midlight, cl3DLight}, {QPalette::Base, clWindow}})
            palette.setColor(role, scheme(color));
        // Disabled text keeps the style's grey.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            for (const auto& [role, color] :
                {std::pair {QPalette::WindowText, clWindowText}, {QPalette::Text, clWindowText},
                    {QPalette::ButtonText, clBtnText}, {QPalette::Highlight, clHighlight},
                    {QPalette::HighlightedText, clHighlightText}, {QPalette::PlaceholderText, clGrayText}})
                palette.setColor(group, role, scheme(color));
        QApplication::setPalette(palette);
    }

    static void configure()
    {
        if (QApplication::setStyle(QStringLiteral("Windows")))
            applyScheme(false);
        QApplication::setFont(toQFont(TFont {}));
        // The program ends by Terminate only, never because a window closed.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    detail::ApplicationEvents& application_;
    std::unique_ptr<QApplication> owned_;
    std::unique_ptr<TerminationSignals> signals_;
    std::unique_ptr<ContrastWatch> contrast_;
};

} // namespace

void installApplicationIcon()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QIcon icon;
    // Every file there is a picture of the icon. A name filter would compile a
    // regular expression, which costs the start a library it needs nowhere else.
    const QDir icons(toQString(detail::applicationIconResource));
    for (const QString& file : icons.entryList(QDir::Files))
        icon.addFile(icons.filePath(file));
    // Windows already on the screen take it up too.
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
}

} // namespace ui::qt

namespace ui::detail {

std::unique_ptr<NativeApplication> createApplication(ApplicationEvents& application)
{
    return std::make_unique<qt::QtApplication>(application);
}

} // namespace ui::detail
