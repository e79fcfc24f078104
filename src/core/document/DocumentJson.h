#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace ks {

// A document's JSON, parsed by nlohmann-json with only the values the reader looks at kept:
// the top's known keys, the panel's keys of the parameter table (a row's first steps, enough
// to tell a list of the wrong length), the session's and the board's own keys. Everything
// else is checked as JSON and dropped as it is read, and so is what lies inside a value that
// should have been a number or a text; nesting deeper than kMaxJsonDepth is refused. So a
// file of millions of small values beside the document costs no more than its own bytes.
struct DocumentJson {
    enum class Outcome { Parsed, NotJson, Truncated };
    Outcome outcome = Outcome::NotJson;
    nlohmann::json top;  // with Parsed: an object or a list
    std::string error;   // otherwise: what is wrong, in a few words ("invalid literal at byte 1")
};

inline constexpr int kMaxJsonDepth = 1024;

DocumentJson parseDocumentJson(std::string_view bytes);

}  // namespace ks
