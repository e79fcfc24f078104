#pragma once
#include <QString>
#include <QStringList>

namespace ks {

// What the command line asks for. Parsed before any window or audio device exists, so
// --help and --version answer without a display or a sound card.
struct CommandLine {
    enum class Action { Run, Exit };
    Action action = Action::Run;
    int exitCode = 0;
    QString output;    // printed before exiting: help, version or the error
    bool toStdErr = false;
    QString document;  // FILE: opened after start-up
};

CommandLine parseCommandLine(const QStringList& arguments);

}  // namespace ks
