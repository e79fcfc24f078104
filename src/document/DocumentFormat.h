#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

#include "core/document/DocumentCodec.h"
#include "document/Document.h"

namespace ks {

struct DocumentReadResult {
    std::optional<Document> document;
    SessionInfo session;  // only the last session's file carries one
    DocumentProblem problem = DocumentProblem::None;
    QString reason;       // in plain words, for the person who opened the file

    bool ok() const { return document.has_value(); }
};

// The document codec (core/document/DocumentCodec.h) with the board as an image: the picture
// is written as a PNG here and read from the codec's checked PNG. `session` is written only
// into a session's file.
QByteArray encodeDocument(const Document& document, const SessionInfo* session = nullptr);

// Reads and checks everything, in any version up to the current one: on any problem there is
// no document, only the reason, which names a value by its key as that file spells it.
DocumentReadResult decodeDocument(const QByteArray& bytes);

// The core's document with its board decoded into an image: none when the picture, checked
// as it is, still cannot be decoded (`reason` then says why).
std::optional<Document> documentFromCore(const CoreDocument& document, QString* reason = nullptr);

// The document as the core holds it, its board written as a PNG.
CoreDocument coreDocumentOf(const Document& document);

}  // namespace ks
