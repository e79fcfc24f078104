#include "render/AudioFileWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/AtomicFile.h"
#include "files/FileError.h"

namespace ks {
namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Plain words to follow a colon.
std::string lowerFirst(std::string words) {
    if (!words.empty()) words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
    return words;
}

std::string systemReason(int err) { return lowerFirst(describeFileError(err)); }

}  // namespace

std::optional<AudioFileType> audioFileTypeFor(const std::string& path) {
    const std::string p = lower(path);
    if (endsWith(p, ".wav")) return AudioFileType::Wav;
    if (endsWith(p, ".flac")) return AudioFileType::Flac;
    return std::nullopt;
}

std::unique_ptr<AudioFileWriter> AudioFileWriter::create(const std::string& path, std::string& error) {
    const auto type = audioFileTypeFor(path);
    if (!type) {
        error = "the file name must end in .wav or .flac";
        return nullptr;
    }
    if (nameLostBytes(path)) {
        error = "the file name holds characters this system cannot write as they are; choose another name";
        return nullptr;
    }
    // The partial file lives beside the target, so putting it in place is a rename.
    auto atomic = std::make_unique<AtomicFile>();
    if (!atomic->open(path)) {
        const int err = atomic->errorNumber();
        const bool theFile = err == EISDIR || err == EINVAL || atomic->error() == "The file is read-only";
        error = (theFile ? "cannot write the file: " : "cannot write into the folder: ") + lowerFirst(atomic->error());
        return nullptr;
    }
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = (*type == AudioFileType::Wav ? SF_FORMAT_WAV : SF_FORMAT_FLAC) | SF_FORMAT_PCM_16;
    // The descriptor stays the atomic file's: it is synced and closed there after libsndfile is done.
    errno = 0;
    SNDFILE* file = sf_open_fd(atomic->fd(), SFM_WRITE, &info, SF_FALSE);
    if (!file) {
        const int err = errno;  // the header's write, when it was the system that failed
        error = "cannot start the audio file: " + (err != 0 ? systemReason(err) : std::string(sf_strerror(nullptr)));
        return nullptr;
    }
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    std::unique_ptr<AudioFileWriter> w(new AudioFileWriter);
    w->path_ = path;
    w->partial_ = atomic->temporary();
    w->file_ = file;
    w->atomic_ = std::move(atomic);
    return w;
}

AudioFileWriter::~AudioFileWriter() { abandon(); }

bool AudioFileWriter::write(const std::int16_t* samples, std::size_t count, std::string& error) {
    if (!file_) {
        error = "the audio file is closed";
        return false;
    }
    errno = 0;
    const sf_count_t written = sf_write_short(static_cast<SNDFILE*>(file_), samples, static_cast<sf_count_t>(count));
    const int err = errno;
    frames_ += written;
    if (written != static_cast<sf_count_t>(count)) {
        error = "writing the audio file failed: " +
                (err != 0 ? systemReason(err) : std::string(sf_strerror(static_cast<SNDFILE*>(file_))));
        return false;
    }
    return true;
}

bool AudioFileWriter::commit(std::string& error) {
    if (!file_) {
        error = "the audio file is closed";
        return false;
    }
    SNDFILE* file = static_cast<SNDFILE*>(file_);
    file_ = nullptr;
    sf_write_sync(file);
    errno = 0;
    const int closed = sf_close(file);
    if (closed != 0) {
        error = "finishing the audio file failed: " + (errno != 0 ? systemReason(errno) : std::string(sf_error_number(closed)));
        atomic_->cancel();
        return false;
    }
    if (!atomic_->commit()) {
        error = "cannot put the audio file in place: " + lowerFirst(atomic_->error());
        return false;
    }
    return true;
}

void AudioFileWriter::abandon() {
    if (!file_) return;
    sf_close(static_cast<SNDFILE*>(file_));
    file_ = nullptr;
    atomic_->cancel();
}

}  // namespace ks
