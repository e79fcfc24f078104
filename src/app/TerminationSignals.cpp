#include "app/TerminationSignals.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace ks {
namespace {

int pipeEnds[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr char kStopWatching = 0;  // not a signal's number: the watcher's cue to end

void onSignal(int signal) {
    const int savedErrno = errno;
    const char number = static_cast<char>(signal);
    [[maybe_unused]] const auto written = ::write(pipeEnds[1], &number, 1);
    errno = savedErrno;
}

// Where the watcher and the user-interface thread tell each other how far they got.
std::mutex turnMutex;
std::condition_variable turnChanged;

using Clock = std::chrono::steady_clock;

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> handler, std::function<void(int)> whileBusy,
                                       QObject* parent)
    : QObject(parent), onSignal_(std::move(handler)), whileBusy_(std::move(whileBusy)) {
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
    // The handler must never wait on a full pipe; the watcher waits on an empty one.
    ::fcntl(pipeEnds[1], F_SETFL, ::fcntl(pipeEnds[1], F_GETFL) | O_NONBLOCK);
    watcher_ = std::thread([this] { watch(); });
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals) sigaction(s, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    for (int s : kSignals) std::signal(s, SIG_DFL);
    if (watcher_.joinable()) {
        [[maybe_unused]] const auto written = ::write(pipeEnds[1], &kStopWatching, 1);
        watcher_.join();
    }
    for (int& end : pipeEnds) {
        if (end >= 0) ::close(end);
        end = -1;
    }
}

void TerminationSignals::watch() {
    for (;;) {
        char number = kStopWatching;
        const ssize_t got = ::read(pipeEnds[0], &number, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got != 1 || number == kStopWatching) return;
        handle(number);
    }
}

void TerminationSignals::handle(int signal) {
    const Clock::time_point received = Clock::now();
    turn_ = Turn::Waiting;
    toUiThread_.post([this, signal] {
        Turn waiting = Turn::Waiting;
        {
            std::lock_guard lock(turnMutex);
            if (!turn_.compare_exchange_strong(waiting, Turn::UiThread)) return;  // the watcher took over
        }
        turnChanged.notify_all();
        onSignal_(signal);
        {
            std::lock_guard lock(turnMutex);
            turn_ = Turn::UiThreadDone;
        }
        turnChanged.notify_all();
    });

    std::unique_lock lock(turnMutex);
    turnChanged.wait_until(lock, received + std::chrono::milliseconds(kUiGraceMs), [this] { return turn_ != Turn::Waiting; });
    Turn waiting = Turn::Waiting;
    if (turn_.compare_exchange_strong(waiting, Turn::Watcher)) {
        lock.unlock();
        // The user-interface thread is busy: what can be done from here is done on a thread of
        // its own, so that however long it takes the program still ends in time.
        if (whileBusy_) {
            struct Done {
                std::mutex mutex;
                std::condition_variable changed;
                bool done = false;
            };
            auto done = std::make_shared<Done>();
            std::thread([done, work = whileBusy_, signal] {
                work(signal);
                std::lock_guard doneLock(done->mutex);
                done->done = true;
                done->changed.notify_all();
            }).detach();
            std::unique_lock doneLock(done->mutex);
            done->changed.wait_until(doneLock, received + std::chrono::milliseconds(kEndDeadlineMs), [&] { return done->done; });
        }
        endBySignal(signal);
    }
    // The user-interface thread has begun: it ends the program, or else the deadline does.
    if (!turnChanged.wait_until(lock, received + std::chrono::milliseconds(kEndDeadlineMs),
                                [this] { return turn_ == Turn::UiThreadDone; }))
        endBySignal(signal);
}

void TerminationSignals::endBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    _exit(128 + signal);  // only should the signal be blocked in this thread
}

}  // namespace ks
