#pragma once
#include <QIcon>

namespace ks {

// The program's icon at every size the desktop entry installs (16 to 512 pixels, drawn from
// one SVG at build time), for the windows' title bars, task bars and switchers.
QIcon programIcon();

}  // namespace ks
