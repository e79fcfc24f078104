#pragma once
#include <readerwriterqueue/readerwriterqueue.h>

#include <array>
#include <cmath>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

#include "engine/BlockTap.h"
#include "engine/EngineEvent.h"
#include "engine/EngineSnapshot.h"
#include "engine/PanelImage.h"
#include "engine/TimelineClock.h"
#include "engine/TripleBuffer.h"
#include "panel/ControlPanel.h"
#include "panel/VoiceState.h"
#include "sequencer/StepClock.h"
#include "sound/AudioOutput.h"
#include "sound/AudioSource.h"
#include "sound/ScopeDisplay.h"
#include "sound/WaveformGenerator.h"

namespace ks {

// The sound on the audio clock. The waveform tick, the decay tick and the step clock run here,
// on exact millisecond boundaries of sample time (a millisecond is 22.05 samples), in the thread
// that renders the samples; every sample is the mix of the two loops as the ticks left them at
// that sample. What a person does arrives as time-stamped events and lands on the millisecond
// at which it happened, delayed by one fixed latency; the window reads lamps, scopes and voice
// back from snapshots. Offline (no real-time device) events land at the next millisecond.
class SoundEngine : public AudioSource {
public:
    static constexpr int kRate = 22050;
    static constexpr std::int64_t kSamplesPer20Ms = 441;  // 22.05 samples a millisecond, exactly

    // `clock` replaces the tick's own moment as the modulations' clock (tests hold it still).
    explicit SoundEngine(std::unique_ptr<AudioDevice> device, ClockFunction clock = nullptr);
    ~SoundEngine() override;

    // The wall clock events are stamped with and blocks are timed by (steady clock nanoseconds);
    // tests replace it before anything renders.
    using WallClock = std::int64_t (*)();
    void setWallClock(WallClock clock) { wallClock_ = clock; }

    // Window thread.
    bool InitAudio(std::uintptr_t windowHandle);
    void startPlayback();
    void ReleaseAudio();
    bool realTime() const { return realTime_; }
    // Queues an event; it is stamped with the steady clock now when the engine runs in real time.
    void post(EngineEvent e);
    // Queues every value of `image` as one event: the engine takes them all at one moment.
    void postWholePanel(const PanelImage& image);
    std::uint64_t postedSeq() const { return postedSeq_; }
    // The newest snapshot, if a new one was published since the last call.
    bool takeSnapshot();
    const EngineSnapshot& snapshot() const { return snapshots_.front(); }
    // The sequencer's position now (the step the next step tick plays).
    std::int16_t currentStep() const { return currentStep_.load(std::memory_order_relaxed); }
    // Events from another thread (a MIDI input): one lane for each producing thread.
    static constexpr int kExternalLanes = 2;
    void postExternal(int lane, EngineEvent e);
    // A whole panel (see postWholePanel) from the thread of `lane`, taken at `timing`'s time.
    // Never allocates: false when every slot is still on its way or the lane is full.
    bool postExternalPanel(int lane, const PanelImage& image, EngineEvent timing);

    // Builds every table the waveform tick would otherwise build the first time it needs it,
    // so that rendering never allocates (a plugin host's audio thread must not).
    void buildWaveTables() { generator_.buildTables(); }

    // Window thread: every block rendered from now on also goes to `tap` (null: to none).
    // When this returns the engine no longer uses the tap it had before.
    void setTap(BlockTap* tap);

    // The rendering thread (the device's, or the caller's offline).
    void render(std::int16_t* out, int frames) override;
    void pacedByDevice(bool on) override;
    void periodStarts(std::int64_t nowNs, std::int64_t sample, int latencyFrames) override;
    // The engine's own clock: its sample `sample` as a time of EventClock::Timeline, and back
    // (rounded down, then up, so that a whole sample comes back as itself).
    static std::int64_t timelineNs(double sample) { return static_cast<std::int64_t>(std::floor(sample * 1e9 / kRate)); }
    static std::int64_t timelineSample(std::int64_t ns) {
        return static_cast<std::int64_t>(std::ceil(static_cast<double>(ns) * kRate / 1e9));
    }

    // Offline only, before rendering starts: the clock runs from step 0, which plays on the
    // first millisecond (where "play" would wait one step period for it).
    void startPlayingAtOnce();
    // Offline only, before rendering starts: the state an offline render starts from.
    ControlPanel& offlinePanel() { return panel_; }
    VoiceState& offlineVoice() { return voice_; }
    AudioOutput& audio() { return audio_; }

    static std::int64_t boundarySample(std::int64_t ms) { return (ms * kSamplesPer20Ms + 19) / 20; }
    int latencyFrames() const { return latencyFrames_.load(std::memory_order_relaxed); }

private:
    void renderBlock(std::int16_t* out, int frames);
    void boundary(std::int64_t ms);
    void applyDueEvents(std::int64_t ms);
    bool due(const EngineEvent& e) const;
    void apply(const EngineEvent& e, std::int64_t ms);
    void triggered(std::int64_t ms) { decayFromMs_ = ms; }
    void restartSteps(std::int64_t ms);
    void stepAfter(std::int64_t ms);
    int claimPanelSlot(const PanelImage& image);
    void publish();
    void flushBacklog();
    struct Pending {
        EngineEvent event;
        std::unique_ptr<PanelImage> image;  // a whole panel, waiting for a free slot
    };
    void queue(Pending p);
    bool tryEnqueue(Pending& p);

    WallClock wallClock_;

    // Rendering thread's state.
    ControlPanel panel_;  // the engine's copy of every value the sound reads
    VoiceState voice_;
    ScopeDisplay display_;
    AudioOutput audio_;
    WaveformGenerator generator_;
    StepClock clock_;
    TimelineClock timeline_{kRate};
    float tickSeconds_ = 0;
    std::int64_t samples_ = 0;
    std::int64_t nextMs_ = 0;          // the next millisecond boundary to run
    std::int64_t boundaryAt_ = 0;      // its sample
    std::int64_t decayFromMs_ = 0;     // a trigger at this millisecond: decay from the next one
    std::int64_t lastStepMs_ = 0;      // the last step, or the start of play
    std::int64_t nextStepMs_ = 0;
    static constexpr std::int64_t kNoStepDue = INT64_MAX;
    bool stepsFromHost_ = false;       // a host's grid times the steps (Step events), not Timer3's period
    std::int64_t blockStart_ = 0;      // first sample of the block being rendered
    std::int64_t waveformTicks_ = 0, decayTicks_ = 0, steps_ = 0;
    std::uint64_t appliedSeq_ = 0;
    std::int64_t externalApplied_ = 0;
    std::atomic<bool> rendering_{false};
    std::atomic<bool> paced_{false};  // the device times the blocks (periodStarts)
    std::atomic<bool> periodPending_{false};
    std::atomic<std::int64_t> periodNs_{0}, periodSample_{0};
    std::atomic<BlockTap*> tap_{nullptr};
    std::atomic<int> latencyFrames_{0};
    std::atomic<std::int16_t> currentStep_{0};

    // Between the threads.
    moodycamel::ReaderWriterQueue<EngineEvent> events_;    // from the window
    std::array<moodycamel::ReaderWriterQueue<EngineEvent>, kExternalLanes> external_;  // from other threads
    TripleBuffer<EngineSnapshot> snapshots_;
    // Whole panels on their way: the window fills a free slot and queues its number; the
    // rendering thread frees it once applied. Made up front, so the rendering thread never
    // allocates and the queue's items stay small.
    static constexpr int kPanelSlots = 8;
    std::array<PanelImage, kPanelSlots> panelSlots_{};
    std::array<std::atomic<bool>, kPanelSlots> panelSlotBusy_{};

    // Window thread's state.
    bool realTime_ = false;
    std::uint64_t postedSeq_ = 0;
    std::deque<Pending> backlog_;  // events the full queue (or no free slot) could not take yet
};

}  // namespace ks
