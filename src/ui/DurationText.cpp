/*
 * Turns a length in seconds into the window's text, either as a rounded duration or as a running
 * clock.
 */
#include "ui/DurationText.h"

#include <cmath>

namespace ks {

QString durationText(double seconds) {
    if (seconds < 1) return QString("%1 ms").arg(std::llround(seconds * 1000));
    // Rounding to tenths before the split means 59.96 s becomes 600 tenths and reads "1 min 0.0
    // s", not "60.0 s".
    const long long tenths = std::llround(seconds * 10);
    if (tenths < 600) return QString("%1.%2 s").arg(tenths / 10).arg(tenths % 10);
    return QString("%1 min %2.%3 s").arg(tenths / 600).arg(tenths % 600 / 10).arg(tenths % 10);
}

QString clockText(double seconds) {
    // Negative time reads 0:00; 3725 s gives 1, 62 % 60 = 2 and 5, so "1:02:05".
    const long long whole = seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
    const QString secondsText = QString("%1").arg(whole % 60, 2, 10, QChar('0'));
    if (whole < 3600) return QString("%1:%2").arg(whole / 60).arg(secondsText);
    return QString("%1:%2:%3").arg(whole / 3600).arg(whole / 60 % 60, 2, 10, QChar('0')).arg(secondsText);
}

}  // namespace ks
