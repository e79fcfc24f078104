// Reading a document: every value checked, and on the first problem no document at all but
// the reason, in plain words, naming the value by its key as the file spells it.
#include <charconv>
#include <cmath>

#include "core/document/Base64.h"
#include "core/document/BoardPngCheck.h"
#include "core/document/DocumentCodec.h"
#include "core/document/DocumentJson.h"
#include "core/document/DocumentLimits.h"

namespace ks {
namespace {

using json = nlohmann::json;

// A real number as people read it: at most six significant digits, no trailing zeros.
std::string decimal(double d, std::chars_format format = std::chars_format::general, int precision = 6) {
    // With general format and precision 6 this gives the shorter of fixed or scientific form,
    // trailing zeros dropped: 1.0 prints as "1" and 2.5 as "2.5". The size-cap message passes
    // fixed with precision 1 instead.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, d, format, precision).ptr;
    return std::string(text, end);
}

// The text goes in as it stands, unescaped, between typographic quotes; the result is shown to
// people and is never parsed again.
std::string inQuotes(std::string_view s) { return "“" + std::string(s) + "”"; }

// The key of a parameter in a file of the given version: version 1 named the controls.
std::string_view panelKey(const PanelParameter& p, int version) { return version == 1 ? p.control : p.key; }

// Holds the first failure and turns every later reading call into a no-op that returns a harmless
// default (0, empty text, null or empty object). Callers can therefore chain need, object and
// inRange without checking in between, and still report only the first problem.
class Reader {
public:
    struct Failure {
        DocumentProblem problem;
        std::string reason;
    };
    std::optional<Failure> failure;

    bool failed() const { return failure.has_value(); }
    // A second call keeps the earlier reason, so the message names the earliest bad value in
    // reading order.
    void fail(DocumentProblem p, std::string reason) {
        if (!failure) failure = Failure{p, std::move(reason)};
    }

    // A value that must be there; `object` is an object (an empty one after a failure).
    const json& need(const json& object, std::string_view key, const std::string& path) {
        // Checked first so that a key looked up after an earlier failure adds no second reason;
        // `object` may then be the empty object from object().
        if (failed()) return nothing();
        const auto found = object.find(key);
        if (found == object.end()) {
            fail(DocumentProblem::MissingValue, "The value " + inQuotes(path) + " is missing.");
            return nothing();
        }
        return *found;
    }

    // Only an object passes. A list, a number or the null from a failed need fails as WrongType
    // and yields the shared empty object.
    const json& object(const json& v, const std::string& path) {
        if (failed()) return noObject();
        if (!v.is_object()) {
            fail(DocumentProblem::WrongType, inQuotes(path) + " is not a group of values.");
            return noObject();
        }
        return v;
    }

    // `people`: the value's name for people where the path alone would not tell them
    // ("Tone of step 5" for "panel.tone[4]").
    int wholeNumber(const json& v, const std::string& path, const std::string& people = {}) {
        if (failed()) return 0;
        // Any JSON number is read as a double, so 3.0 passes as 3 while 2.5 fails; a text "3" or a
        // flag is refused, not converted. The 1e9 bound keeps the cast below within int's range.
        const double d = v.is_number() ? v.get<double>() : 0;
        if (!v.is_number() || !std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e9) {
            fail(DocumentProblem::WrongType, "The value of " + named(path, people) + " is not a whole number.");
            return 0;
        }
        return static_cast<int>(d);
    }

    int inRange(const json& v, const std::string& path, int min, int max, const std::string& people = {}) {
        const int n = wholeNumber(v, path, people);
        // The range is checked only when wholeNumber succeeded, so a non-number reports WrongType,
        // not OutOfRange. For example, drawMode 3 against 1 to 2 gives "The value of “drawMode” is
        // 3, outside its range 1 to 2." The number is returned either way.
        if (!failed() && (n < min || n > max))
            fail(DocumentProblem::OutOfRange, "The value of " + named(path, people) + " is " + std::to_string(n) +
                                                  ", outside its range " + std::to_string(min) + " to " +
                                                  std::to_string(max) + ".");
        return n;
    }

    std::string text(const json& v, const std::string& path) {
        if (failed()) return {};
        // Only a JSON string is accepted; numbers and flags are not turned into text.
        if (!v.is_string()) {
            fail(DocumentProblem::WrongType, "The value of " + inQuotes(path) + " is not a text.");
            return {};
        }
        return v.get<std::string>();
    }

private:
    static std::string named(const std::string& path, const std::string& people) {
        return people.empty() ? inQuotes(path) : inQuotes(path) + " (" + people + ")";
    }
    // Function-local statics shared by every Reader, so the references returned after a failure
    // stay valid for as long as the caller holds them.
    static const json& nothing() {
        static const json value;
        return value;
    }
    static const json& noObject() {
        static const json value = json::object();
        return value;
    }
};

// Reads the step rows first, then the single sliders, all under the keys of the file's version. A
// row must be a list of exactly kSteps values; the parser keeps at most kSteps + 1 elements,
// enough for this size check to catch a row that is too long. People see 1-based step numbers,
// while the path keeps the 0-based index.
void readPanel(Reader& r, const json& panel, int version, PanelValues& values) {
    for (int row = 0; row < PanelValues::kRows && !r.failed(); ++row) {
        const PanelParameter& p = *kStepRowParameters[row];
        const std::string name(panelKey(p, version));
        const json& v = r.need(panel, name, "panel." + name);
        // A missing row has already failed; returning here avoids reporting it a second time as
        // the wrong type.
        if (r.failed()) return;
        if (!v.is_array() || v.size() != std::size_t(kSteps)) {
            r.fail(DocumentProblem::WrongType,
                   inQuotes("panel." + name) + " is not a list of " + std::to_string(kSteps) + " values.");
            return;
        }
        for (int i = 0; i < kSteps && !r.failed(); ++i)
            values.steps[row][i] = r.inRange(v[std::size_t(i)], "panel." + name + "[" + std::to_string(i) + "]", p.min,
                                             p.max, std::string(p.name) + " of step " + std::to_string(i + 1));
    }
    // After a failure, each call in this loop returns 0 without adding a reason. Only the first
    // reason is kept, and the zeros land in a document that decodeDocumentBytes discards.
    for (size_t s = 0; s < kSingleSliderFields.size(); ++s) {
        const PanelParameter& p = *kSingleSliderParameters[s];
        const std::string name = "panel." + std::string(panelKey(p, version));
        values.*kSingleSliderFields[s].field = r.inRange(r.need(panel, panelKey(p, version), name), name, p.min, p.max);
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts "#" followed by six hex digits in either case. A wrong length or character fails as
// WrongType, and a well-formed colour outside the palette fails as OutOfRange.
Colour readColour(Reader& r, const json& v) {
    const std::string text = r.text(v, "penColour");
    if (r.failed()) return 0;
    // For any length other than 7, ok is already false and the loop does not run.
    bool ok = text.size() == 7 && text[0] == '#';
    unsigned hex = 0;
    for (std::size_t i = 1; ok && i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        ok = digit >= 0;
        hex = hex << 4 | unsigned(digit);
    }
    // The six digits accumulate to 0xRRGGBB, and each byte is masked out in turn: "#FF8000" gives
    // red 255, green 128, blue 0.
    const Colour c = rgb(static_cast<int>((hex >> 16) & 0xFF), static_cast<int>((hex >> 8) & 0xFF),
                         static_cast<int>(hex & 0xFF));
    if (!ok)
        r.fail(DocumentProblem::WrongType, "The pen colour " + inQuotes(text) + " is not a colour of the form #rrggbb.");
    else if (!isPaletteColour(c))
        r.fail(DocumentProblem::OutOfRange, "The pen colour " + text + " is not one of the palette's eight colours.");
    return c;
}

// Checks in this order: the ratio lies from kMinBoardPixelRatio to kMaxBoardPixelRatio; width and
// height are whole numbers equal to boardPixelSize(ratio); png is a text in valid base64; and the
// decoded bytes pass checkBoardPng at that size. Every board problem other than a mistyped value
// is reported as BadBoard.
BoardPicture readBoard(Reader& r, const json& board) {
    const json& ratioValue = r.need(board, "devicePixelRatio", "board.devicePixelRatio");
    if (r.failed()) return {};
    const double ratio = ratioValue.is_number() ? ratioValue.get<double>() : 0;
    if (!ratioValue.is_number() || !(ratio >= kMinBoardPixelRatio && ratio <= kMaxBoardPixelRatio)) {
        r.fail(DocumentProblem::BadBoard, "The drawing's pixel ratio must be a number from " +
                                              decimal(kMinBoardPixelRatio) + " to " + decimal(kMaxBoardPixelRatio) + ".");
        return {};
    }
    // For example, ratio 1.5 gives 333 × 1.5 + 0.5 = 500, so 500 × 500; ratio 2 gives 666 × 666.
    const int expected = boardPixelSize(ratio);
    const int width = r.wholeNumber(r.need(board, "width", "board.width"), "board.width");
    const int height = r.wholeNumber(r.need(board, "height", "board.height"), "board.height");
    if (r.failed()) return {};
    // Both sides must match exactly, so at ratio 2 a drawing of 666 × 500 is refused.
    if (width != expected || height != expected) {
        const std::string side = std::to_string(expected);
        r.fail(DocumentProblem::BadBoard, "The drawing is " + std::to_string(width) + " × " + std::to_string(height) +
                                              " pixels; at pixel ratio " + decimal(ratio) + " the board is " + side +
                                              " × " + side + ".");
        return {};
    }
    const json& base64 = r.need(board, "png", "board.png");
    if (r.failed()) return {};
    if (!base64.is_string()) {
        // Called only to record the WrongType reason that any other value that is not a text gets.
        r.text(base64, "board.png");
        return {};
    }
    const std::optional<std::string> decoded = fromBase64(base64.get_ref<const std::string&>());
    if (!decoded) {
        r.fail(DocumentProblem::BadBoard, "The drawing is damaged: its picture data is not valid base64.");
        return {};
    }
    // Only the picture is kept: the header's size is checked and the image data's inflated
    // size bounded before a single pixel is decoded, and every other chunk is dropped.
    BoardPngCheck picture = checkBoardPng(*decoded, expected, expected);
    // WrongSize reports the width and height from the PNG's own header, which can differ from the
    // document's width and height values checked above.
    switch (picture.verdict) {
        case BoardPngCheck::Verdict::Ok: break;
        case BoardPngCheck::Verdict::NotPng:
            r.fail(DocumentProblem::BadBoard, "The drawing is damaged: its picture is not a PNG image.");
            return {};
        case BoardPngCheck::Verdict::WrongSize:
            r.fail(DocumentProblem::BadBoard, "The drawing's picture is " + std::to_string(picture.width) + " × " +
                                                  std::to_string(picture.height) + " pixels, not the " +
                                                  std::to_string(expected) + " × " + std::to_string(expected) +
                                                  " it declares.");
            return {};
        case BoardPngCheck::Verdict::Damaged:
            r.fail(DocumentProblem::BadBoard, "The drawing is damaged: " + picture.damage + ".");
            return {};
    }
    // Here width and height equal `expected`, and checkBoardPng has matched them against the PNG
    // header; the ratio is kept as the file gave it.
    return BoardPicture{std::move(picture.png), ratio, width, height};
}

}  // namespace

// Runs in this order: the size cap, the JSON parse, the format name, the version, then the panel,
// draw mode, pen colour and board through one Reader, and last the optional session. The lambda
// records the problem and returns a copy of `result` without a document, so every early return
// carries exactly one problem.
DocumentCodecResult decodeDocumentBytes(std::string_view bytes) {
    DocumentCodecResult result;
    auto fail = [&result](DocumentProblem p, std::string reason) {
        result.problem = p;
        result.reason = std::move(reason);
        return result;
    };
    // Checked before any parsing. For example, 20,000,000 bytes reports "The file is 19.1 MiB;
    // documents larger than 16 MiB are not read."
    if (std::int64_t(bytes.size()) > kMaxDocumentBytes)
        return fail(DocumentProblem::TooLarge,
                    "The file is " + decimal(double(bytes.size()) / (1024 * 1024), std::chars_format::fixed, 1) +
                        " MiB; documents larger than " + std::to_string(kMaxDocumentBytes / (1024 * 1024)) +
                        " MiB are not read.");
    const DocumentJson parsed = parseDocumentJson(bytes);
    // The parser reports Truncated when its error byte lies past the last non-space byte, and
    // NotJson otherwise; NotJson appends the parser's short message.
    switch (parsed.outcome) {
        case DocumentJson::Outcome::Parsed: break;
        case DocumentJson::Outcome::Truncated:
            return fail(DocumentProblem::Truncated, "The file ends too early: it has been cut off.");
        case DocumentJson::Outcome::NotJson:
            return fail(DocumentProblem::NotJson,
                        "It is not a Kreidon Synth document: its text is not JSON (" + parsed.error + ").");
    }
    const json& top = parsed.top;
    // The format is looked up only in an object. A top-level list, or a format that is missing,
    // not a text or a different name, gives NotADocument before any other value is read.
    const auto format = top.is_object() ? top.find("format") : top.end();
    if (!top.is_object() || format == top.end() || !format->is_string() ||
        format->get_ref<const std::string&>() != kDocumentFormatName)
        return fail(DocumentProblem::NotADocument, "It is not a Kreidon Synth document: it does not name its format.");

    Reader r;
    // The version is read first because it decides which keys the panel is read under: control
    // names for version 1, the table's keys for version 2.
    const int version = r.wholeNumber(r.need(top, "version", "version"), "version");
    if (r.failed()) return fail(r.failure->problem, r.failure->reason);
    if (version > kDocumentFormatVersion)
        return fail(DocumentProblem::NewerVersion,
                    "It was written by a newer version of Kreidon Synth (format version " + std::to_string(version) +
                        "); this version reads format version " + std::to_string(kDocumentFormatVersion) +
                        " and older.");
    if (version < 1)
        return fail(DocumentProblem::OutOfRange, "Its format version " + std::to_string(version) + " does not exist.");

    CoreDocument d;
    // These reads run one after another; once one has failed, the rest return at once. A file with
    // both a bad panel and a bad board therefore reports the panel.
    readPanel(r, r.object(r.need(top, "panel", "panel"), "panel"), version, d.values);
    d.values.drawMode = r.inRange(r.need(top, "drawMode", "drawMode"), "drawMode", 1, 2);
    d.values.penColour = readColour(r, r.need(top, "penColour", "penColour"));
    d.board = readBoard(r, r.object(r.need(top, "board", "board"), "board"));
    if (r.failed()) return fail(r.failure->problem, r.failure->reason);

    // The session never fails a read. A missing, mistyped or non-object session leaves an empty
    // path, and modified is true only for a JSON true.
    if (const auto session = top.find("session"); session != top.end() && session->is_object()) {
        const auto path = session->find("document");
        const auto modified = session->find("modified");
        if (path != session->end() && path->is_string()) result.session.documentPath = path->get<std::string>();
        result.session.modified = modified != session->end() && modified->is_boolean() && modified->get<bool>();
    }
    // The result gets a document only here, so ok() is true only when every check above passed.
    result.document = std::move(d);
    return result;
}

}  // namespace ks
