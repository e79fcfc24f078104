#pragma once
#include <string>

namespace ks {

// The reason a file operation failed, in plain words for the person ("The disk is full"),
// from the system's error number. No final full stop, so callers can build a sentence.
std::string describeFileError(int err);

// True when a file name, in the bytes it has on disk, holds the replacement character that a
// name's undecodable bytes turn into: writing it would name a different file than the one meant.
bool nameLostBytes(const std::string& encodedPath);

}  // namespace ks
