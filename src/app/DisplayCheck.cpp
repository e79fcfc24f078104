/*
 * Explains, in one line, why the main window cannot open. missingDisplay reads only the
 * environment, before Qt starts. displayFailure also weighs what Qt said on the way, and picks a
 * single reason from an ordered list of cases. DisplayStartGuard makes holdOrFail Qt's message
 * handler for its lifetime. That handler stores each message, and turns a fatal one into the
 * displayFailure line and exit status 1. The handler and its list are file-level globals, so only
 * one guard should live at a time. Its destructor restores the earlier handler and replays the
 * stored messages.
 */
#include "app/DisplayCheck.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ks {
namespace {

// Appended to the failures that a desktop session would cure.
const char* const kAdvice = "start it in a desktop session (--render needs no display)";

// The platform Qt is told to use, without its options ("offscreen:configfile=..." is "offscreen").
QString namedPlatform(const QProcessEnvironment& env) {
    // Keeps the part before the first ';' and then before the first ':'. For example,
    // "offscreen:configfile=x" becomes "offscreen", and an unset variable gives empty.
    return env.value("QT_QPA_PLATFORM").section(';', 0, 0).section(':', 0, 0).trimmed();
}

// Each field is held by value, so the destructor can rebuild a QMessageLogContext for the replay.
struct HeldMessage {
    QtMsgType type;
    QByteArray category, file, function;
    int line;
    QString text;
};

// Shared by the guard and holdOrFail. `held` is non-null only while a guard lives.
QtMessageHandler previousHandler = nullptr;
QList<HeldMessage>* held = nullptr;

// Non-fatal messages are only stored. On a fatal one, the texts stored so far (not the fatal text
// itself) choose the reason. The line is printed and flushed, and std::_Exit(1) ends the process
// at once, skipping destructors and atexit handlers.
void holdOrFail(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        QStringList said;
        for (const HeldMessage& m : *held) said << m.text;
        std::fprintf(stderr, "kreidon-synth: %s\n",
                     displayFailure(QProcessEnvironment::systemEnvironment(), said).toLocal8Bit().constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    held->append({type, context.category, context.file, context.function, context.line, text});
}

}  // namespace

// Empty as soon as any one of QT_QPA_PLATFORM, DISPLAY or WAYLAND_DISPLAY is set.
QString missingDisplay(const QProcessEnvironment& env) {
    if (!namedPlatform(env).isEmpty() || !env.value("DISPLAY").isEmpty() || !env.value("WAYLAND_DISPLAY").isEmpty())
        return {};
    return QString("no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set; %1").arg(kAdvice);
}

QString displayFailure(const QProcessEnvironment& env, const QStringList& qtSaid) {
    const QString platform = namedPlatform(env);
    // Qt says it could not load the plugin also when the plugin loaded but found no display.
    const bool noDisplay = std::any_of(qtSaid.begin(), qtSaid.end(), [](const QString& said) {
        return said.contains("could not connect to display") || said.contains("Failed to create wl_display");
    });
    const QRegularExpression unloadable("Could not load the Qt platform plugin \"([^\"]*)\"");
    for (const QString& said : noDisplay ? QStringList() : qtSaid)
        if (const QRegularExpressionMatch m = unloadable.match(said); m.hasMatch())
            return QString("cannot open the window: Qt's display platform plugin \"%1\" could not be loaded "
                           "(a library it needs is missing)")
                .arg(m.captured(1));
    // The remaining cases, in order: a named platform other than xcb or wayland; DISPLAY, unless
    // the platform is wayland; then WAYLAND_DISPLAY. Example: platform wayland, DISPLAY ":0", no
    // WAYLAND_DISPLAY skips all three and reports that WAYLAND_DISPLAY is not set. The final
    // missingDisplay is reached only when all three variables are empty.
    const QString x = env.value("DISPLAY"), wayland = env.value("WAYLAND_DISPLAY");
    if (!platform.isEmpty() && platform != "xcb" && platform != "wayland")
        return QString("cannot open the window: the display platform \"%1\" (QT_QPA_PLATFORM) could not be started")
            .arg(platform);
    if (platform != "wayland" && !x.isEmpty())
        return QString("cannot open the display \"%1\": no X server answers there (DISPLAY); %2").arg(x, kAdvice);
    if (!wayland.isEmpty())
        return QString("cannot open the display \"%1\": no Wayland compositor answers there (WAYLAND_DISPLAY); %2")
            .arg(wayland, kAdvice);
    if (platform == "wayland") return QString("cannot open the window: WAYLAND_DISPLAY is not set; %1").arg(kAdvice);
    if (platform == "xcb") return QString("cannot open the window: DISPLAY is not set; %1").arg(kAdvice);
    return missingDisplay(env);
}

DisplayStartGuard::DisplayStartGuard() {
    // The list is made before the handler is installed, so holdOrFail always has somewhere to
    // store.
    held = new QList<HeldMessage>;
    previousHandler = qInstallMessageHandler(holdOrFail);
}

DisplayStartGuard::~DisplayStartGuard() {
    // The earlier handler is restored before the replay, so replayed messages are not stored
    // again. They go to that handler, or to Qt's default output when there was none.
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& m : *held) {
        const QMessageLogContext context(m.file.constData(), m.line, m.function.constData(), m.category.constData());
        if (previousHandler)
            previousHandler(m.type, context, m.text);
        else
            qt_message_output(m.type, context, m.text);
    }
    delete held;
    held = nullptr;
}

}  // namespace ks
