// libFuzzer target for the document reader: any bytes are either refused with a reason or
// give a document whose values fit the panel and that reads back the same once written.
// Bytes that begin as a PNG are read as the board's picture of a document, so that the
// fuzzer works on the picture's chunks rather than on their base64.
#include <cstddef>
#include <cstdint>

#include "../DocumentSamples.h"
#include "../HostileDocuments.h"
#include "document/DocumentFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ks::Document holder = ks::test::sampleDocument(1.0, 0);
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (bytes.startsWith(ks::test::kPngSignature)) bytes = ks::test::documentWithPng(holder, bytes);
    const ks::DocumentReadResult read = ks::decodeDocument(bytes);
    if (!read.ok()) {
        if (read.reason.isEmpty() || read.problem == ks::DocumentProblem::None) __builtin_trap();
        return 0;
    }
    static const ks::ControlPanel panel;
    if (!ks::valuesFit(read.document->values, panel)) __builtin_trap();
    const ks::DocumentReadResult again = ks::decodeDocument(ks::encodeDocument(*read.document));
    if (!again.ok() || again.document->values != read.document->values || again.document->board != read.document->board)
        __builtin_trap();
    return 0;
}
