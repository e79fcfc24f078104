#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ks {

class AtomicFile;

enum class AudioFileType { Wav, Flac };

// The file type a path asks for by its suffix (.wav or .flac, in any case), if any.
std::optional<AudioFileType> audioFileTypeFor(const std::string& path);

// Writes 16-bit mono audio at 22050 Hz into a WAV or FLAC file through libsndfile. The samples
// go into a temporary file beside the target (a symbolic link's target); commit() puts it on disk
// and in place. A writer destroyed or abandoned before that leaves no file behind, and a failed
// write leaves the target as it was. The file follows the rules of the place: the umask, an
// existing file's mode, a read-only file refused.
class AudioFileWriter {
public:
    static constexpr int kRate = 22050;

    // Null, with the reason in `error`, when the file cannot be made (bad suffix, a folder
    // that cannot be written).
    static std::unique_ptr<AudioFileWriter> create(const std::string& path, std::string& error);
    // A recording's file: written at `path` itself from the first sample (a save dialog asked
    // before replacing what was there), so that whatever happens to the program the file holds
    // the take up to its last header update. Opened as any file the program writes: the umask
    // applies to a new file, an existing one keeps its mode, a symlink is written through, and
    // a folder that refuses is told in words. WAV recordings switch to RF64 past 4 GiB and
    // stay plain RIFF below. commit() and abandon() close it where it is; nothing is removed.
    static std::unique_ptr<AudioFileWriter> createInPlace(const std::string& path, std::string& error);
    ~AudioFileWriter();

    bool write(const std::int16_t* samples, std::size_t count, std::string& error);
    bool commit(std::string& error);
    void abandon();
    // In place only: rewrites the header with the length written so far and pushes data and
    // header to the disk. The file is then playable as it stands should the program die.
    bool updateHeader(std::string& error);

    std::int64_t framesWritten() const { return frames_; }
    const std::string& path() const { return path_; }

private:
    AudioFileWriter() = default;
    std::string path_, partial_;
    void* file_ = nullptr;  // SNDFILE*
    std::unique_ptr<AtomicFile> atomic_;  // the temporary file the samples go into
    std::int64_t frames_ = 0;
    bool inPlace_ = false;
    int fd_ = -1;  // in place: the file's own descriptor, closed after libsndfile lets go
    bool closeInPlace(std::string& error);
};

}  // namespace ks
