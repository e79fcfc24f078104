/*
 * Queues work from any thread and runs it on the owner's thread, woken through an eventfd that a
 * QSocketNotifier watches. post appends under the mutex and writes to the counter only when the
 * queue was empty; runWaiting reads the counter, swaps the whole queue out under the mutex and
 * runs it in order.
 */
#include "ui/ThreadHandOff.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>

namespace ks {

ThreadHandOff::ThreadHandOff(QObject* parent) : QObject(parent) {
    // Non-blocking, so neither post's write nor runWaiting's read can stall a thread.
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) qFatal("ThreadHandOff: no event counter: %s", strerror(errno));
    woken_ = new QSocketNotifier(wakeFd_, QSocketNotifier::Read, this);
    connect(woken_, &QSocketNotifier::activated, this, &ThreadHandOff::runWaiting);
}

ThreadHandOff::~ThreadHandOff() {
    // The notifier goes before the descriptor it watches is closed.
    delete woken_;
    ::close(wakeFd_);
}

void ThreadHandOff::post(std::function<void()> work) {
    bool wakeUp = false;
    {
        std::lock_guard lock(mutex_);
        wakeUp = waiting_.empty();  // otherwise a wake-up is on its way already
        waiting_.push_back(std::move(work));
    }
    if (!wakeUp) return;
    const std::uint64_t one = 1;
    // Never full in practice (the counter would need 2^64 - 2 wake-ups unread), and never blocks.
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

void ThreadHandOff::runWaiting() {
    std::uint64_t count = 0;
    // Reading resets the counter to zero, so the notifier stays quiet until the next post.
    [[maybe_unused]] const auto read = ::read(wakeFd_, &count, sizeof count);
    std::vector<std::function<void()>> now;
    {
        std::lock_guard lock(mutex_);
        // Work runs outside the lock, so it may post more; that work finds the queue empty, writes
        // a new wake-up and runs on the next pass.
        now.swap(waiting_);
    }
    for (auto& work : now) work();
}

}  // namespace ks
