// The core's document codec against the window's side: what the core writes opens in the
// app's reader, what the app writes the core reads, and the core reads picture data and JSON
// as the app's reader always has (where it does not, the difference is named here).
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <random>

#include "DocumentSamples.h"
#include "HostileDocuments.h"
#include "core/document/Base64.h"
#include "core/document/DocumentCodec.h"

using namespace ks;

namespace {

std::string_view viewOf(const QByteArray& bytes) { return {bytes.constData(), std::size_t(bytes.size())}; }
std::string stringOf(const QByteArray& bytes) { return bytes.toStdString(); }

}  // namespace

TEST(CoreCodec, TheBlankDocumentTheCoreWritesOpensInTheAppsReaderAsABlackBoard) {
    const CoreDocument blank = blankDocument();
    const std::string bytes = encodeDocumentBytes(blank);
    const DocumentReadResult read = decodeDocument(QByteArray(bytes.data(), qsizetype(bytes.size())));
    ASSERT_TRUE(read.ok()) << read.reason.toStdString();
    EXPECT_EQ(read.document->values, blank.values);
    const QImage& board = read.document->board;
    EXPECT_EQ(board.size(), QSize(333, 333));
    EXPECT_EQ(board.devicePixelRatio(), 1.0);
    EXPECT_EQ(board.format(), QImage::Format_RGB32);
    QImage black(333, 333, QImage::Format_RGB32);
    black.fill(Qt::black);
    EXPECT_EQ(board, black);
}

TEST(CoreCodec, ADocumentTheCoreWritesWithTheAppsPictureOpensInTheAppsReader) {
    const Document sample = test::sampleDocument(2.0);
    const SessionRecord session{"/home/someone/tune “two”.ksynth", true};
    const CoreDocument core{sample.values, BoardPicture{stringOf(test::boardPng(sample)), 2.0, 666, 666}};
    const std::string bytes = encodeDocumentBytes(core, &session);
    const DocumentReadResult read = decodeDocument(QByteArray(bytes.data(), qsizetype(bytes.size())));
    ASSERT_TRUE(read.ok()) << read.reason.toStdString();
    EXPECT_EQ(read.document->values, sample.values);
    EXPECT_EQ(read.document->board, sample.board);
    EXPECT_EQ(read.document->board.devicePixelRatio(), 2.0);
    EXPECT_EQ(read.session.documentPath, QString::fromStdString(session.documentPath));
    EXPECT_TRUE(read.session.modified);
}

TEST(CoreCodec, WhatTheAppWritesTheCoreReadsWithItsPicture) {
    for (double ratio : {1.0, 2.0}) {
        const Document sample = test::sampleDocument(ratio);
        const DocumentCodecResult read = decodeDocumentBytes(viewOf(encodeDocument(sample)));
        ASSERT_TRUE(read.ok()) << read.reason;
        EXPECT_EQ(read.document->values, sample.values) << ratio;
        EXPECT_EQ(read.document->board.devicePixelRatio, ratio);
        const QByteArray png(read.document->board.png.data(), qsizetype(read.document->board.png.size()));
        EXPECT_EQ(QImage::fromData(png, "png").convertToFormat(QImage::Format_RGB32), sample.board) << ratio;
    }
}

// Picture data is read as Qt's strict base64 decoder read it: the same texts refused, the
// same bytes from the others.
TEST(CoreCodec, PictureDataIsReadAsQtsStrictBase64ReaderReadIt) {
    std::vector<std::string> texts = {"", "TWFu", "TWE=", "TQ==", "TWE", "TQ", "T", "TQ=", "TQ=a", "TQ==TQ==", "T===",
                                      "====", "TWFu\n", " TWFu", "TW-_", "TW\xC3\xA9", "TWFu=", "TWFuTQ=="};
    std::mt19937 rng(11);
    const std::string alphabet = "AQgw09+/=\n -_";
    for (int i = 0; i < 3000; ++i) {
        std::string text(rng() % 13, ' ');
        for (char& c : text) c = alphabet[rng() % alphabet.size()];
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        const auto qt = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                       QByteArray::AbortOnBase64DecodingErrors);
        const std::optional<std::string> core = fromBase64(text);
        ASSERT_EQ(core.has_value(), bool(qt)) << "“" << text << "”";
        if (core) {
            EXPECT_EQ(*core, qt.decoded.toStdString()) << "“" << text << "”";
        }
    }
}

// Each text is put into a good document as a value the reader does not know: the document is
// read exactly when its JSON is JSON.
TEST(CoreCodec, JsonIsReadAsTheAppsReaderReadItSaveWhatIsNotJsonByTheStandard) {
    const std::string written = stringOf(encodeDocument(test::sampleDocument(1.0, 10)));
    const std::size_t at = written.find("\"panel\"");
    const struct {
        const char* text;
        bool reads;
        bool qtRead;  // what the app's reader made of it before the core codec read its files
    } cases[] = {
        {"1", true, true},
        {"-0", true, true},
        {"1.5e3", true, true},
        {"1E+2", true, true},
        {"99999999999999999999", true, true},
        {"\"\\u00e9 \\ud83d\\ude00 \\/ \\\"\"", true, true},
        {"\"é\"", true, true},
        {"[[], {}, null, true, false]", true, true},
        {"{\"a\": 1, \"a\": 2}", true, true},
        {"01", false, false},
        {"+1", false, false},
        {"1e400", false, false},
        {"NaN", false, false},
        {"[1,]", false, false},
        {"{\"a\": 1,}", false, false},
        {"nul", false, false},
        {"'x'", false, false},
        {"\"\xFF\"", false, false},
        {"\"a\" \"b\"", false, false},
        // Not JSON, yet Qt's reader let them through: a bare line break or tab in a text, an
        // escape JSON has not, a number beginning or ending with its point, half a surrogate pair.
        {"\"a\tb\nc\"", false, true},
        {"\"\\x\"", false, true},
        {"1.", false, true},
        {".5", false, true},
        {"\"\\ud800\"", false, true},
    };
    for (const auto& c : cases) {
        const std::string bytes = written.substr(0, at) + "\"comment\": " + c.text + ",\n    " + written.substr(at);
        const DocumentCodecResult read = decodeDocumentBytes(bytes);
        EXPECT_EQ(read.ok(), c.reads) << c.text << ": " << read.reason;
        if (!c.reads) {
            EXPECT_EQ(read.problem, DocumentProblem::NotJson) << c.text << ": " << read.reason;
        }
        QJsonParseError error;
        QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &error);
        EXPECT_EQ(error.error == QJsonParseError::NoError, c.qtRead) << c.text << ": " << error.errorString().toStdString();
    }
}

// The writer's layout did not change with the codec: a version 1 sample written again is its
// version 2 sample to the byte, but for the picture's PNG, which the image library writes and
// which is compared by its pixels.
TEST(CoreCodec, Version1SamplesWrittenAgainAreTheirVersion2SamplesTextForText) {
    const QString samples = QStringLiteral(KS_SOURCE_DIR "/tests/document/samples");
    auto bytesOf = [&samples](const QString& name) {
        QFile f(samples + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The text with the picture's base64 taken out, and the picture.
    auto split = [](const QByteArray& json) {
        const qsizetype from = json.indexOf("\"png\": \"") + 8, to = json.indexOf('"', from);
        return std::pair{json.left(from) + json.mid(to), QImage::fromData(QByteArray::fromBase64(json.mid(from, to - from)), "png")};
    };
    for (const QString& name : {QString("drawn.ksynth"), QString("drawn-ratio2.ksynth")}) {
        const DocumentReadResult read = decodeDocument(bytesOf(name));
        ASSERT_TRUE(read.ok()) << name.toStdString() << ": " << read.reason.toStdString();
        const auto [text, picture] = split(encodeDocument(*read.document));
        const auto [sampleText, samplePicture] = split(bytesOf(QString(name).replace(".ksynth", "-version2.ksynth")));
        EXPECT_EQ(text.toStdString(), sampleText.toStdString()) << name.toStdString();
        EXPECT_FALSE(picture.isNull()) << name.toStdString();
        EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), samplePicture.convertToFormat(QImage::Format_RGB32))
            << name.toStdString();
    }
}
