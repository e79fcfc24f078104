// Writing a document, and the blank one.
#include "core/document/DocumentCodec.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "core/document/Base64.h"
#include "core/document/BoardPngCheck.h"
#include "core/document/DocumentLimits.h"

namespace ks {
namespace {

// A JSON string: quotes, backslashes and control characters escaped, everything else as it
// stands in UTF-8 (bytes that are not UTF-8 become U+FFFD).
std::string jsonText(std::string_view s) {
    return nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A JSON number in the fewest digits that read back the same value ("1", "1.5"); JSON has
// no infinity and no NaN.
std::string jsonNumber(double d) {
    if (!std::isfinite(d)) return "null";
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, d).ptr);
}

std::string colourName(Colour c) {
    char name[8];
    std::snprintf(name, sizeof name, "#%02x%02x%02x", redOf(c), greenOf(c), blueOf(c));
    return name;
}

// The key of a parameter in the current version.
std::string_view panelKey(const PanelParameter& p) { return p.key; }

}  // namespace

int boardPixelSize(double devicePixelRatio) { return static_cast<int>(kBoardLogicalSize * devicePixelRatio + 0.5); }

std::string encodeDocumentBytes(const CoreDocument& d, const SessionRecord* session) {
    const bool pictured = !d.board.png.empty();
    const BoardPicture blank = pictured ? BoardPicture{} : blankDocument().board;
    const BoardPicture& board = pictured ? d.board : blank;
    // Written by hand, in a fixed order and layout: the format's name and version come first,
    // where a person and the desktop's file type look.
    std::string out;
    out.reserve(4096 + board.png.size() * 4 / 3);
    out += "{\n    \"format\": " + jsonText(kDocumentFormatName) + ",\n";
    out += "    \"version\": " + std::to_string(kDocumentFormatVersion) + ",\n";
    out += "    \"panel\": {\n";
    for (int row = 0; row < PanelValues::kRows; ++row) {
        out += "        " + jsonText(panelKey(*kStepRowParameters[row])) + ": [";
        for (int i = 0; i < kSteps; ++i) out += (i ? "," : "") + std::to_string(d.values.steps[row][i]);
        out += "],\n";
    }
    for (size_t i = 0; i < kSingleSliderFields.size(); ++i)
        out += "        " + jsonText(panelKey(*kSingleSliderParameters[i])) + ": " +
               std::to_string(d.values.*kSingleSliderFields[i].field) + (i + 1 < kSingleSliderFields.size() ? ",\n" : "\n");
    out += "    },\n";
    out += "    \"drawMode\": " + std::to_string(d.values.drawMode) + ",\n";
    out += "    \"penColour\": " + jsonText(colourName(d.values.penColour)) + ",\n";
    if (session) {
        out += "    \"session\": {\"document\": " + jsonText(session->documentPath) +
               ", \"modified\": " + (session->modified ? "true" : "false") + "},\n";
    }
    out += "    \"board\": {\n";
    out += "        \"devicePixelRatio\": " + jsonNumber(board.devicePixelRatio) + ",\n";
    out += "        \"width\": " + std::to_string(board.width) + ",\n";
    out += "        \"height\": " + std::to_string(board.height) + ",\n";
    out += "        \"png\": \"" + toBase64(board.png) + "\"\n";
    out += "    }\n}\n";
    return out;
}

CoreDocument blankDocument() {
    const int side = boardPixelSize(1.0);
    return CoreDocument{startUpValues(), BoardPicture{blackPng(side), 1.0, side, side}};
}

}  // namespace ks
