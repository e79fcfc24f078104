/*
 * Builds the two caption fonts, each with family fallbacks tried in order and a fixed pixel size,
 * so captions do not grow with the screen's dots per inch.
 */
#include "ui/Fonts.h"

#include <QStringList>

namespace ks {
namespace {
// 8.25 points at 96 dots per inch.
constexpr int kCaptionPixels = 11;
}  // namespace

QFont defaultFont() {
    QFont f;
    f.setFamilies({"Liberation Sans", "DejaVu Sans", "Sans Serif"});
    f.setPixelSize(kCaptionPixels);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

QFont condensedBoldFont() {
    QFont f;
    f.setFamilies({"Liberation Sans Narrow", "DejaVu Sans Condensed", "Liberation Sans", "DejaVu Sans"});
    f.setPixelSize(kCaptionPixels);
    f.setWeight(QFont::Bold);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

}  // namespace ks
