#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

#include "document/Document.h"

namespace ks {

// Why a document could not be read.
enum class DocumentProblem {
    None,
    Unreadable,    // the file cannot be opened or read
    TooLarge,      // larger than kMaxDocumentBytes
    NotJson,
    Truncated,     // JSON that ends too early
    NotADocument,  // JSON, but without our format name
    NewerVersion,
    MissingValue,
    WrongType,
    OutOfRange,
    BadBoard,      // the drawing is damaged, of the wrong size or too large
};

struct DocumentReadResult {
    std::optional<Document> document;
    SessionInfo session;  // only the last session's file carries one
    DocumentProblem problem = DocumentProblem::None;
    QString reason;       // in plain words, for the person who opened the file

    bool ok() const { return document.has_value(); }
};

// UTF-8 JSON: the format name and version, the sliders under their keys of the parameter
// table, the draw mode, the pen colour and the board as a PNG picture, always in the current
// version. `session` is written only into a session's file.
QByteArray encodeDocument(const Document& document, const SessionInfo* session = nullptr);

// Reads and checks everything, in any version up to the current one: on any problem there is
// no document, only the reason, which names a value by its key as that file spells it.
DocumentReadResult decodeDocument(const QByteArray& bytes);

// The board's pixel size at a device pixel ratio, as the board widget sizes its picture.
int boardPixelSize(double devicePixelRatio);

}  // namespace ks
