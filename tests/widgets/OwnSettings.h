#pragma once
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace ks::test {

// A settings file of the test's own, for as long as the test: what one test chose last (an
// export's folder and format, a recording's) never reaches the next, nor another test run.
struct OwnSettings {
    OwnSettings() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path()); }
    QTemporaryDir dir;
};

// Settings that cannot be written, even by root: their folder would be inside a plain file in
// `folder`. False when that file cannot be made.
inline bool useUnwritableSettings(const QString& folder) {
    QFile blocker(folder + "/blocker");
    if (!blocker.open(QIODevice::WriteOnly)) return false;
    blocker.close();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, blocker.fileName() + "/inside");
    return true;
}

}  // namespace ks::test
