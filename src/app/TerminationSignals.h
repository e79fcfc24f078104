#pragma once
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace ks {

// SIGTERM, SIGINT and SIGHUP, handled on the user-interface thread: a signal handler may
// do next to nothing, so it only writes the signal's number into a pipe that the event
// loop watches. One instance at a time.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void(int)> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

    // What the program does by default: runs `beforeEnd`, then ends by the signal as it
    // would have without a handler.
    static void endBySignal(int signal);

private:
    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace ks
