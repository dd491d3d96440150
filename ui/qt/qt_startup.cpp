// SPDX-License-Identifier: MIT
// Starting the toolkit on a desktop that may not let it start. What the
// toolkit cannot start with is refused, a start that hangs names what it waits
// on, and a connection that fails says why: each in one line on stderr, with a
// status of its own, instead of the toolkit's abort or silence. The parts are
// in files of their own (qt_startup_parts.h); this one connects.
#include "ui/qt/qt_startup.h"
#include "ui/qt/qt_startup_parts.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace ui::qt::startup {

const std::string& programName()
{
    static const std::string name = [] {
        const std::string exe = executableName();
        return exe.empty() ? std::string("program") : exe;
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

void stop(int status, const std::string& message)
{
    endCapture();
    std::fprintf(stderr, "%s: %s\n", programName().c_str(), message.c_str());
    std::fflush(stderr);
    // Qt is half built or in an unknown state here, so nothing of it is torn down.
    std::_Exit(status);
}

namespace {

// While QApplication connects to the window system its messages are held back:
// when it fails, the one line saying why replaces them all.
bool connecting = false;
std::vector<HeldMessage> held;
QtMessageHandler previousHandler = nullptr;

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String("Thread creation error")))
        watchdog::threadCreationFailed();
    if (connecting) {
        if (type == QtFatalMsg) {
            const std::string captured = endCapture();
            stop(2, whyNotConnected(held, captured, text));
        }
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

} // namespace

std::unique_ptr<QApplication> connect(const std::vector<std::string>& toolkitArguments)
{
    previousHandler = qInstallMessageHandler(handleMessage);
    requireUsableScale();
    requireDisplay(toolkitArguments);
    keepRuntimeFolderUntouched();
    // QApplication keeps these for its whole life, and takes out of them the
    // options it reads.
    static std::vector<std::string> words;
    static std::vector<char*> arguments;
    static int count = 0;
    words.assign(1, programName());
    words.insert(words.end(), toolkitArguments.begin(), toolkitArguments.end());
    arguments.clear();
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    count = static_cast<int>(words.size());
    watchdog::begin();
    beginCapture();
    connecting = true;
    auto application = std::make_unique<QApplication>(count, arguments.data());
    connecting = false;
    const std::string captured = endCapture();
    if (!captured.empty())
        std::fputs(captured.c_str(), stderr);
    passOnHeldMessages();
    requirePaintableDepth();
    return application;
}

void requireWidgets()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        stop(1, "the running Qt application cannot show widgets");
}

void warnWithoutFonts()
{
    sayIfNoFontResolves();
}

void restoreMessages()
{
    qInstallMessageHandler(previousHandler);
}

} // namespace ui::qt::startup
