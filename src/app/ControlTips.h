#pragma once

class QWidget;

namespace ks {

// Gives every control on the main window's panel a tooltip: what it does in a few words,
// its shortcut where it has one, and for a slider its current value in its unit.
void describeControls(QWidget* surface);

}  // namespace ks
