#pragma once
#include <atomic>
#include <csignal>

namespace ks {

// SIGINT, SIGTERM and SIGHUP while a render runs from the command line, where no event loop
// is there to hear them: the handler only raises a flag that the render looks at between two
// blocks, so that the render can remove its unfinished file before the program ends. A signal
// the program was started ignoring (nohup) stays ignored. One instance at a time.
class RenderCommandSignals {
public:
    RenderCommandSignals();
    ~RenderCommandSignals();  // the handlers the program had before
    RenderCommandSignals(const RenderCommandSignals&) = delete;
    RenderCommandSignals& operator=(const RenderCommandSignals&) = delete;

    // Set by the handler: the render's cancel flag.
    const std::atomic<bool>& stopAsked() const;
    // The signal that asked, 0 while none did.
    int caught() const;
    // Puts the earlier handlers back and ends the program by `signal` as it would have ended
    // without a handler, so that a shell sees the render was interrupted.
    void endBySignal(int signal);

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction previous_[3]{};
    bool installed_[3]{};
    void restore();
};

}  // namespace ks
