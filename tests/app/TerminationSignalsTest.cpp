// A terminating signal ends the program by that signal whatever its user-interface thread
// is doing: the event loop's callback runs when the thread is free, the watcher's own when it
// is held, and a callback that never returns does not keep the program alive. Each case runs
// in a forked child, so the signal ends the child and the child's reports tell what ran.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/TerminationSignals.h"

using namespace ks;
using namespace std::chrono_literals;

namespace {

int reportFd = -1;

// One line to the parent, written at once.
void report(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const auto written = ::write(reportFd, text.data(), text.size());
}

struct Ended {
    bool bySignal = false;
    int signal = 0;
    int exitCode = -1;
    std::string reports;
    double msAfterSignal = 0;  // from the child's "signal sent" report to its end
};

// Runs `body` in a child with a fresh QCoreApplication and waits for the child to end, up to a
// deadline far beyond any second: a child still alive then is killed and the case fails.
Ended runInChild(const std::function<void()>& body) {
    int ends[2];
    if (::pipe(ends) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        reportFd = ends[1];
        int argc = 1;
        char name[] = "signal-child";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        body();
        report("returned");
        ::_exit(0);
    }
    ::close(ends[1]);
    Ended ended;
    std::chrono::steady_clock::time_point signalSent{};
    std::string pending;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    int status = 0;
    for (;;) {
        char buffer[256];
        // The reports as they come, to time the end from the signal.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(ends[0], &readable);
        timeval tick{0, 1000};
        if (::select(ends[0] + 1, &readable, nullptr, nullptr, &tick) > 0) {
            const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
            if (got > 0) {
                ended.reports.append(buffer, std::size_t(got));
                if (signalSent == std::chrono::steady_clock::time_point{} && ended.reports.find("signal sent") != std::string::npos)
                    signalSent = std::chrono::steady_clock::now();
            }
        }
        if (::waitpid(child, &status, WNOHANG) == child) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the child is still alive a minute on; its reports:\n" << ended.reports;
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
    }
    const auto end = std::chrono::steady_clock::now();
    char buffer[256];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) ended.reports.append(buffer, std::size_t(got));
    ::close(ends[0]);
    ended.bySignal = WIFSIGNALED(status);
    ended.signal = ended.bySignal ? WTERMSIG(status) : 0;
    ended.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (signalSent != std::chrono::steady_clock::time_point{})
        ended.msAfterSignal = std::chrono::duration<double, std::milli>(end - signalSent).count();
    return ended;
}

// The event loop, held by a slot that sleeps far longer than any test waits, as a slow
// disk or a long computation would hold it.
void holdTheEventLoopAndSignal(int signal) {
    QTimer::singleShot(0, [signal] {
        report("busy");
        ::kill(::getpid(), signal);
        report("signal sent");
        std::this_thread::sleep_for(30s);
        report("free again");
    });
}

std::string name(int signal) { return std::to_string(signal); }

}  // namespace

TEST(TerminationSignals, WhileTheEventLoopIsHeldTheWatcherKeepsWhatItCanAndEndsByTheSignal) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const Ended ended = runInChild([signal] {
            TerminationSignals handler(
                [](int s) {
                    report("user interface " + name(s));
                    TerminationSignals::endBySignal(s);
                },
                [](int s) { report("watcher " + name(s)); });
            holdTheEventLoopAndSignal(signal);
            QCoreApplication::exec();
        });
        EXPECT_TRUE(ended.bySignal) << signal << ": exit code " << ended.exitCode << "\n" << ended.reports;
        EXPECT_EQ(ended.signal, signal);
        EXPECT_EQ(ended.reports, "busy\nsignal sent\nwatcher " + name(signal) + "\n") << signal;
        std::printf("FIGURE signal %d while the event loop is held: the child ended %.0f ms after it\n", signal,
                    ended.msAfterSignal);
    }
}

TEST(TerminationSignals, AFreeEventLoopRunsTheCallbackAndTheWatcherNothing) {
    const Ended ended = runInChild([] {
        TerminationSignals handler(
            [](int s) {
                report("user interface " + name(s));
                TerminationSignals::endBySignal(s);
            },
            [](int s) { report("watcher " + name(s)); });
        QTimer::singleShot(0, [] {
            ::kill(::getpid(), SIGTERM);
            report("signal sent");
        });
        QCoreApplication::exec();
    });
    EXPECT_TRUE(ended.bySignal) << ended.reports;
    EXPECT_EQ(ended.signal, SIGTERM);
    EXPECT_EQ(ended.reports, "signal sent\nuser interface " + name(SIGTERM) + "\n");
}

TEST(TerminationSignals, CallbacksThatNeverReturnDoNotKeepTheProgramAlive) {
    struct Case {
        const char* what;
        bool holdEventLoop;
        const char* expected;
    };
    // The user-interface callback hangs once begun (a write to a stalled disk); or, with the
    // event loop held, the watcher's own does.
    const Case cases[] = {
        {"the user interface's callback hangs", false, "signal sent\nuser interface begun\n"},
        {"the watcher's callback hangs", true, "busy\nsignal sent\nwatcher begun\n"},
    };
    for (const Case& c : cases) {
        const Ended ended = runInChild([&c] {
            auto hang = [](const char* who) {
                return [who](int) {
                    report(std::string(who) + " begun");
                    std::this_thread::sleep_for(30s);
                    report(std::string(who) + " returned");
                };
            };
            TerminationSignals handler(hang("user interface"), hang("watcher"));
            if (c.holdEventLoop) {
                holdTheEventLoopAndSignal(SIGTERM);
            } else {
                QTimer::singleShot(0, [] {
                    ::kill(::getpid(), SIGTERM);
                    report("signal sent");
                });
            }
            QCoreApplication::exec();
        });
        EXPECT_TRUE(ended.bySignal) << c.what << ": exit code " << ended.exitCode << "\n" << ended.reports;
        EXPECT_EQ(ended.signal, SIGTERM) << c.what;
        EXPECT_EQ(ended.reports, c.expected) << c.what;
        std::printf("FIGURE %s: the child ended %.0f ms after the signal\n", c.what, ended.msAfterSignal);
    }
}

TEST(TerminationSignals, ACallbackThatReturnsLeavesTheProgramRunningAndTheNextSignalIsHeard) {
    const Ended ended = runInChild([] {
        int heard = 0;
        TerminationSignals handler([&heard](int s) {
            report("user interface " + name(s));
            if (++heard == 2) QCoreApplication::exit(3);
        });
        QTimer::singleShot(0, [] { ::kill(::getpid(), SIGHUP); });
        // Well past the watcher's deadline: a returned callback is not ended by it.
        QTimer::singleShot(3 * TerminationSignals::kEndDeadlineMs, [] { ::kill(::getpid(), SIGINT); });
        report("left with " + std::to_string(QCoreApplication::exec()));
    });
    EXPECT_FALSE(ended.bySignal) << ended.reports;
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_EQ(ended.reports, "user interface " + name(SIGHUP) + "\nuser interface " + name(SIGINT) + "\nleft with 3\nreturned\n");
}
