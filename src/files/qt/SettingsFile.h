#pragma once
#include <QSettings>
#include <QString>

namespace ks {

// Writes the settings to their file now. Returns an empty string once they are there, or the
// reason they are not, in plain words.
QString writeSettings(QSettings& settings);

// The user's one settings file: recent files, MIDI choices, the export's and recording's last choices.
QString userSettingsPath();

}  // namespace ks
