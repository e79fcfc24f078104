// Writes the fuzzer's hostile seeds into a folder: board pictures (raw PNGs, which the fuzz
// target reads as a document's board) and whole documents of both format versions, each
// small enough for the fuzzer's -max_len.
//   hostile_seeds DIR
#include <QDir>
#include <QFile>

#include "../DocumentSamples.h"
#include "../HostileDocuments.h"
#include "document/DocumentLimits.h"

using namespace ks;

namespace {

// The document as version 1 wrote it: the panel's values under the controls' names.
QByteArray asVersion1(QByteArray json) {
    // Each parameter's key is swapped for its control's name only where it is written as a quoted
    // key followed by a colon and a space, so the replacement targets the keys of the
    // pretty-printed JSON.
    for (const PanelParameter* p : kPanelParameters)
        json.replace("\"" + QByteArray(p->key.data(), qsizetype(p->key.size())) + "\": ",
                     "\"" + QByteArray(p->control.data(), qsizetype(p->control.size())) + "\": ");
    // The text must match exactly, spacing and comma included; if it does not, the bytes keep
    // saying version 2.
    return json.replace("\"version\": 2,", "\"version\": 1,");
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 means the folder argument is missing or there is more than one; 1 means a file
    // could not be written.
    if (argc != 2) return 2;
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const Document sample = test::sampleDocument(1.0, 40);
    const QByteArray png = test::boardPng(sample);
    // A PNG starts with an 8-byte signature followed by the 25-byte header chunk (length 4, type
    // 4, data 13, checksum 4). So `header` is that whole chunk, and `afterHeader` is everything
    // from offset 33 onwards.
    const QByteArray header = png.mid(8, 25), afterHeader = png.mid(33);
    QByteArray textBombs, manyChunks, wrongChecksum = png;
    for (int i = 0; i < 8; ++i) textBombs += test::zTxtBomb(4);
    // Each tEXt chunk holds the keyword "a", a NUL and the text "b". Added to the picture's own
    // chunks, they give it more chunks than kMaxBoardPngChunks.
    for (int i = 0; i < kMaxBoardPngChunks; ++i) manyChunks += test::pngChunk("tEXt", QByteArray("a\0b", 3));
    // The final IEND chunk is always 12 bytes, so size - 13 is the last checksum byte of the chunk
    // before it. Flipping its low bit makes that checksum wrong.
    wrongChecksum[wrongChecksum.size() - 13] = char(wrongChecksum[wrongChecksum.size() - 13] ^ 1);
    // The .png seeds begin with the PNG signature, so the fuzz target wraps them in a document.
    // The .ksynth seeds are whole documents.
    const struct {
        const char* name;
        QByteArray bytes;
    } seeds[] = {
        {"board.png", png},
        {"text-bombs.png", test::withChunksAfterHeader(png, textBombs)},
        {"text-and-profile.png", test::withChunksAfterHeader(png, test::pngChunk("iTXt", QByteArray("T\0\0\0\0\0x", 7)) +
                                                                     test::pngChunk("iCCP", QByteArray("p\0\0", 3) + test::zlibOf("icc")))},
        {"zeros-64MiB.png", test::withImageData(png, test::zerosStream(64))},
        {"data-short.png", test::withImageData(png, test::zlibOf(test::inflated(test::imageDataOf(png)).chopped(100)))},
        {"many-chunks.png", test::withChunksAfterHeader(png, manyChunks)},
        {"declared-huge.png", test::kPngSignature + test::pngHeader(0x7FFFFFFF, 0x7FFFFFFF, 16, 6, 1) + afterHeader},
        {"declared-interlaced.png", test::kPngSignature + test::pngHeader(333, 333, 8, 2, 1) + afterHeader},
        {"cut-short.png", png.left(png.size() / 2)},
        {"wrong-checksum.png", wrongChecksum},
        {"two-headers.png", test::withChunksAfterHeader(png, header)},
        {"text-bombs.ksynth", test::documentWithPng(sample, test::withChunksAfterHeader(png, textBombs))},
        {"zeros-64MiB.ksynth", test::documentWithPng(sample, test::withImageData(png, test::zerosStream(64)))},
        {"text-bombs-version1.ksynth", asVersion1(test::documentWithPng(sample, test::withChunksAfterHeader(png, textBombs)))},
    };
    // DIR must already exist: open fails for a missing folder, and so does a short write, and
    // either returns 1.
    for (const auto& seed : seeds) {
        QFile f(dir.filePath(seed.name));
        if (!f.open(QIODevice::WriteOnly) || f.write(seed.bytes) != seed.bytes.size()) return 1;
    }
    return 0;
}
