#pragma once
#include <QRect>
#include <cmath>

namespace ks {

// Window positions are given in twips: 15 twips to a logical pixel at 96 dpi.
constexpr int kTwipsPerPixel = 15;
inline int px(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }
inline QRect twipsRect(int left, int top, int width, int height) {
    return QRect(px(left), px(top), px(width), px(height));
}

}  // namespace ks
