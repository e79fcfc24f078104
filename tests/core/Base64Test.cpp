// The board's picture data: standard base64, read strictly.
#include <gtest/gtest.h>

#include <random>

#include "core/document/Base64.h"

using namespace ks;

TEST(Base64, EveryLengthAndEveryByteComesBack) {
    std::mt19937 rng(3);
    for (std::size_t length = 0; length < 40; ++length) {
        std::string bytes(length, '\0');
        for (char& b : bytes) b = char(rng());
        const std::string text = toBase64(bytes);
        EXPECT_EQ(text.size() % 4, 0u) << length;
        EXPECT_EQ(fromBase64(text), bytes) << length;
    }
    EXPECT_EQ(toBase64(std::string("\xFB\xFF\xBF", 3)), "+/+/");
}

TEST(Base64, ReadsTheStandardAlphabetWithPaddingOnlyAtTheEnd) {
    const struct {
        const char* text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TWE", "Ma"},  // padding may be left out
        {"TQ", "M"},
        {"T", ""},      // bits short of a byte are dropped
        {"TWFuTQ==", "ManM"},
        {"TQ=", std::nullopt},       // padding in a text not a multiple of four long
        {"TQ=a", std::nullopt},      // padding before the end
        {"TQ==TQ==", std::nullopt},
        {"T===", std::nullopt},
        {"TW Fu", std::nullopt},     // no spaces
        {"TWFu\n", std::nullopt},    // and no line breaks
        {"TW-_", std::nullopt},      // not the URL alphabet
        {"TW\xC3\xA9", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(fromBase64(c.text), c.bytes) << c.text;
}
