#pragma once
#include <QString>
#include <sndfile.h>

namespace ks::test {

// Frames of a recording as the program writes it (16-bit mono 22050 Hz, WAV or FLAC), or -1
// when the file is no such audio file.
inline long long audioFrames(const QString& path) {
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!sf) return -1;
    sf_close(sf);
    const bool ours = info.samplerate == 22050 && info.channels == 1 && (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    return ours ? info.frames : -1;
}

}  // namespace ks::test
