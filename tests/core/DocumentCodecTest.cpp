// The document codec alone, without Qt: what it writes comes back the same, the blank
// document is the start-up pattern on a black board, documents of either version and any
// layout are read, and every kind of bad or hostile file is refused with its reason.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <random>

#include "PngBytes.h"
#include "core/document/DocumentCodec.h"
#include "core/document/DocumentJson.h"
#include "core/document/DocumentLimits.h"

using namespace ks;
using json = nlohmann::json;

namespace {

// Every value away from its start value, and a board of noise at `ratio`.
CoreDocument sample(double ratio, unsigned seed = 7) {
    // A fixed seed makes every run, and each call with the same seed, build the same values and
    // picture.
    std::mt19937 rng(seed);
    CoreDocument d;
    // A default panel supplies each step slider's min and max.
    const ControlPanel ranges;
    for (int r = 0; r < PanelValues::kRows; ++r)
        for (int i = 0; i < kSteps; ++i) {
            const Slider& s = stepRow(ranges, r)[i];
            d.values.steps[r][i] = std::uniform_int_distribution<int>(s.min(), s.max())(rng);
        }
    // The single values are set away from their start values, such as the start tempo of 200.
    d.values.Slider6 = 17;
    d.values.Slider9 = 24;
    d.values.sltempo = 1600;
    d.values.Sliderdraw = 31;
    d.values.drawMode = 1;
    d.values.penColour = kPalette[0];
    // The picture is square, boardPixelSize(ratio) pixels on each side, as the reader checks
    // against the ratio.
    const int side = boardPixelSize(ratio);
    d.board = BoardPicture{test::rgbPng(side, side, seed), ratio, side, side};
    return d;
}

std::string edited(const std::string& document, const std::function<void(json&)>& edit) {
    // Parses, applies the edit and writes the JSON again with an indent of four.
    json top = json::parse(document);
    edit(top);
    return top.dump(4);
}

// The same document as version 1 wrote it: the panel's values under the controls' names.
void asVersion1(json& top) {
    json panel = json::object();
    // Each parameter's value moves from its key to its control name; panel entries not in
    // kPanelParameters are dropped.
    for (const PanelParameter* p : kPanelParameters) panel[std::string(p->control)] = top["panel"][std::string(p->key)];
    top["panel"] = panel;
    top["version"] = 1;
}

// nested(3) is [[[]]]: an array depth levels deep.
std::string nested(int depth) { return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']'); }

// The PNG's image data, inflated.
std::string pixelsOf(const std::string& png) {
    std::string data;
    for (const test::ChunkView& c : test::chunksOf(png))
        if (c.type == "IDAT") data += c.data;
    return test::inflatedFrom(data);
}

// The picture is compared by its inflated pixels, because a read picture carrying texts or split
// image data comes back as only IHDR, one IDAT and IEND.
void expectSameDocument(const DocumentCodecResult& read, const CoreDocument& d, const std::string& what) {
    ASSERT_TRUE(read.ok()) << what << ": " << read.reason;
    EXPECT_EQ(read.document->values, d.values) << what;
    EXPECT_EQ(read.document->board.devicePixelRatio, d.board.devicePixelRatio) << what;
    EXPECT_EQ(read.document->board.width, d.board.width) << what;
    EXPECT_EQ(read.document->board.height, d.board.height) << what;
    EXPECT_EQ(test::chunkTypesOf(read.document->board.png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"})) << what;
    EXPECT_EQ(pixelsOf(read.document->board.png), pixelsOf(d.board.png)) << what;
}

}  // namespace

// Four ratios, each with and without a session, make eight round trips.
TEST(DocumentCodec, WhatItWritesComesBackTheSame) {
    // Quotes, a tab, a control character and non-ASCII text must survive JSON escaping.
    const SessionRecord record{"/home/some \"one\"/tune\t\x01 é.ksynth", true};
    // 2.0000000000000004 is the double just above 2, so the ratio has to come back exactly.
    for (double ratio : {1.0, 1.5, 2.0000000000000004, kMaxBoardPixelRatio})
        for (const SessionRecord* session : {static_cast<const SessionRecord*>(nullptr), &record}) {
            const CoreDocument d = sample(ratio);
            const std::string what = "ratio " + std::to_string(ratio) + (session ? " with a session" : "");
            const DocumentCodecResult read = decodeDocumentBytes(encodeDocumentBytes(d, session));
            expectSameDocument(read, d, what);
            // An ASSERT inside expectSameDocument returns only from that helper, so this guard
            // keeps read.document from being used after a failed read.
            if (!read.ok()) continue;
            // A picture of only its own chunks and one image data chunk comes back byte for byte.
            EXPECT_EQ(read.document->board.png, d.board.png) << what;
            // Without a session the read record has an empty path and modified false.
            EXPECT_EQ(read.session.documentPath, session ? session->documentPath : "") << what;
            EXPECT_EQ(read.session.modified, session != nullptr) << what;
        }
}

TEST(DocumentCodec, BlankDocumentIsTheStartUpPatternOnABlackBoardOfTheBoardsSize) {
    const CoreDocument blank = blankDocument();
    EXPECT_EQ(blank.values.sltempo, 200);
    EXPECT_EQ(blank.values.penColour, colours::white);
    EXPECT_TRUE(valuesFit(blank.values, ControlPanel()));
    EXPECT_EQ(blank.board.devicePixelRatio, 1.0);
    EXPECT_EQ(blank.board.width, kBoardLogicalSize);
    EXPECT_EQ(blank.board.height, kBoardLogicalSize);

    // Read from its bytes: 333 x 333 palette indices of one bit, every one the palette's only
    // colour, black.
    const std::vector<test::ChunkView> chunks = test::chunksOf(blank.board.png);
    ASSERT_EQ(test::chunkTypesOf(blank.board.png), (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
    // IHDR's data holds width and height as big-endian words at offsets 0 and 4.
    EXPECT_EQ(test::bigEndianAt(chunks[0].data, 0), 333u);
    EXPECT_EQ(test::bigEndianAt(chunks[0].data, 4), 333u);
    // Bit depth 1 and colour type 3: palette indices.
    EXPECT_EQ(chunks[0].data.substr(8, 2), std::string("\x01\x03", 2));
    // One palette entry of three zero bytes, black.
    EXPECT_EQ(chunks[1].data, std::string(3, '\0'));
    // Each row is one filter byte plus ceil(333 / 8) = 42 bytes of indices: 333 × 43 bytes.
    EXPECT_EQ(pixelsOf(blank.board.png), std::string(333 * (1 + 42), '\0'));

    const std::string bytes = encodeDocumentBytes(blank);
    const DocumentCodecResult read = decodeDocumentBytes(bytes);
    ASSERT_TRUE(read.ok()) << read.reason;
    EXPECT_EQ(read.document->values, blank.values);
    EXPECT_EQ(read.document->board.png, blank.board.png);
    // A document whose board was never drawn, with no picture at all, is written with the blank board.
    EXPECT_EQ(encodeDocumentBytes(CoreDocument{blank.values, BoardPicture{}}), bytes);
}

TEST(DocumentCodec, DocumentsOfEitherVersionAndAnyLayoutAreRead) {
    const CoreDocument d = sample(2.0);
    const std::string written = encodeDocumentBytes(d);
    // Picture data whose base64 ends in padding, to be read without it too.
    std::string padded;
    // The tEXt chunk grows by one byte each time until the PNG's length is not a multiple of
    // three, so its base64 has to end in '='.
    for (int extra = 0; padded.empty() || padded.size() % 3 == 0; ++extra)
        padded = test::rgbPng(d.board.width, d.board.height, 7, 1, test::chunk("tEXt", std::string(std::size_t(extra), 'x')));
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"as written", written},
        {"version 1, the controls' names", edited(written, asVersion1)},
        {"compact, its keys in another order", json::parse(written).dump()},
        {"a byte order mark in front", "\xEF\xBB\xBF" + written},
        {"values it does not know, at every level", edited(written, [](json& top) {
             top["comment"] = json::array({1, "two", json::object({{"three", 3}})});
             top["panel"]["colour"] = json::object({{"tone", 1}});
             top["board"]["note"] = "drawn on a train";
             top["session"] = {{"document", "/tmp/a.ksynth"}, {"modified", false}, {"window", {1, 2}}};
         })},
        {"whole numbers with a fraction", edited(written, [](json& top) {
             top["panel"]["tempoMs"] = 1600.0;
             top["panel"]["tone"][0] = double(top["panel"]["tone"][0].get<int>());
             top["board"]["width"] = 666.0;
         })},
        {"picture data without its padding", edited(written, [&padded](json& top) {
             // Encodes a document with the padded picture only to get its base64, then strips the
             // padding.
             std::string text = encodeDocumentBytes({{}, {padded, 2.0, 666, 666}});
             text = json::parse(text)["board"]["png"].get<std::string>();
             ASSERT_EQ(text.back(), '=');
             while (text.back() == '=') text.pop_back();
             top["board"]["png"] = text;
         })},
        {"a picture with texts and its image data in parts",
         edited(written, [&d](json& top) {
             // The tEXt holds keyword, zero byte, text; the zTXt holds keyword, zero byte,
             // compression method 0, then deflated text.
             const std::string extra = test::chunk("tEXt", std::string("Title\0tune", 10)) +
                                       test::chunk("zTXt", std::string("C\0\0", 3) + test::deflated("a comment"));
             const std::string png = test::rgbPng(d.board.width, d.board.height, 7, 5, extra);
             // Nine chunks show the two texts and the split image data are all present.
             ASSERT_EQ(test::chunkTypesOf(png).size(), 9u);
             top["board"]["png"] = json::parse(encodeDocumentBytes({{}, {png, 2.0, 666, 666}}))["board"]["png"];
         })},
        {"nested 1024 deep beside the values", edited(written, [](json& top) { top["deep"] = json::parse(nested(1023)); })},
    };
    // Each variant must read back as the same document d.
    for (const auto& c : cases) expectSameDocument(decodeDocumentBytes(c.bytes), d, c.what);
}

TEST(DocumentCodec, BadAndHostileDocumentsAreRefusedWithTheirReason) {
    const CoreDocument d = sample(1.0);
    const std::string written = encodeDocumentBytes(d);
    // Replaces the board's picture data with the base64 of png, taken from a throwaway document at
    // ratio 1, 333 × 333.
    auto withPng = [&written](const std::string& png) {
        return edited(written, [&png](json& top) {
            top["board"]["png"] = json::parse(encodeDocumentBytes({{}, {png, 1.0, 333, 333}}))["board"]["png"];
        });
    };
    // Puts value at a JSON pointer in the written document.
    auto withValue = [&written](const json::json_pointer& where, const json& value) {
        return edited(written, [&](json& top) { top[where] = value; });
    };
    std::string wrongChecksum = d.board.png;
    // The 8-byte signature, 8 bytes of length and type and 13 bytes of IHDR data put this offset
    // on IHDR's CRC; one bit is flipped.
    wrongChecksum[8 + 8 + 13] = char(wrongChecksum[8 + 8 + 13] ^ 1);
    std::string manyChunks;
    // kMaxBoardPngChunks + 1 text chunks exceed the limit even before IHDR, IDAT and IEND are
    // counted.
    for (int i = 0; i <= kMaxBoardPngChunks; ++i) manyChunks += test::chunk("tEXt", std::string("a\0b", 3));
    std::string versionAsRawNumber = written;
    // Twelve characters replace "version": 2 with 1e400, a literal beyond the largest double that
    // writing JSON from a value could not produce.
    versionAsRawNumber.replace(versionAsRawNumber.find("\"version\": 2"), 12, "\"version\": 1e400");

    const struct {
        const char* what;
        std::string bytes;
        DocumentProblem problem;
        std::string reason;  // the whole reason, or with `whole` false a part of it
        bool whole = true;
    } cases[] = {
        {"empty", "", DocumentProblem::NotJson, "its text is not JSON (", false},
        {"a letter", "Dear friend, here is my tune.", DocumentProblem::NotJson, "its text is not JSON (", false},
        {"a lone number", "5", DocumentProblem::NotJson, "its text is not JSON (", false},
        {"cut off", written.substr(0, written.size() / 2), DocumentProblem::Truncated,
         "The file ends too early: it has been cut off."},
        {"cut off and followed by spaces", written.substr(0, 200) + "  \n", DocumentProblem::Truncated,
         "The file ends too early: it has been cut off."},
        {"garbage after the end", written + "x", DocumentProblem::NotJson, "its text is not JSON (", false},
        {"a list", "[1, 2, 3]", DocumentProblem::NotADocument,
         "It is not a Kreidon Synth document: it does not name its format."},
        {"its format name not a text", withValue("/format"_json_pointer, 1), DocumentProblem::NotADocument,
         "It is not a Kreidon Synth document: it does not name its format."},
        {"larger than 16 MiB", std::string(std::size_t(kMaxDocumentBytes) + 1, ' '), DocumentProblem::TooLarge,
         "The file is 16.0 MiB; documents larger than 16 MiB are not read."},
        {"a number beyond any double", versionAsRawNumber, DocumentProblem::NotJson, "(a number too large)", false},
        {"nested 1025 deep beside the values", edited(written, [](json& top) { top["deep"] = json::parse(nested(1024)); }),
         DocumentProblem::NotJson, "(values nested more than 1024 deep)", false},
        {"newer version", withValue("/version"_json_pointer, 3), DocumentProblem::NewerVersion,
         "It was written by a newer version of Kreidon Synth (format version 3); this version reads format version 2 "
         "and older."},
        {"version 0", withValue("/version"_json_pointer, 0), DocumentProblem::OutOfRange,
         "Its format version 0 does not exist."},
        {"a row of 100000 steps", withValue("/panel/tone"_json_pointer, std::vector<int>(100000, 1)),
         DocumentProblem::WrongType, "“panel.tone” is not a list of 32 values."},
        {"a step that is a list", withValue("/panel/volume/4"_json_pointer, json::parse(nested(50))),
         DocumentProblem::WrongType, "The value of “panel.volume[4]” (Volume of step 5) is not a whole number."},
        {"a slider that is a group", withValue("/panel/length"_json_pointer, json::object({{"a", 1}})),
         DocumentProblem::WrongType, "The value of “panel.length” is not a whole number."},
        {"the panel a list", withValue("/panel"_json_pointer, std::vector<int>(40, 1)), DocumentProblem::WrongType,
         "“panel” is not a group of values."},
        {"a step out of range", withValue("/panel/decay/31"_json_pointer, 26), DocumentProblem::OutOfRange,
         "The value of “panel.decay[31]” (Decay of step 32) is 26, outside its range 0 to 25."},
        {"no draw mode", edited(written, [](json& top) { top.erase("drawMode"); }), DocumentProblem::MissingValue,
         "The value “drawMode” is missing."},
        {"pen colour with a hex prefix", withValue("/penColour"_json_pointer, "#0x0000"), DocumentProblem::WrongType,
         "The pen colour “#0x0000” is not a colour of the form #rrggbb."},
        {"pen colour with a space", withValue("/penColour"_json_pointer, "# fffff"), DocumentProblem::WrongType,
         "The pen colour “# fffff” is not a colour of the form #rrggbb."},
        {"pen colour off the palette", withValue("/penColour"_json_pointer, "#123456"), DocumentProblem::OutOfRange,
         "The pen colour #123456 is not one of the palette's eight colours."},
        {"pixel ratio as text", withValue("/board/devicePixelRatio"_json_pointer, "1"), DocumentProblem::BadBoard,
         "The drawing's pixel ratio must be a number from 1 to 4."},
        {"pixel ratio 4.5", withValue("/board/devicePixelRatio"_json_pointer, 4.5), DocumentProblem::BadBoard,
         "The drawing's pixel ratio must be a number from 1 to 4."},
        {"board narrower than its ratio", withValue("/board/width"_json_pointer, 300), DocumentProblem::BadBoard,
         "The drawing is 300 × 333 pixels; at pixel ratio 1 the board is 333 × 333."},
        {"a ratio of many digits", withValue("/board/devicePixelRatio"_json_pointer, 1.2345678), DocumentProblem::BadBoard,
         "The drawing is 333 × 333 pixels; at pixel ratio 1.23457 the board is 411 × 411."},
        {"picture data not a text", withValue("/board/png"_json_pointer, 5), DocumentProblem::WrongType,
         "The value of “board.png” is not a text."},
        {"picture data broken by a line", edited(written, [](json& top) {
             std::string text = top["board"]["png"].get<std::string>();
             // A line break at 76 characters, as MIME base64 uses, makes the strict reader refuse
             // it.
             top["board"]["png"] = text.insert(76, "\n");
         }),
         DocumentProblem::BadBoard, "The drawing is damaged: its picture data is not valid base64."},
        {"picture data padded in its middle", withValue("/board/png"_json_pointer, "iVBO==Rw"), DocumentProblem::BadBoard,
         "The drawing is damaged: its picture data is not valid base64."},
        {"a picture that is not a PNG", withPng("GIF89a, a picture of another kind"), DocumentProblem::BadBoard,
         "The drawing is damaged: its picture is not a PNG image."},
        {"a picture smaller than declared", withPng(test::rgbPng(332, 332)), DocumentProblem::BadBoard,
         "The drawing's picture is 332 × 332 pixels, not the 333 × 333 it declares."},
        {"a header with a wrong checksum", withPng(wrongChecksum), DocumentProblem::BadBoard,
         "The drawing is damaged: its picture fails its checksum."},
        {"more chunks than a picture has",
         withPng(d.board.png.substr(0, 33) + manyChunks + d.board.png.substr(33)), DocumentProblem::BadBoard,
         "The drawing is damaged: its picture is made of too many parts."},
        {"image data of 8 MiB of zeros",
         withPng(test::withImageData(d.board.png, test::deflated(std::string(8 << 20, '\0'), 9))),
         DocumentProblem::BadBoard, "The drawing is damaged: its picture's data is larger than its size allows."},
        {"image data a row short",
         withPng(test::withImageData(d.board.png, test::deflated(pixelsOf(d.board.png).substr(1000)))),
         DocumentProblem::BadBoard, "The drawing is damaged: its picture's data ends too early."},
    };
    for (const auto& c : cases) {
        const DocumentCodecResult read = decodeDocumentBytes(c.bytes);
        EXPECT_FALSE(read.ok()) << c.what;
        EXPECT_EQ(read.problem, c.problem) << c.what << ": " << read.reason;
        // NotJson reasons carry the parser's message, so only a part of them is compared.
        if (c.whole)
            EXPECT_EQ(read.reason, c.reason) << c.what;
        else
            EXPECT_NE(read.reason.find(c.reason), std::string::npos) << c.what << ": " << read.reason;
    }
}

// What the reader never looks at is dropped while the JSON is parsed, so that millions of
// small values cost no more than their bytes: only a row's first steps, the known keys, and
// no contents inside a value that should be a number.
TEST(DocumentJson, KeepsOnlyTheValuesTheReaderLooksAt) {
    json top = json::parse(encodeDocumentBytes(sample(1.0)));
    // Unknown keys at every level hold large arrays and strings that the parser should discard.
    top["comment"] = std::vector<int>(10000, 0);
    top["panel"]["tone"] = std::vector<int>(10000, 3);
    top["panel"]["notes"] = std::vector<std::string>(100, "x");
    top["panel"]["length"] = json::array({json::array({1, 2}), 3});
    top["board"]["thumbnail"] = std::string(10000, 'A');
    top["session"] = {{"document", "/tmp/a.ksynth"}, {"windows", std::vector<int>(100, 1)}};
    const DocumentJson parsed = parseDocumentJson(top.dump());
    ASSERT_EQ(parsed.outcome, DocumentJson::Outcome::Parsed) << parsed.error;
    EXPECT_FALSE(parsed.top.contains("comment"));
    // One value more than kSteps is kept, enough to tell that a row is too long without keeping
    // the rest.
    EXPECT_EQ(parsed.top["panel"]["tone"].size(), std::size_t(kSteps + 1));
    EXPECT_FALSE(parsed.top["panel"].contains("notes"));
    // The inner array is kept as a value that is not a number, but without its contents.
    EXPECT_EQ(parsed.top["panel"]["length"], json::parse("[[], 3]"));
    EXPECT_EQ(parsed.top["panel"]["volume"], top["panel"]["volume"]);
    EXPECT_FALSE(parsed.top["board"].contains("thumbnail"));
    EXPECT_EQ(parsed.top["board"]["png"], top["board"]["png"]);
    // Only the session's document path is kept.
    EXPECT_EQ(parsed.top["session"], json({{"document", "/tmp/a.ksynth"}}));

    const DocumentJson list = parseDocumentJson(json(std::vector<int>(10000, 1)).dump());
    ASSERT_EQ(list.outcome, DocumentJson::Outcome::Parsed);
    // With a top level that is not an object, none of its elements are kept.
    EXPECT_EQ(list.top, json::array());
}
