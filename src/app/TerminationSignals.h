#pragma once
#include <QObject>
#include <atomic>
#include <functional>
#include <thread>

#include "ui/ThreadHandOff.h"

namespace ks {

// SIGTERM, SIGINT and SIGHUP, honoured even while the user-interface thread is busy. A
// signal handler may do next to nothing, so it only writes the signal's number into a pipe;
// a watcher thread of its own reads it and asks the user-interface thread to run `onSignal`,
// which is expected to end the program (endBySignal). Should that thread not begin within
// kUiGraceMs, the watcher runs `whileBusy` itself instead: only what is safe from any thread
// (writing out what is already kept). The watcher ends the program by the signal once
// `whileBusy` returns, or at kEndDeadlineMs after the signal, whichever comes first, and also
// when `onSignal` began but has not ended the program by then. One instance at a time.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    static constexpr int kUiGraceMs = 400;
    static constexpr int kEndDeadlineMs = 900;

    explicit TerminationSignals(std::function<void(int)> onSignal, std::function<void(int)> whileBusy = {},
                                QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Ends the program by `signal` as it would have ended without a handler.
    static void endBySignal(int signal);

private:
    enum class Turn { Waiting, UiThread, UiThreadDone, Watcher };
    void watch();
    void handle(int signal);

    std::function<void(int)> onSignal_;
    std::function<void(int)> whileBusy_;
    std::atomic<Turn> turn_{Turn::Waiting};
    ThreadHandOff toUiThread_{this};
    std::thread watcher_;
};

}  // namespace ks
