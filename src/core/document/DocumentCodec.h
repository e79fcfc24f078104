#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/document/PanelValues.h"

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

// The board's picture as a document holds it: the PNG bytes, with the device pixel ratio it
// was drawn at and its size in pixels. Turning the PNG into pixels is the window's business.
struct BoardPicture {
    std::string png;
    double devicePixelRatio = 1;
    int width = 0;
    int height = 0;
};

// A pattern and its drawing, with no window and no image library.
struct CoreDocument {
    PanelValues values;
    BoardPicture board;
};

// What the last session kept beside the document: which file was open (UTF-8) and whether
// it had changes not saved into that file.
struct SessionRecord {
    std::string documentPath;
    bool modified = false;
};

struct DocumentCodecResult {
    std::optional<CoreDocument> document;
    SessionRecord session;  // only the last session's file carries one
    DocumentProblem problem = DocumentProblem::None;
    std::string reason;     // in plain words (UTF-8), for the person who opened the file

    bool ok() const { return document.has_value(); }
};

// UTF-8 JSON: the format name and version, the sliders under their keys of the parameter
// table, the draw mode, the pen colour and the board's PNG in base64, always in the current
// version. `session` is written only into a session's file. A board without a picture (no
// PNG bytes at all) is written as the blank board, so that what is written can be read.
std::string encodeDocumentBytes(const CoreDocument& document, const SessionRecord* session = nullptr);

// Reads and checks everything, in any version up to the current one: on any problem there is
// no document, only the reason, which names a value by its key as that file spells it. The
// board's PNG is checked whole (chunks, checksums, its size against the header and the
// inflated image data against the size) and comes back holding only the picture's own chunks.
DocumentCodecResult decodeDocumentBytes(std::string_view bytes);

// The start-up values and a blank board: a black picture of the board's size at pixel ratio 1.
CoreDocument blankDocument();

// The board's pixel size at a device pixel ratio, as the board widget sizes its picture.
int boardPixelSize(double devicePixelRatio);

}  // namespace ks
