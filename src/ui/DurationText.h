#pragma once
#include <QString>

namespace ks {

// A length of sound as the window says it, to a tenth of a second: "91 ms", "25.6 s",
// "1 min 4.0 s", rounded before it is split.
QString durationText(double seconds);

// A running clock as a recording's mark shows it: "0:07", "12:30", "1:02:03".
QString clockText(double seconds);

}  // namespace ks
