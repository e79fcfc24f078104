/*
 * Converts bytes to standard base64 and back. Encoding packs each three bytes into a 24-bit number
 * and emits four 6-bit digits from kAlphabet, padding a final one or two bytes with '='. Decoding
 * first takes whole four-digit groups at speed. It then feeds what is left, one digit at a time,
 * through a bit buffer, where padding is checked and any other stray character refuses the text.
 */
#include "core/document/Base64.h"

#include <array>

namespace ks {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each byte's value as a base64 digit, or -1.
constexpr std::array<signed char, 256> kDigits = [] {
    // Built at compile time: all 256 entries start at -1 and only the 64 alphabet characters get
    // their index, so '=' stays -1.
    std::array<signed char, 256> digits{};
    digits.fill(-1);
    for (int i = 0; i < 64; ++i) digits[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return digits;
}();

int digitOf(char c) { return kDigits[static_cast<unsigned char>(c)]; }

}  // namespace

std::string toBase64(std::string_view bytes) {
    std::string out;
    // Four characters per three bytes, rounded up: 4 bytes need 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned v = (unsigned(u[i]) << 16) | (unsigned(u[i + 1]) << 8) | unsigned(u[i + 2]);
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        // The last one or two bytes are shifted to the top of v. Example: "M" (77) gives digits 19
        // and 16, so "TQ==".
        const unsigned v = (unsigned(u[i]) << 16) | (rest == 2 ? unsigned(u[i + 1]) << 8 : 0u);
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], rest == 2 ? kAlphabet[(v >> 6) & 63] : '=', '='};
    }
    return out;
}

std::optional<std::string> fromBase64(std::string_view text) {
    // Room for three bytes per full group plus three for a tail; the string is cut to what was
    // written.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    char* to = out.data();
    std::size_t i = 0;
    // Four digits at a time while they are all digits: a picture's data is megabytes long.
    for (; i + 4 <= text.size(); i += 4) {
        const int a = digitOf(text[i]), b = digitOf(text[i + 1]), c = digitOf(text[i + 2]), d = digitOf(text[i + 3]);
        // The OR is negative exactly when one digit is -1. That group is then redone by the loop
        // below, where padding and bad characters are told apart.
        if ((a | b | c | d) < 0) break;
        const unsigned v = unsigned(a) << 18 | unsigned(b) << 12 | unsigned(c) << 6 | unsigned(d);
        *to++ = char(v >> 16);
        *to++ = char(v >> 8);
        *to++ = char(v);
    }
    unsigned buffer = 0;
    int bits = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitOf(text[i]);
        if (digit < 0) {
            // "QQ==" decodes to "A", but "QQ=" is refused because its length is not a multiple of
            // four, and an '=' before the last two places is refused too.
            const bool paddingAtTheEnd = text[i] == '=' && text.size() % 4 == 0 &&
                                         (i == text.size() - 1 || (i == text.size() - 2 && text[i + 1] == '='));
            if (!paddingAtTheEnd) return std::nullopt;
            break;
        }
        buffer = (buffer << 6) | unsigned(digit);
        bits += 6;
        // A byte is emitted whenever eight bits are buffered, and the bits already emitted are
        // masked away. Fewer than eight bits left at the end never become a byte.
        if (bits >= 8) {
            bits -= 8;
            *to++ = char(buffer >> bits);
            buffer &= (1u << bits) - 1;
        }
    }
    out.resize(std::size_t(to - out.data()));
    return out;
}

}  // namespace ks
