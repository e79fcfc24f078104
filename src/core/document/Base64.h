#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace ks {

// The standard alphabet, padded with '=' to a multiple of four characters.
std::string toBase64(std::string_view bytes);

// Strict: any character outside the standard alphabet (spaces and line breaks too) refuses
// the whole text. Padding is optional, but where it stands it is one or two '=' at the very
// end of a text whose length is a multiple of four. Bits left over at the end are dropped.
std::optional<std::string> fromBase64(std::string_view text);

}  // namespace ks
