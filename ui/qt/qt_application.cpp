// The application object on QApplication: the connection to the window
// system, the message loop and the message box.
#include "ui/qt/qt_native.h"

#include "ui/forms.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QStyle>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace ui::qt {

namespace {

// The name Qt sees as the first argument, whatever the program was started as.
const std::string& programName()
{
    static const std::string name = [] {
        std::error_code error;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        return error || exe.filename().empty() ? std::string("program") : exe.filename().string();
    }();
    return name;
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string firstLine(const QString& text)
{
    return text.section(QLatin1Char('\n'), 0, 0).trimmed().toStdString();
}

[[noreturn]] void stop(int status, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", programName().c_str(), message.c_str());
    std::fflush(stderr);
    // Qt is half built or in an unknown state here, so nothing of it is torn down.
    std::_Exit(status);
}

// While QApplication connects to the window system its messages are held back:
// when it fails, the one line saying why replaces them all.
struct HeldMessage {
    QtMsgType type = QtDebugMsg;
    std::string category;
    std::string file;
    std::string function;
    int line = 0;
    QString text;
};

bool connecting = false;
std::vector<HeldMessage> held;
QtMessageHandler previousHandler = nullptr;

// Qt names the platform plugin it tried in its complaint about it.
std::string platformTried()
{
    for (const HeldMessage& message : held) {
        const qsizetype at = message.text.indexOf(QLatin1String("platform plugin \""));
        if (at >= 0)
            return message.text.mid(at + 17).section(QLatin1Char('"'), 0, 0).toStdString();
    }
    const std::string chosen = environment("QT_QPA_PLATFORM");
    return chosen.empty() ? "xcb" : chosen;
}

[[noreturn]] void failToConnect(const QString& fatal)
{
    const std::string platform = platformTried();
    for (const HeldMessage& message : held) {
        if (message.text.contains(QLatin1String("could not connect to display"))) {
            const std::string display = environment("DISPLAY");
            if (display.empty())
                stop(2,
                    "cannot open a display: DISPLAY is not set (platform " + platform
                        + "); set DISPLAY to a running X server");
            stop(2,
                "cannot open the display \"" + display + "\" (platform " + platform
                    + "); set DISPLAY to a running X server");
        }
    }
    const std::string reason = held.empty() ? firstLine(fatal) : firstLine(held.front().text);
    stop(2, "cannot start the window system (platform " + platform + "): " + reason);
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (connecting) {
        if (type == QtFatalMsg)
            failToConnect(text);
        held.push_back({type, context.category ? context.category : "", context.file ? context.file : "",
            context.function ? context.function : "", context.line, text});
        return;
    }
    if (type == QtFatalMsg)
        stop(1, "fatal error in the window system: " + firstLine(text));
    previousHandler(type, context, text);
}

void passOnHeldMessages()
{
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(
            message.file.c_str(), message.line, message.function.c_str(), message.category.c_str());
        previousHandler(message.type, context, message.text);
    }
    held.clear();
}

// Without any of these Qt would try the X display named by nothing and abort.
void requireDisplay(const std::vector<std::string>& arguments)
{
    if (!environment("QT_QPA_PLATFORM").empty() || !environment("DISPLAY").empty()
        || !environment("WAYLAND_DISPLAY").empty())
        return;
    for (const std::string& argument : arguments)
        if (argument == "-platform" || argument == "--platform" || argument == "-display"
            || argument == "--display")
            return;
    stop(2,
        "no display to open: DISPLAY is not set, nor WAYLAND_DISPLAY or QT_QPA_PLATFORM; set DISPLAY "
        "to a running X server");
}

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

class QtApplication final : public detail::NativeApplication {
public:
    explicit QtApplication(detail::ApplicationEvents& application)
        : application_(application)
    {
    }

    ~QtApplication() override
    {
        signals_.reset();
        if (!owned_)
            return;
        owned_.reset();
        qInstallMessageHandler(previousHandler);
    }

    void initialize() override
    {
        if (QCoreApplication::instance()) {
            // A program (a test) that made its own QApplication keeps it, and its
            // message handling.
            if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
                stop(1, "the running Qt application cannot show widgets");
        } else {
            previousHandler = qInstallMessageHandler(handleMessage);
            const std::vector<std::string>& toolkit = Application().ToolkitArguments();
            requireDisplay(toolkit);
            // QApplication keeps these for its whole life, and takes out of them
            // the options it reads.
            static std::vector<std::string> words;
            static std::vector<char*> arguments;
            static int count = 0;
            words.assign(1, programName());
            words.insert(words.end(), toolkit.begin(), toolkit.end());
            arguments.clear();
            for (std::string& word : words)
                arguments.push_back(word.data());
            arguments.push_back(nullptr);
            count = static_cast<int>(words.size());
            connecting = true;
            owned_ = std::make_unique<QApplication>(count, arguments.data());
            connecting = false;
            passOnHeldMessages();
        }
        configure();
        signals_ = std::make_unique<TerminationSignals>(application_);
    }

    void run() override { QApplication::exec(); }

    // Ends the running loop, also from inside a handler, once control is back
    // in it; nested loops of modal boxes end too.
    void quit() override { QCoreApplication::exit(0); }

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
        box.exec();
        return 1; // IDOK
    }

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

    // The classic look whatever the desktop's theme: Qt's "Windows" style with
    // its own palette.
    static void configure()
    {
        if (QStyle* style = QApplication::setStyle(QStringLiteral("Windows"))) {
            QPalette palette = everyRoleOf(style->standardPalette());
            // The style derives its bevel shades from the button face; the classic
            // desktop's own are the plain greys of its 3-D edges.
            palette.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
            palette.setColor(QPalette::Shadow, QColor(0x40, 0x40, 0x40));
            palette.setColor(QPalette::Midlight, palette.color(QPalette::Button));
            QApplication::setPalette(palette);
        }
        QApplication::setFont(toQFont(TFont {}));
        // The program ends by Terminate only, never because a window closed.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    detail::ApplicationEvents& application_;
    std::unique_ptr<QApplication> owned_;
    std::unique_ptr<TerminationSignals> signals_;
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
