#pragma once
#include <QObject>
#include <functional>
#include <mutex>
#include <vector>

class QSocketNotifier;

namespace ks {

// Hands work from any thread to the thread this object lives on, in the order given. The
// work passes under a standard mutex and the wake-up is one write to an event counter the
// owner's event loop watches, so the sending thread never allocates inside Qt: what Qt
// allocates on one thread and frees on another, ordered by its own futex-based locks, thread
// checkers cannot follow and would report as races. Work still waiting when this object
// goes is dropped with it.
class ThreadHandOff : public QObject {
    Q_OBJECT
public:
    explicit ThreadHandOff(QObject* parent = nullptr);
    ~ThreadHandOff() override;

    // From any thread.
    void post(std::function<void()> work);

private:
    void runWaiting();

    int wakeFd_ = -1;
    QSocketNotifier* woken_ = nullptr;
    std::mutex mutex_;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace ks
