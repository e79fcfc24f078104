// The document format: what is written comes back exactly, and every kind of bad file
// is refused with its reason and no document.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>

#include "DocumentSamples.h"
#include "HostileDocuments.h"
#include "document/DocumentLimits.h"

using namespace ks;

namespace {

// QJsonDocument::fromJson gives a null document for bytes it cannot parse, and its object() is
// then empty, so a failed parse shows up later as missing values rather than as a crash.
QJsonObject parse(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }
// The compact form has no line breaks or indentation. A case rebuilt with it differs in layout
// from the encoder's indented output, so the reader is tested on content and not on layout.
QByteArray serialise(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Edits one value deep inside the JSON: path like {"panel", "secondToneOffset"}.
QJsonObject withValue(QJsonObject top, const QStringList& path, const QJsonValue& value) {
    // This is the end of the path. An undefined value deletes the key, which is how the table
    // below builds its "missing" cases; any other value replaces or adds the key.
    if (path.size() == 1) {
        if (value.isUndefined())
            top.remove(path[0]);
        else
            top.insert(path[0], value);
        return top;
    }
    // A QJsonObject is a value, so the nested object is taken out, edited by the recursive call
    // and inserted back. For {"panel", "secondToneOffset"} the outer call takes "panel", the inner
    // call edits "secondToneOffset", and the outer call stores the edited panel. A first key that
    // is missing or not an object yields an empty object, which is then created.
    top.insert(path[0], withValue(top.value(path[0]).toObject(), path.mid(1), value));
    return top;
}

// Encodes an image as PNG bytes in memory. These bytes feed the "board.png" value of several
// cases, and one case uses them as a whole file in place of JSON.
QByteArray pngOf(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    // QImage::save writes to a device only once it is open for writing; without this the buffer
    // would stay empty.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return png;
}

}  // namespace

// One document per pixel ratio goes through encodeDocument and decodeDocument. Its values, its
// ratio, its RGB32 format and every pixel must come back unchanged. Encoding without SessionInfo
// must read back as a session with no path that is not modified.
TEST(DocumentFormat, RoundTripKeepsEveryValueAndEveryPixelAtOneAndTwoTimesPixelRatio) {
    // The sample's board is sized by boardPixelSize for each ratio, so ratio 2 checks that the
    // board is written and read at its own size and ratio.
    for (double ratio : {1.0, 2.0}) {
        const Document original = test::sampleDocument(ratio);
        const DocumentReadResult read = decodeDocument(encodeDocument(original));
        // ASSERT stops this test here, because read.document is dereferenced below and would not
        // hold a document on failure.
        ASSERT_TRUE(read.ok()) << read.reason.toStdString();
        EXPECT_EQ(read.document->values, original.values) << ratio;
        EXPECT_EQ(read.document->board.devicePixelRatio(), ratio);
        EXPECT_EQ(read.document->board.format(), QImage::Format_RGB32);
        EXPECT_EQ(read.document->board, original.board) << "pixel ratio " << ratio;
        EXPECT_FALSE(read.session.modified);
        EXPECT_TRUE(read.session.documentPath.isEmpty());
    }
}

// Ten strokes suffice, because the loop then overwrites every pixel with a colour made from its
// coordinates.
TEST(DocumentFormat, PictureOfMoreColoursThanAPaletteHoldsComesBackExactly) {
    Document d = test::sampleDocument(1.0, 10);
    // This gives far more than 256 distinct colours. For example, pixel (3, 100) becomes qRgb(3,
    // 100, 44), since 300 % 256 is 44. An encoder that reduced the board to a palette would
    // therefore fail the comparison below.
    for (int y = 0; y < d.board.height(); ++y)
        for (int x = 0; x < d.board.width(); ++x) d.board.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    const DocumentReadResult read = decodeDocument(encodeDocument(d));
    ASSERT_TRUE(read.ok()) << read.reason.toStdString();
    EXPECT_EQ(read.document->board, d.board);
}

TEST(DocumentFormat, FileIsReadableJsonWithFormatVersionAndValuesByPlainKeys) {
    const QByteArray bytes = encodeDocument(test::sampleDocument(1.0));
    // The name and version open the file, where the desktop's file type looks for them.
    EXPECT_TRUE(bytes.startsWith("{\n    \"format\": \"kreidon-synth-document\",\n    \"version\": 2,\n")) << bytes.left(80).toStdString();
    // The layout check above looks at raw bytes; the checks from here on look at parsed keys,
    // which is what a script reading the file would rely on.
    const QJsonObject top = parse(bytes);
    EXPECT_EQ(top.value("format").toString(), kDocumentFormatName);
    EXPECT_EQ(top.value("version").toInt(), kDocumentFormatVersion);
    // The sample sets Slider9 to 24 and sltempo to 1600, so these lines check that the fields are
    // written under the plain keys "secondToneOffset" and "tempoMs".
    EXPECT_EQ(top.value("panel").toObject().value("secondToneOffset").toInt(), 24);
    EXPECT_EQ(top.value("panel").toObject().value("tempoMs").toInt(), 1600);
    // Each step row is written as a JSON array with one entry per step, kSteps in all.
    EXPECT_EQ(top.value("panel").toObject().value("volume").toArray().size(), kSteps);
    EXPECT_EQ(top.value("drawMode").toInt(), 1);
    // The sample's pen colour is kPalette[0], and the file must hold it as "#808080" in #rrggbb
    // text.
    EXPECT_EQ(top.value("penColour").toString(), "#808080");
}

TEST(DocumentFormat, LastSessionCarriesItsDocumentsNameAndState) {
    const SessionInfo info{"/home/someone/tune.ksynth", true};
    // Passing a SessionInfo makes the written file carry a path and a modified flag, and the read
    // must return both.
    const DocumentReadResult read = decodeDocument(encodeDocument(test::sampleDocument(1.0), &info));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.session.documentPath, info.documentPath);
    EXPECT_TRUE(read.session.modified);
}

// The description is part of what was opened: it comes back exactly through a write and a
// read, a session's file included; a document without one is written as before, without the key.
TEST(DocumentFormat, DescriptionComesBackExactlyAndIsWrittenOnlyWhenThereIsOne) {
    // The three texts are plain words; characters that JSON has to escape, together with non-ASCII
    // ones; and exactly kMaxDescriptionChars accented characters, which checks that the limit is
    // inclusive. The "description too long" case below uses one more character.
    const QString texts[] = {
        "Listen for the tune climbing as the dashes go down.",
        QString::fromUtf8("Quotes \" and \\ back-slashes, a tab\t, a line\nbreak, “curly” and ♪ notes"),
        QString(kMaxDescriptionChars, QChar(0x00E9)),
    };
    for (const QString& text : texts) {
        Document d = test::sampleDocument(1.0, 3);
        d.description = text;
        const SessionInfo info{"/home/someone/tune.ksynth", true};
        // Each text is written once as a plain document (nullptr) and once as a session file, so
        // that both paths keep the description.
        for (const SessionInfo* session : {static_cast<const SessionInfo*>(nullptr), &info}) {
            const DocumentReadResult read = decodeDocument(encodeDocument(d, session));
            ASSERT_TRUE(read.ok()) << read.reason.toStdString();
            EXPECT_EQ(read.document->description, text);
            EXPECT_EQ(read.document->values, d.values);
            EXPECT_EQ(read.document->board, d.board);
        }
    }
    // Without a description the key must be absent from the JSON, not present and empty, and
    // reading must give an empty description.
    const Document plain = test::sampleDocument(1.0, 3);
    const QByteArray bytes = encodeDocument(plain);
    EXPECT_FALSE(parse(bytes).contains("description"));
    const DocumentReadResult read = decodeDocument(bytes);
    ASSERT_TRUE(read.ok());
    EXPECT_TRUE(read.document->description.isEmpty());
}

TEST(DocumentFormat, UnknownValuesOfTheSameVersionAreIgnored) {
    // A top-level key the reader does not know, "comment", is added to an otherwise valid file.
    // Reading must still succeed.
    const QJsonObject top = withValue(parse(encodeDocument(test::sampleDocument(1.0))), {"comment"}, "made on a Sunday");
    EXPECT_TRUE(decodeDocument(serialise(top)).ok());
}

TEST(DocumentFormat, BadFilesAreRefusedWithTheirReason) {
    const Document sample = test::sampleDocument(1.0);
    const QByteArray valid = encodeDocument(sample);
    const QJsonObject top = parse(valid);
    // This 300 × 300 crop, re-encoded as PNG, is put where the document declares a board of the
    // full size. The case expects the reason to name the picture's actual size.
    const QImage wrongSize = sample.board.copy(0, 0, 300, 300);
    // Hostile pictures, each from the board's own PNG.
    const QByteArray png = test::boardPng(sample);
    auto withPng = [&sample](const QByteArray& p) { return test::documentWithPng(sample, p); };
    // The first 8 bytes are the PNG signature. The next 25 are the header chunk: 4 bytes of
    // length, 4 of type, 13 of data and a 4-byte checksum. afterHeader is everything from byte 33
    // to the end of the file.
    const QByteArray header = png.mid(8, 25), afterHeader = png.mid(33);
    const QByteArray imageData = test::imageDataOf(png);
    QByteArray manyChunks;
    // kMaxBoardPngChunks text chunks are inserted after the header. Together with the picture's
    // own chunks they go past the limit.
    for (int i = 0; i < kMaxBoardPngChunks; ++i) manyChunks += test::pngChunk("tEXt", "a\0b");
    QByteArray wrongHeaderChecksum = png, wrongDataChecksum = png;
    // Byte 8 + 8 + 13 = 29 is the first byte of the header chunk's checksum: signature, then
    // length and type, then 13 bytes of header data. Flipping its lowest bit breaks only the
    // checksum.
    wrongHeaderChecksum[8 + 8 + 13] = char(wrongHeaderChecksum[8 + 8 + 13] ^ 1);
    for (const auto& c : test::pngChunks(png))
        if (c.type == "IDAT") {
            // Only the first IDAT chunk found is spoiled: the byte at c.at + c.size - 1 has bit
            // 0x40 flipped. The case expects this to be reported as a checksum error.
            wrongDataChecksum[c.at + c.size - 1] = char(wrongDataChecksum[c.at + c.size - 1] ^ 0x40);
            break;
        }
    // Bytes 2 to 39 of the image data are overwritten and bytes 0 and 1 are left alone. Those two
    // bytes are the zlib stream header, so the damage falls inside the compressed data itself.
    QByteArray brokenStream = imageData;
    for (qsizetype i = 2; i < 40; ++i) brokenStream[i] = char(0xFF);

    // Each case holds the bytes to decode, the problem it must be refused with, and a fragment the
    // reason must contain. The fragment is a substring, so the wording around it can change.
    struct Case {
        const char* what;
        QByteArray bytes;
        DocumentProblem problem;
        const char* reasonSays;
    };
    // The cases run from the outside in: not JSON or cut off, not a document, version, missing
    // values, wrong types, ranges, the board, and then the structure of its PNG. Bytes cut from a
    // valid file must give Truncated rather than NotJson. The "larger than 16 MiB" case is all
    // spaces and must give TooLarge rather than NotJson, so the size limit is applied before
    // parsing. A whole number too large for an int, 1e300, counts as not a whole number rather
    // than out of range.
    const Case cases[] = {
        {"empty file", "", DocumentProblem::NotJson, "not JSON"},
        {"plain text", "hello, this is a letter", DocumentProblem::NotJson, "not JSON"},
        {"a PNG picture", pngOf(sample.board), DocumentProblem::NotJson, "not JSON"},
        {"truncated in the middle", valid.left(valid.size() / 2), DocumentProblem::Truncated, "cut off"},
        {"truncated before the end", valid.left(valid.size() - 3), DocumentProblem::Truncated, "cut off"},
        {"a JSON list", "[1, 2, 3]", DocumentProblem::NotADocument, "not a Kreidon Synth document"},
        {"other format name", serialise(withValue(top, {"format"}, "drawing")), DocumentProblem::NotADocument,
         "not a Kreidon Synth document"},
        {"no format name", serialise(withValue(top, {"format"}, QJsonValue::Undefined)),
         DocumentProblem::NotADocument, "not a Kreidon Synth document"},
        {"newer version", serialise(withValue(top, {"version"}, 3)), DocumentProblem::NewerVersion, "newer version"},
        {"version as text", serialise(withValue(top, {"version"}, "1")), DocumentProblem::WrongType, "version"},
        {"version zero", serialise(withValue(top, {"version"}, 0)), DocumentProblem::OutOfRange, "version"},
        {"missing version", serialise(withValue(top, {"version"}, QJsonValue::Undefined)),
         DocumentProblem::MissingValue, "“version” is missing"},
        {"missing panel", serialise(withValue(top, {"panel"}, QJsonValue::Undefined)), DocumentProblem::MissingValue,
         "“panel” is missing"},
        {"missing single slider", serialise(withValue(top, {"panel", "secondToneOffset"}, QJsonValue::Undefined)),
         DocumentProblem::MissingValue, "panel.secondToneOffset"},
        {"missing step row", serialise(withValue(top, {"panel", "decay"}, QJsonValue::Undefined)),
         DocumentProblem::MissingValue, "panel.decay"},
        {"missing board", serialise(withValue(top, {"board"}, QJsonValue::Undefined)), DocumentProblem::MissingValue,
         "board"},
        {"missing pen colour", serialise(withValue(top, {"penColour"}, QJsonValue::Undefined)),
         DocumentProblem::MissingValue, "penColour"},
        {"panel not an object", serialise(withValue(top, {"panel"}, 5)), DocumentProblem::WrongType, "panel"},
        {"slider as text", serialise(withValue(top, {"panel", "secondToneOffset"}, "five")), DocumentProblem::WrongType,
         "panel.secondToneOffset"},
        {"slider as fraction", serialise(withValue(top, {"panel", "tempoMs"}, 200.5)), DocumentProblem::WrongType,
         "whole number"},
        {"slider as true", serialise(withValue(top, {"panel", "length"}, true)), DocumentProblem::WrongType,
         "panel.length"},
        {"row not a list", serialise(withValue(top, {"panel", "tone"}, 3)), DocumentProblem::WrongType,
         "panel.tone"},
        {"row of 31 steps", serialise(withValue(top, {"panel", "volume"}, QJsonArray::fromVariantList(QVariantList(31, 5)))),
         DocumentProblem::WrongType, "32"},
        {"step value as null", serialise(withValue(top, {"panel", "fmSpeed"}, [] { QJsonArray a; for (int i = 0; i < 32; ++i) a.append(i == 9 ? QJsonValue() : QJsonValue(1)); return a; }())),
         DocumentProblem::WrongType, "“panel.fmSpeed[9]” (FM speed of step 10)"},
        {"tone above its range", serialise(withValue(top, {"panel", "tone"}, QJsonArray::fromVariantList(QVariantList(32, 25)))),
         DocumentProblem::OutOfRange, "range 0 to 24"},
        {"negative volume", serialise(withValue(top, {"panel", "volume"}, QJsonArray::fromVariantList(QVariantList(32, -1)))),
         DocumentProblem::OutOfRange, "“panel.volume[0]” (Volume of step 1)"},
        {"tempo zero", serialise(withValue(top, {"panel", "tempoMs"}, 0)), DocumentProblem::OutOfRange, "1 to 1600"},
        {"length 33", serialise(withValue(top, {"panel", "length"}, 33)), DocumentProblem::OutOfRange, "1 to 32"},
        {"huge number", serialise(withValue(top, {"panel", "secondToneOffset"}, 1e300)), DocumentProblem::WrongType,
         "whole number"},
        {"description as a number", serialise(withValue(top, {"description"}, 5)), DocumentProblem::WrongType,
         "“description” is not a text"},
        {"description as a list", serialise(withValue(top, {"description"}, QJsonArray{"a", "b"})),
         DocumentProblem::WrongType, "“description” is not a text"},
        {"description too long", serialise(withValue(top, {"description"}, QString(kMaxDescriptionChars + 1, 'a'))),
         DocumentProblem::OutOfRange, "at most 2000"},
        {"draw mode 3", serialise(withValue(top, {"drawMode"}, 3)), DocumentProblem::OutOfRange, "drawMode"},
        {"pen colour not in the palette", serialise(withValue(top, {"penColour"}, "#123456")),
         DocumentProblem::OutOfRange, "palette"},
        {"pen colour not a colour", serialise(withValue(top, {"penColour"}, "white")), DocumentProblem::WrongType,
         "#rrggbb"},
        {"board of the wrong size", serialise(withValue(top, {"board", "width"}, 300)), DocumentProblem::BadBoard,
         "333 × 333"},
        {"oversized board", serialise(withValue(withValue(top, {"board", "width"}, 100000), {"board", "height"}, 100000)),
         DocumentProblem::BadBoard, "333 × 333"},
        {"picture smaller than declared", serialise(withValue(top, {"board", "png"}, QString(pngOf(wrongSize).toBase64()))),
         DocumentProblem::BadBoard, "300 × 300"},
        {"pixel ratio 100", serialise(withValue(top, {"board", "devicePixelRatio"}, 100)), DocumentProblem::BadBoard,
         "pixel ratio"},
        {"picture not base64", serialise(withValue(top, {"board", "png"}, "%%%% not base64")),
         DocumentProblem::BadBoard, "base64"},
        {"picture not a PNG", serialise(withValue(top, {"board", "png"}, QString(QByteArray("GIF89a....").toBase64()))),
         DocumentProblem::BadBoard, "not a PNG"},
        {"picture cut short", serialise(withValue(top, {"board", "png"}, QString(pngOf(sample.board).left(200).toBase64()))),
         DocumentProblem::BadBoard, "damaged"},
        {"larger than 16 MiB", QByteArray(kMaxDocumentBytes + 1, ' '), DocumentProblem::TooLarge, "16 MiB"},
        {"image data of 1 GiB of zeros", withPng(test::withImageData(png, test::zerosStream(1024))),
         DocumentProblem::BadBoard, "larger than its size allows"},
        {"image data a little over the picture's size",
         withPng(test::withImageData(png, test::zlibOf(test::inflated(imageData) + QByteArray(64 * 1024, '\0')))),
         DocumentProblem::BadBoard, "larger than its size allows"},
        {"image data short of the picture's size",
         withPng(test::withImageData(png, test::zlibOf(test::inflated(imageData).chopped(333)))),
         DocumentProblem::BadBoard, "ends too early"},
        {"image data not deflated", withPng(test::withImageData(png, brokenStream)), DocumentProblem::BadBoard,
         "compressed data is damaged"},
        {"no image data", withPng(test::kPngSignature + header + test::pngChunk("IEND", {})), DocumentProblem::BadBoard,
         "no image data"},
        {"more chunks than a picture has", withPng(test::withChunksAfterHeader(png, manyChunks)),
         DocumentProblem::BadBoard, "too many parts"},
        {"declared 2147483647 pixels square",
         withPng(test::kPngSignature + test::pngHeader(0x7FFFFFFF, 0x7FFFFFFF, 8, 6) + afterHeader),
         DocumentProblem::BadBoard, "2147483647 × 2147483647 pixels"},
        {"declared beyond what a PNG may", withPng(test::kPngSignature + test::pngHeader(0xFFFFFFFF, 333, 8, 2) + afterHeader),
         DocumentProblem::BadBoard, "header is damaged"},
        {"declared zero pixels wide", withPng(test::kPngSignature + test::pngHeader(0, 333, 8, 2) + afterHeader),
         DocumentProblem::BadBoard, "header is damaged"},
        {"a bit depth its colours cannot have", withPng(test::kPngSignature + test::pngHeader(333, 333, 4, 6) + afterHeader),
         DocumentProblem::BadBoard, "header is damaged"},
        {"header checksum wrong", withPng(wrongHeaderChecksum), DocumentProblem::BadBoard, "checksum"},
        {"image data checksum wrong", withPng(wrongDataChecksum), DocumentProblem::BadBoard, "checksum"},
        {"a chunk longer than the file", withPng(png.left(png.size() - 12) + QByteArray("\x00\x10\x00\x00IEND", 8)),
         DocumentProblem::BadBoard, "cut short"},
        {"cut before its end", withPng(png.chopped(12)), DocumentProblem::BadBoard, "cut short"},
        {"text before the header", withPng(test::kPngSignature + test::pngChunk("tEXt", "a\0b") + png.mid(8)),
         DocumentProblem::BadBoard, "does not begin with its header"},
        {"two headers", withPng(test::withChunksAfterHeader(png, header)), DocumentProblem::BadBoard, "two headers"},
        {"a critical chunk no PNG has", withPng(test::withChunksAfterHeader(png, test::pngChunk("QQQQ", "x"))),
         DocumentProblem::BadBoard, "cannot read"},
    };
    // EXPECT rather than ASSERT, so every case runs even after one fails. Each message names the
    // case and the reason actually given.
    for (const Case& c : cases) {
        const DocumentReadResult read = decodeDocument(c.bytes);
        EXPECT_FALSE(read.ok()) << c.what;
        EXPECT_EQ(read.problem, c.problem) << c.what << ": " << read.reason.toStdString();
        // The fragments hold curly quotes and "×" as UTF-8 in plain char strings, so they are
        // converted with fromUtf8 before the search.
        EXPECT_TRUE(read.reason.contains(QString::fromUtf8(c.reasonSays))) << c.what << ": " << read.reason.toStdString();
    }
}
