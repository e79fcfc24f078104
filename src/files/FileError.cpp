/*
 * Turns error numbers into plain sentences for a person, and tells whether an encoded path
 * contains the Unicode replacement character.
 */
#include "files/FileError.h"

#include <cerrno>
#include <cstring>

namespace ks {

std::string describeFileError(int err) {
    switch (err) {
    // Zero carries no error number, so it gets the generic sentence.
    case 0: return "The file could not be written";
    case ENOSPC: return "The disk is full";
    case EDQUOT: return "Your disk quota is used up";
    case EFBIG: return "The file is too large for this disk or for the limits set on this program";
    case EACCES:
    case EPERM: return "You do not have permission to write here";
    case EROFS: return "The disk is read-only";
    case EIO: return "The disk reported an error while writing (it may be failing or was removed)";
    case ENAMETOOLONG: return "The file name is too long";
    case ENOENT: return "The folder does not exist";
    case ENOTDIR: return "Part of the path is not a folder";
    case EISDIR: return "There is a folder of that name";
    case ELOOP: return "The path has too many symbolic links";
    case EMFILE:
    case ENFILE: return "Too many files are open";
    case ENOMEM: return "There is not enough memory";
    case ETXTBSY:
    case EBUSY: return "The file is in use";
    case EEXIST: return "A file of that name is in the way";
    case EXDEV: return "The file cannot be moved across disks";
    default: break;
    }
    // Other numbers fall back to the system's own text, and to the generic sentence if that is
    // empty.
    std::string words = std::strerror(err);
    return words.empty() ? "The file could not be written" : words;
}

bool nameLostBytes(const std::string& encodedPath) {
    // These bytes are the UTF-8 form of U+FFFD, which decoders put in place of bytes they cannot
    // read, so a name holding it may have lost bytes.
    return encodedPath.find("\xEF\xBF\xBD") != std::string::npos;
}

}  // namespace ks
