#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace ks {
namespace {

// Options that QApplication itself takes (and removes) are let through to it.
QStringList withoutToolkitOptions(const QStringList& arguments) {
    static const QStringList withValue = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                          "qwindowgeometry", "qwindowicon", "qwindowtitle", "style",
                                          "stylesheet", "display", "geometry", "title", "name", "session"};
    static const QStringList flags = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    QStringList kept;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        QString name = a;
        while (name.startsWith('-')) name.remove(0, 1);
        const bool option = a.startsWith('-') && i > 0;
        if (option && withValue.contains(name)) {
            ++i;  // and its value
            continue;
        }
        if (option && flags.contains(name)) continue;
        kept << a;
    }
    return kept;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& allArguments) {
    const QStringList arguments = withoutToolkitOptions(allArguments);
    QCommandLineParser parser;
    parser.setApplicationDescription("Kreidon Synth 3: a drawing synthesizer. Press play and draw a picture.");
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument("FILE", "A Kreidon Synth document (.ksynth) to open after start-up.", "[FILE]");

    CommandLine result;
    const QString program = arguments.isEmpty() ? QString("kreidon-synth") : QFileInfo(arguments.first()).fileName();
    auto exitWith = [&](int code, const QString& text, bool toStdErr) {
        result.action = CommandLine::Action::Exit;
        result.exitCode = code;
        result.output = text;
        result.toStdErr = toStdErr;
        return result;
    };
    if (!parser.parse(arguments))
        return exitWith(2, QString("%1: %2\nTry '%1 --help'.\n").arg(program, parser.errorText()), true);
    if (parser.isSet(help) || parser.isSet("help-all")) {
        // The usage line names the program as it was called, with or without an application object.
        QString text = parser.helpText();
        const qsizetype start = text.indexOf("Usage: ") + 7;
        text.replace(start, text.indexOf(' ', start) - start, program);
        return exitWith(0, text, false);
    }
    if (parser.isSet(version)) return exitWith(0, QString("%1 %2.%3.%4\n").arg(program).arg(KS_VERSION_MAJOR).arg(KS_VERSION_MINOR).arg(KS_VERSION_PATCH), false);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return exitWith(2, QString("%1: one document at a time, not %2\nTry '%1 --help'.\n").arg(program).arg(files.size()),
                        true);
    if (!files.isEmpty()) result.document = files.first();
    return result;
}

}  // namespace ks
