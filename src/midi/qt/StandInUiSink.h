#pragma once
#include <QObject>
#include <array>
#include <atomic>

#include "engine/Synth.h"
#include "midi/PerformanceSink.h"

namespace ks {

// STAND-IN until the sound engine takes performance events itself: forwards each call
// to the Synth on the user-interface thread through a queued call, as if the user had
// pressed the key or button there. The event's time is not used: the note sounds when
// the UI thread gets to it. Calls that would pile up behind a stalled UI thread are
// dropped past a bound; note-offs and stops never are, so no lamp stays lit.
class StandInUiSink : public PerformanceSink {
public:
    static constexpr int kMaxPending = 2048;

    // `ui` is an object of the UI thread; calls queued for it die with it.
    StandInUiSink(Synth& synth, QObject* ui);

    void noteOn(int tone, std::int64_t timeNs) override;
    void noteOff(std::int64_t timeNs) override;
    void start(std::int64_t timeNs) override;
    void resume(std::int64_t timeNs) override;
    void stop(std::int64_t timeNs) override;
    void followTempo(int periodMs, std::int64_t timeNs) override;

    int pending() const { return pending_; }

private:
    template <class Call>
    void post(Call call, bool mayDrop);

    Synth& synth_;
    QObject* ui_;
    std::array<int, 13> keyForTone_{};
    std::atomic<int> pending_{0};
};

}  // namespace ks
