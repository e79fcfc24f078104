// libFuzzer target for the document codec: any bytes are either refused with a reason or give
// a document whose values fit the panel, that reads back the same once written, and whose
// checked picture the window's side decodes or refuses with a reason. Bytes that begin as a
// PNG are read as the board's picture of a document, so that the fuzzer works on the
// picture's chunks rather than on their base64.
#include <cstddef>
#include <cstdint>

#include "../DocumentSamples.h"
#include "../HostileDocuments.h"
#include "core/document/DocumentCodec.h"
#include "document/DocumentFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ks::Document holder = ks::test::sampleDocument(1.0, 0);
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (bytes.startsWith(ks::test::kPngSignature)) bytes = ks::test::documentWithPng(holder, bytes);
    const ks::DocumentCodecResult read =
        ks::decodeDocumentBytes(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!read.ok()) {
        if (read.reason.empty() || read.problem == ks::DocumentProblem::None) __builtin_trap();
        return 0;
    }
    static const ks::ControlPanel panel;
    const ks::CoreDocument& document = *read.document;
    if (!ks::valuesFit(document.values, panel)) __builtin_trap();
    const ks::DocumentCodecResult again = ks::decodeDocumentBytes(ks::encodeDocumentBytes(document, &read.session));
    if (!again.ok() || again.document->values != document.values || again.document->board.png != document.board.png ||
        again.document->board.devicePixelRatio != document.board.devicePixelRatio ||
        again.session.documentPath != read.session.documentPath || again.session.modified != read.session.modified)
        __builtin_trap();
    QString reason;
    if (!ks::documentFromCore(document, &reason) && reason.isEmpty()) __builtin_trap();
    return 0;
}
