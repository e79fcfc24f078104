#pragma once
#include <QString>
#include <QStringList>
#include <optional>

#include "render/RenderCommand.h"
#include "sound/AudioChoice.h"

namespace ks {

// What the command line asks for. Parsed before any window or audio device exists, so
// --help and --version answer without a display or a sound card.
struct CommandLine {
    enum class Action { Run, Exit, Render };
    Action action = Action::Run;
    int exitCode = 0;
    QString output;    // printed before exiting: help, version or the error
    bool toStdErr = false;
    QString document;  // FILE: opened after start-up
    RenderRequest render;  // with Action::Render: FILE (or the start-up pattern) into an audio file
    int sdlFrames = 0;     // --frames: the SDL output's block for this run; 0: the kept choice
    std::optional<AudioChoice> audio;  // --audio: the output for this run, over the settings'
};

CommandLine parseCommandLine(const QStringList& arguments);

}  // namespace ks
