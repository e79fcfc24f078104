/*
 * Catches the stop signals for a command-line render. The handler stores only the signal number
 * and a lock-free flag, which the render polls between blocks. The constructor saves each earlier
 * disposition and leaves alone any signal already ignored. restore and endBySignal put the saved
 * ones back, and endBySignal then re-raises the signal under its default action.
 */
#include "render/RenderCommandSignals.h"

#include <unistd.h>

namespace ks {
namespace {

// An atomic that is not lock-free may take a lock, and a signal handler must not wait on one.
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
std::atomic<bool> stopFlag{false};
volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void onStopSignal(int signal) {
    caughtSignal = signal;
    stopFlag.store(true, std::memory_order_relaxed);
}

}  // namespace

RenderCommandSignals::RenderCommandSignals() {
    // Cleared so that a signal caught under an earlier instance does not cancel this render.
    stopFlag.store(false);
    caughtSignal = 0;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        // The old disposition is saved before anything is installed, so that restore can put it
        // back.
        if (::sigaction(kSignals[i], nullptr, &previous_[i]) != 0 || previous_[i].sa_handler == SIG_IGN) continue;
        installed_[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

RenderCommandSignals::~RenderCommandSignals() { restore(); }

void RenderCommandSignals::restore() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (installed_[i]) {
            ::sigaction(kSignals[i], &previous_[i], nullptr);
            installed_[i] = false;
        }
}

const std::atomic<bool>& RenderCommandSignals::stopAsked() const { return stopFlag; }

int RenderCommandSignals::caught() const { return caughtSignal; }

void RenderCommandSignals::endBySignal(int signal) {
    restore();
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    // Unblocked in case the mask blocks it, which would leave raise pending; the _exit after it
    // reports 128 plus the signal, as a shell does.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // only if the signal did not end the program
}

}  // namespace ks
