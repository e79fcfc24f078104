#pragma once
#include <QSettings>
#include <QString>

namespace ks {

// Writes the settings to their file now. Returns an empty string once they are there, or the
// reason they are not, in plain words.
QString writeSettings(QSettings& settings);

}  // namespace ks
