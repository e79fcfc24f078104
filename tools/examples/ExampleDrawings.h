#pragma once
#include <QString>
#include <functional>
#include <vector>

#include "examples/ExampleSheet.h"

namespace ks::examples {

// One example: its file, the name the menu shows, the sentence on what to listen for, and the
// strokes and slider moves that make it on a fresh synthesizer. `draw` checks that the pattern
// holds what the example is about, and throws when it does not.
struct ExampleDrawing {
    QString file;
    QString name;
    QString description;
    std::function<void(ExampleSheet&)> draw;
};

// Every example in the order the menu offers them: from one pen at a time to all of them.
const std::vector<ExampleDrawing>& exampleDrawings();

}  // namespace ks::examples
