#pragma once
#include <QSettings>
#include <QTemporaryDir>

namespace ks::test {

// A settings file of the test's own, for as long as the test: what one test chose last (an
// export's folder and format, a recording's) never reaches the next, nor another test run.
struct OwnSettings {
    OwnSettings() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path()); }
    QTemporaryDir dir;
};

}  // namespace ks::test
