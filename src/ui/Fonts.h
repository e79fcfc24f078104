#pragma once
#include <QFont>

namespace ks {

// The program's two typefaces, sized in logical pixels so that captions fit the
// twip-based layout whatever the screen's dots per inch.
//   defaultFont: labels, buttons and menus (a plain sans serif, 8.25 points at 96 dpi).
//   condensedBoldFont: the narrow bold face of the small "new", "reset" and "Help" buttons.
QFont defaultFont();
QFont condensedBoldFont();

}  // namespace ks
