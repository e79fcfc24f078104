/*
 * Reads and writes the SDL block size in the settings file, always passing it through
 * SdlAudioDevice::validFrames, and prefers a positive command-line value.
 */
#include "app/SdlFramesSetting.h"

#include "app/CommandLine.h"
#include "sound/sdl/SdlAudioDevice.h"

namespace ks {

int keptSdlFrames(const QSettings& settings) {
    bool ok = false;
    // `ok` is false for a missing key or a non-number, which gives the default.
    const int frames = settings.value(kSdlFramesKey).toInt(&ok);
    return ok ? SdlAudioDevice::validFrames(frames) : SdlAudioDevice::kDefaultFrames;
}

void keepSdlFrames(QSettings& settings, int frames) {
    settings.setValue(kSdlFramesKey, SdlAudioDevice::validFrames(frames));
}

int sdlFramesFor(const CommandLine& commandLine, const QSettings& settings) {
    // A command-line value of zero or less counts as none given.
    return commandLine.sdlFrames > 0 ? SdlAudioDevice::validFrames(commandLine.sdlFrames) : keptSdlFrames(settings);
}

}  // namespace ks
