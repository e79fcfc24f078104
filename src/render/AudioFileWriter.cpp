#include "render/AudioFileWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The type a path's suffix asks for, if the name can be written as it stands.
std::optional<AudioFileType> writableTypeFor(const std::string& path, std::string& error);

}  // namespace

std::optional<AudioFileType> audioFileTypeFor(const std::string& path) {
    const std::string p = lower(path);
    if (endsWith(p, ".wav")) return AudioFileType::Wav;
    if (endsWith(p, ".flac")) return AudioFileType::Flac;
    return std::nullopt;
}

namespace {

std::optional<AudioFileType> writableTypeFor(const std::string& path, std::string& error) {
    const auto type = audioFileTypeFor(path);
    if (!type) {
        error = "the file name must end in .wav or .flac";
        return std::nullopt;
    }
    if (nameLostBytes(path)) {
        error = "the file name holds characters this system cannot write as they are; choose another name";
        return std::nullopt;
    }
    return type;
}

}  // namespace

std::unique_ptr<AudioFileWriter> AudioFileWriter::create(const std::string& path, std::string& error) {
    const auto type = writableTypeFor(path, error);
    if (!type) return nullptr;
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

std::unique_ptr<AudioFileWriter> AudioFileWriter::createInPlace(const std::string& path, std::string& error) {
    const auto type = writableTypeFor(path, error);
    if (!type) return nullptr;
    struct stat existing {};
    const bool existed = ::stat(path.c_str(), &existing) == 0;
    if (existed && S_ISDIR(existing.st_mode)) {
        error = "it is a folder";
        return nullptr;
    }
    if (existed && !S_ISREG(existing.st_mode)) {
        error = "it is not a regular file";
        return nullptr;
    }
    // 0666 lets the umask decide a new file's mode; an existing file keeps its own. No
    // O_NOFOLLOW: a symlink is written through, as every other program does. O_NONBLOCK keeps
    // a FIFO put there meanwhile from holding the window up; it is refused just below.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        const int err = errno;
        error = (existed ? "cannot write the file: " : "cannot write into the folder: ") + systemReason(err);
        return nullptr;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        error = "it is not a regular file";
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = (*type == AudioFileType::Wav ? SF_FORMAT_RF64 : SF_FORMAT_FLAC) | SF_FORMAT_PCM_16;
    // The descriptor stays ours (SF_FALSE): closing it is the last step of finishing the file.
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!file) {
        error = std::string("cannot start the audio file: ") + sf_strerror(nullptr);
        ::close(fd);
        struct stat now {};
        if (!existed && ::lstat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode)) ::unlink(path.c_str());
        return nullptr;
    }
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // RF64 only once the data outgrows what a RIFF header can state; below that the header is
    // an ordinary RIFF WAVE one, at every header update as well as at the end.
    if (*type == AudioFileType::Wav) sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    std::unique_ptr<AudioFileWriter> w(new AudioFileWriter);
    w->path_ = path;
    w->file_ = file;
    w->fd_ = fd;
    w->inPlace_ = true;
    return w;
}

bool AudioFileWriter::updateHeader(std::string& error) {
    if (!file_ || !inPlace_) {
        error = "the audio file is closed";
        return false;
    }
    SNDFILE* file = static_cast<SNDFILE*>(file_);
    sf_command(file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    if (sf_error(file) != SF_ERR_NO_ERROR) {
        error = std::string("updating the audio file failed: ") + sf_strerror(file);
        return false;
    }
    if (::fsync(fd_) != 0) {
        error = "writing the audio file failed: " + systemReason(errno);
        return false;
    }
    return true;
}

bool AudioFileWriter::closeInPlace(std::string& error) {
    SNDFILE* file = static_cast<SNDFILE*>(file_);
    file_ = nullptr;
    const int closed = sf_close(file);  // writes the final header
    bool ok = closed == 0;
    if (!ok) error = std::string("finishing the audio file failed: ") + sf_error_number(closed);
    if (::fsync(fd_) != 0 && ok) {
        error = "finishing the audio file failed: " + systemReason(errno);
        ok = false;
    }
    if (::close(fd_) != 0 && ok) {
        error = "finishing the audio file failed: " + systemReason(errno);
        ok = false;
    }
    fd_ = -1;
    return ok;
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
    if (inPlace_) return closeInPlace(error);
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
    if (inPlace_) {  // a recording keeps what it holds
        std::string ignored;
        closeInPlace(ignored);
        return;
    }
    sf_close(static_cast<SNDFILE*>(file_));
    file_ = nullptr;
    atomic_->cancel();
}

}  // namespace ks
