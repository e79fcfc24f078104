#pragma once
#include <QSettings>

namespace ks {

struct CommandLine;

// The SDL output's block size, kept in the program's settings file: the output chooser writes
// it, the next start opens the device with it, and --frames overrides it for one run.
inline constexpr char kSdlFramesKey[] = "audio/sdlFrames";

// The block size kept in `settings`; the device's default when none is kept or what is kept
// is no number (a hand-edited file), the nearer block size offered otherwise.
int keptSdlFrames(const QSettings& settings);
void keepSdlFrames(QSettings& settings, int frames);
// The block size for this run: the command line's over the kept one.
int sdlFramesFor(const CommandLine& commandLine, const QSettings& settings);

}  // namespace ks
