#pragma once
#include <QImage>
#include <QString>

#include "document/PanelValues.h"

namespace ks {

// A pattern and its drawing: the panel's values and the board's picture, lossless, at
// the device pixel ratio it was drawn at. Plain values only, so a document can be read
// and used without a window.
struct Document {
    PanelValues values;
    QImage board;  // Format_RGB32, devicePixelRatio() set
    // What to listen for, in a sentence or two; empty for most documents. It travels with the
    // document through every read and write, and changes nothing of the sound.
    QString description;
};

// What the last session kept beside the document: which file was open and whether it
// had changes not saved into that file.
struct SessionInfo {
    QString documentPath;
    bool modified = false;
};

}  // namespace ks
