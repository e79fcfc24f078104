#pragma once
#include <functional>
#include <vector>

namespace ks {

// A timer's two properties as the program sets them. The UI layer turns them into
// a real timer; an Interval of 0 means no ticks at all, whatever Enabled says.
class TimerSwitch {
public:
    using Listener = std::function<void()>;
    TimerSwitch(int interval, bool enabled) : interval_(interval), enabled_(enabled) {}

    int interval() const { return interval_; }
    bool enabled() const { return enabled_; }
    bool ticking() const { return enabled_ && interval_ > 0; }

    void setInterval(int ms) { if (ms < 0) ms = 0; if (ms != interval_) { interval_ = ms; notify(); } }
    void setEnabled(bool on) { if (on != enabled_) { enabled_ = on; notify(); } }
    void listen(Listener l) { listeners_.push_back(std::move(l)); }

private:
    void notify() { for (auto& l : listeners_) l(); }
    int interval_;
    bool enabled_;
    std::vector<Listener> listeners_;
};

}  // namespace ks
