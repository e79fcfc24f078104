#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace ks {

// Why no window can open, known from the environment before Qt tries: no display platform
// named and neither an X nor a Wayland display set. Empty when a display may be there.
QString missingDisplay(const QProcessEnvironment& env);

// Why no window could open, once Qt has failed to start the display platform; `qtSaid` is
// what Qt said on the way, which tells a plugin that cannot load from a display not there.
QString displayFailure(const QProcessEnvironment& env, const QStringList& qtSaid = {});

// While it lives (around making the QApplication), Qt's messages are held back; a fatal one,
// which Qt gives when it cannot start the display platform and then aborts, becomes one line
// on stderr, `displayFailure`, and exit status 1. Messages held back go on to the previous
// handler when it ends.
class DisplayStartGuard {
public:
    DisplayStartGuard();
    ~DisplayStartGuard();
    DisplayStartGuard(const DisplayStartGuard&) = delete;
    DisplayStartGuard& operator=(const DisplayStartGuard&) = delete;
};

}  // namespace ks
