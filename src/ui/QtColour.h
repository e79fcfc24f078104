/*
 * Converts a panel Colour to a QColor from its three channels.
 */
#pragma once
#include <QColor>

#include "panel/Colour.h"

namespace ks {
inline QColor toQColor(Colour c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }
}  // namespace ks
