/*
 * Turns the program's arguments into a CommandLine: toolkit options are dropped first, then
 * QCommandLineParser reads the rest. Errors, help and version all become an Exit result that
 * carries its code, text and stream, rather than printing. Otherwise the result is either a normal
 * start, with an optional document, SDL block size and output, or a Render with its document,
 * output file and length. The checks run in a fixed order, so the first problem met is the one
 * reported.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include "render/AudioFileWriter.h"

namespace ks {
namespace {

// Options that QApplication itself takes (and removes) are let through to it.
QStringList withoutToolkitOptions(const QStringList& arguments) {
    // Each of these names takes the next argument as its value, so both are dropped. A form such
    // as -style=fusion keeps "=fusion" in its name, matches nothing and stays in the list.
    static const QStringList withValue = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                          "qwindowgeometry", "qwindowicon", "qwindowtitle", "style",
                                          "stylesheet", "display", "geometry", "title", "name", "session"};
    static const QStringList flags = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    QStringList kept;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        QString name = a;
        while (name.startsWith('-')) name.remove(0, 1);
        // The first argument is the program's path and is never treated as an option, even if it
        // starts with '-'.
        const bool option = a.startsWith('-') && i > 0;
        if (option && withValue.contains(name)) {
            // When the option is the last argument, this steps past the end and the loop simply
            // ends.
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
    const QCommandLineOption render("render",
                                    "Render FILE (or, without FILE, the start-up pattern) from step 0 into an audio "
                                    "file and exit: no window, no sound card.");
    const QCommandLineOption output({"o", "output"}, "With --render: the audio file to write, .wav or .flac.", "OUT");
    const QCommandLineOption passes("passes", "With --render: passes through the pattern (default 4).", "N");
    const QCommandLineOption seconds("seconds", "With --render: seconds of sound instead of passes.", "S");
    parser.addOptions({render, output, passes, seconds});
    const QCommandLineOption frames("frames",
                                    "Frames per block of the output through SDL: 128 (lower latency) or 256 (for a "
                                    "busy machine). Without it, the choice kept in the settings.",
                                    "N");
    parser.addOption(frames);
    const QCommandLineOption audio("audio",
                                   "Where the sound goes for this run: jack, sdl (the desktop's sound server) or auto "
                                   "(JACK when a server runs and SDL_AUDIODRIVER names no driver).",
                                   "OUTPUT");
    parser.addOption(audio);

    CommandLine result;
    // Messages name the program by the file name it was called with: "/usr/bin/ks" gives "ks".
    const QString program = arguments.isEmpty() ? QString("kreidon-synth") : QFileInfo(arguments.first()).fileName();
    // Errors use code 2 and go to stderr; help and version use 0 and go to stdout. Every early
    // return goes through here.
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
        // The word after "Usage: ", which QCommandLineParser fills in, is replaced with the
        // program's own name.
        const qsizetype start = text.indexOf("Usage: ") + 7;
        text.replace(start, text.indexOf(' ', start) - start, program);
        return exitWith(0, text, false);
    }
    if (parser.isSet(version)) return exitWith(0, QString("%1 %2.%3.%4\n").arg(program).arg(KS_VERSION_MAJOR).arg(KS_VERSION_MINOR).arg(KS_VERSION_PATCH), false);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return exitWith(2, QString("%1: one document at a time, not %2\nTry '%1 --help'.\n").arg(program).arg(files.size()),
                        true);
    auto badArgument = [&](const QString& why) {
        return exitWith(2, QString("%1: %2\nTry '%1 --help'.\n").arg(program, why), true);
    };
    if (parser.isSet(frames)) {
        // Block size is an SDL-output setting and a render opens no sound card. Only the exact
        // strings pass: "0128" is refused.
        if (parser.isSet(render)) return badArgument("--frames has no use with --render");
        const QString value = parser.value(frames);
        if (value != "128" && value != "256") return badArgument(QString("--frames %1: 128 or 256").arg(value));
        result.sdlFrames = value.toInt();
    }
    if (parser.isSet(audio)) {
        result.audio = audioChoiceNamed(parser.value(audio).toStdString());
        if (!result.audio) return badArgument(QString("--audio %1: jack, sdl or auto").arg(parser.value(audio)));
    }
    if (!parser.isSet(render)) {
        // names().last() is the long name, so -o is reported as "--output goes with --render".
        for (const QCommandLineOption* o : {&output, &passes, &seconds})
            if (parser.isSet(*o)) return badArgument(QString("--%1 goes with --render").arg(o->names().last()));
        if (!files.isEmpty()) result.document = files.first();
        return result;
    }
    result.action = CommandLine::Action::Render;
    if (!files.isEmpty()) result.render.document = files.first();
    // The output file is required, and its extension must name a type audioFileTypeFor knows.
    if (!parser.isSet(output)) return badArgument("--render needs -o OUT.wav or -o OUT.flac");
    result.render.output = parser.value(output);
    if (!audioFileTypeFor(result.render.output.toStdString()))
        return badArgument(QString("%1: the audio file's name must end in .wav or .flac").arg(result.render.output));
    if (parser.isSet(passes) && parser.isSet(seconds)) return badArgument("--passes or --seconds, not both");
    if (parser.isSet(passes)) {
        bool ok = false;
        const int n = parser.value(passes).toInt(&ok);
        // toInt fails on "4.5" or "four", so ok is false. Values outside 1 to 100000 are refused
        // as well.
        if (!ok || n < 1 || n > 100000) return badArgument(QString("--passes %1: a whole number from 1").arg(parser.value(passes)));
        result.render.length.passes = n;
    }
    if (parser.isSet(seconds)) {
        bool ok = false;
        const double s = parser.value(seconds).toDouble(&ok);
        // NaN fails every comparison, so !(s > 0) refuses it where s <= 0 would let it through.
        if (!ok || !(s > 0) || s > RenderLength::kMaxSeconds)
            return badArgument(QString("--seconds %1: more than 0 and at most 3600").arg(parser.value(seconds)));
        result.render.length.seconds = s;
    }
    // With neither --passes nor --seconds, render.length keeps its own default.
    return result;
}

}  // namespace ks
