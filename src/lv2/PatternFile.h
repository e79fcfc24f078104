#pragma once
#include <string>

namespace ks::lv2 {

// A pattern file's bytes, read for the worker, or why they could not be: only a regular file
// of at most the document format's largest size is read; a folder, a device or a pipe is
// refused without waiting on it.
struct PatternFileRead {
    std::string bytes;
    std::string problem;  // plain words, empty when the bytes were read
    bool ok() const { return problem.empty(); }
};

PatternFileRead readPatternFile(const std::string& path);

}  // namespace ks::lv2
