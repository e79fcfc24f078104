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
    ~AudioFileWriter();

    bool write(const std::int16_t* samples, std::size_t count, std::string& error);
    bool commit(std::string& error);
    void abandon();

    std::int64_t framesWritten() const { return frames_; }
    const std::string& path() const { return path_; }

private:
    AudioFileWriter() = default;
    std::string path_, partial_;
    void* file_ = nullptr;  // SNDFILE*
    std::unique_ptr<AtomicFile> atomic_;  // the temporary file the samples go into
    std::int64_t frames_ = 0;
};

}  // namespace ks
