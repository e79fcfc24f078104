#pragma once

class QWidget;

namespace ks {

// Gives every control on the main window's panel the name a screen reader reads for it.
void nameControls(QWidget* surface);

}  // namespace ks
