#include "engine/SoundEngine.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "sequencer/NoteTrigger.h"
#include "sound/LevelDecay.h"

namespace ks {
namespace {

std::int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr std::size_t kWindowQueue = 8192;   // a reset writes 257 sliders at once
constexpr std::size_t kExternalQueue = 4096;

}  // namespace

SoundEngine::SoundEngine(std::unique_ptr<AudioDevice> device, ClockFunction clock)
    : wallClock_(&steadyNs),
      audio_(std::move(device)),
      generator_(voice_, panel_.Optos1, panel_.Optos2,
                 clock ? std::move(clock) : ClockFunction([this] { return tickSeconds_; })),
      clock_(panel_, voice_, [this] { generator_.tick(); }),
      events_(kWindowQueue),
      external_{moodycamel::ReaderWriterQueue<EngineEvent>(kExternalQueue),
                moodycamel::ReaderWriterQueue<EngineEvent>(kExternalQueue)} {
    realTime_ = audio_.device() && audio_.device()->realTime();
    audio_.setSource(this);
    generator_.setOutput(&audio_);
    generator_.setClockHeldThroughTick(true);  // the modulations read the tick's own moment
    panel_.sltempo.listen([this](int v) { clock_.tempoChanged(v); });
    // A new period counts from the last step, so dragging the tempo never stalls the sequence.
    // While a host's grid times the steps the period is only shown, and a step due stays due.
    panel_.Timer3.listen([this] {
        if (!stepsFromHost_) nextStepMs_ = lastStepMs_ + std::max(1, panel_.Timer3.interval());
    });
}

SoundEngine::~SoundEngine() {
    // Nothing may render into the members below once they start to go.
    audio_.ReleaseAudio();
}

bool SoundEngine::InitAudio(std::uintptr_t windowHandle) {
    // Every harmonic's shape factors are made before the device plays, so the waveform tick on
    // the audio thread never builds one (and never allocates) the first time a tone is heard.
    generator_.buildTables();
    return audio_.InitAudio(windowHandle);
}

void SoundEngine::startPlayback() {
    audio_.Play(0);
    audio_.Play(1);
}

void SoundEngine::ReleaseAudio() { audio_.ReleaseAudio(); }

void SoundEngine::post(EngineEvent e) { queue(Pending{e, nullptr}); }

void SoundEngine::postWholePanel(const PanelImage& image) {
    queue(Pending{EngineEvent::of(EngineEventKind::WholePanel), std::make_unique<PanelImage>(image)});
}

void SoundEngine::queue(Pending p) {
    p.event.seq = ++postedSeq_;
    if (realTime_ && p.event.timeNs == 0) p.event.timeNs = wallClock_();
    flushBacklog();
    if (!backlog_.empty() || !tryEnqueue(p)) backlog_.push_back(std::move(p));
}

bool SoundEngine::tryEnqueue(Pending& p) {
    if (!p.image) return events_.try_enqueue(p.event);
    const int slot = claimPanelSlot(*p.image);
    if (slot < 0) return false;  // every slot still on its way: the rendering thread frees one each time it takes it
    p.event.value = static_cast<std::int16_t>(slot);
    if (events_.try_enqueue(p.event)) return true;
    panelSlotBusy_[static_cast<std::size_t>(slot)].store(false, std::memory_order_relaxed);
    return false;
}

// Claimed before it is filled, so that the window and another thread never fill the same slot.
int SoundEngine::claimPanelSlot(const PanelImage& image) {
    for (int slot = 0; slot < kPanelSlots; ++slot) {
        bool free = false;
        if (!panelSlotBusy_[static_cast<std::size_t>(slot)].compare_exchange_strong(free, true, std::memory_order_acquire))
            continue;
        panelSlots_[static_cast<std::size_t>(slot)] = image;
        return slot;
    }
    return -1;
}

bool SoundEngine::postExternalPanel(int lane, const PanelImage& image, EngineEvent timing) {
    if (lane < 0 || lane >= kExternalLanes) return false;
    const int slot = claimPanelSlot(image);
    if (slot < 0) return false;
    timing.kind = EngineEventKind::WholePanel;
    timing.value = static_cast<std::int16_t>(slot);
    if (external_[static_cast<std::size_t>(lane)].try_enqueue(timing)) return true;
    panelSlotBusy_[static_cast<std::size_t>(slot)].store(false, std::memory_order_relaxed);
    return false;
}

void SoundEngine::flushBacklog() {
    while (!backlog_.empty() && tryEnqueue(backlog_.front())) backlog_.pop_front();
}

void SoundEngine::postExternal(int lane, EngineEvent e) {
    if (lane < 0 || lane >= kExternalLanes) return;
    if (realTime_ && e.timeNs == 0 && e.clock == EventClock::Steady) e.timeNs = wallClock_();
    external_[static_cast<std::size_t>(lane)].try_enqueue(e);  // a flood beyond the queue is dropped, never waited for
}

void SoundEngine::setTap(BlockTap* tap) {
    tap_.store(tap, std::memory_order_release);
    // A block being rendered may still hold the old tap: it is done within a block's time.
    while (rendering_.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

bool SoundEngine::takeSnapshot() {
    flushBacklog();
    return snapshots_.take();
}

void SoundEngine::render(std::int16_t* out, int frames) {
    if (frames <= 0) return;
    // One renderer at a time: a device handing over to another thread never mixes two timelines.
    if (rendering_.exchange(true, std::memory_order_acquire)) {
        std::memset(out, 0, sizeof(std::int16_t) * static_cast<std::size_t>(frames));
        return;
    }
    if (realTime_ && paced_.load(std::memory_order_relaxed)) {
        if (periodPending_.exchange(false, std::memory_order_acquire))
            timeline_.blockStarts(periodNs_.load(std::memory_order_relaxed), periodSample_.load(std::memory_order_relaxed));
    } else if (realTime_) {
        timeline_.blockStarts(wallClock_(), samples_);
        if (frames > latencyFrames_.load(std::memory_order_relaxed))
            latencyFrames_.store(frames, std::memory_order_relaxed);
    }
    renderBlock(out, frames);
    if (BlockTap* tap = tap_.load(std::memory_order_acquire)) tap->push(out, frames);
    publish();
    rendering_.store(false, std::memory_order_release);
}

void SoundEngine::pacedByDevice(bool on) {
    paced_.store(on, std::memory_order_relaxed);
    // The blocks set the latency again from their own length.
    if (!on) latencyFrames_.store(0, std::memory_order_relaxed);
}

void SoundEngine::periodStarts(std::int64_t nowNs, std::int64_t sample, int latencyFrames) {
    if (!realTime_) return;
    // Taken by the next render() as it starts, so that the map is only ever touched by the one
    // renderer (a device handing over to another may call both for a moment).
    periodNs_.store(nowNs, std::memory_order_relaxed);
    periodSample_.store(sample, std::memory_order_relaxed);
    latencyFrames_.store(latencyFrames, std::memory_order_relaxed);
    periodPending_.store(true, std::memory_order_release);
}

void SoundEngine::renderBlock(std::int16_t* out, int frames) {
    const std::int64_t end = samples_ + frames;
    int done = 0;
    while (done < frames) {
        while (boundaryAt_ <= samples_) {
            // The window shows what the block's last tick drew: only that one draws.
            generator_.setDisplay(boundarySample(nextMs_ + 1) >= end ? &display_ : nullptr);
            boundary(nextMs_);
            ++nextMs_;
            boundaryAt_ = boundarySample(nextMs_);
        }
        const int n = static_cast<int>(std::min<std::int64_t>(frames - done, boundaryAt_ - samples_));
        audio_.mix(out + done, n);
        done += n;
        samples_ += n;
    }
}

// One millisecond of the timeline: what happened by now, the decay tick, then the step tick
// (which rebuilds the cycles itself) or the waveform tick.
void SoundEngine::boundary(std::int64_t ms) {
    tickSeconds_ = static_cast<float>(static_cast<double>(ms) / 1000.0);
    applyDueEvents(ms);
    // A note triggered at this millisecond sounds at its own level for a whole millisecond:
    // the decay counts from the trigger, so nothing owed from before reaches it.
    if (panel_.Timer2.ticking() && ms > decayFromMs_) {
        DecayTick(voice_);
        ++decayTicks_;
    }
    if (panel_.Timer3.ticking() && ms >= nextStepMs_) {
        clock_.tick();
        triggered(ms);
        lastStepMs_ = ms;
        stepAfter(ms);
        ++steps_;
    } else {
        generator_.tick();
    }
    ++waveformTicks_;
    currentStep_.store(clock_.stepno(), std::memory_order_relaxed);
}

bool SoundEngine::due(const EngineEvent& e) const {
    // On the engine's own clock: at the first millisecond at or after its sample.
    if (e.clock == EventClock::Timeline)
        return timelineSample(e.timeNs) <= boundaryAt_;
    if (!realTime_ || e.timeNs == 0 || !timeline_.locked()) return true;
    // Everything is heard one block after it happened: a block is rendered ahead of the
    // device's clock by at most its own length.
    return timeline_.sampleAt(e.timeNs) + latencyFrames_.load(std::memory_order_relaxed) <= boundaryAt_;
}

void SoundEngine::applyDueEvents(std::int64_t ms) {
    while (const EngineEvent* e = events_.peek()) {
        if (!due(*e)) break;
        apply(*e, ms);
        appliedSeq_ = e->seq;
        events_.pop();
    }
    for (auto& lane : external_) {
        while (const EngineEvent* e = lane.peek()) {
            if (!due(*e)) break;
            apply(*e, ms);
            ++externalApplied_;
            lane.pop();
        }
    }
}

void SoundEngine::startPlayingAtOnce() {
    clock_.play();
    lastStepMs_ = 0;
    nextStepMs_ = 0;
}

void SoundEngine::restartSteps(std::int64_t ms) {
    lastStepMs_ = ms;
    stepAfter(ms);
}

// The next step is one period after `ms`, or, on a host's grid, wherever its next Step says.
void SoundEngine::stepAfter(std::int64_t ms) {
    nextStepMs_ = stepsFromHost_ ? kNoStepDue : ms + std::max(1, panel_.Timer3.interval());
}

void SoundEngine::apply(const EngineEvent& e, std::int64_t ms) {
    switch (e.kind) {
        case EngineEventKind::SetSlider: {
            const auto id = static_cast<SliderId>(e.target);
            if (e.target < kStepRowCount) {
                if (e.column >= 0 && e.column < kSteps) (*panel_.stepRows()[e.target])[e.column].setValue(e.value);
            } else if (id == SliderId::Slider6) {
                panel_.Slider6.setValue(e.value);
            } else if (id == SliderId::Slider9) {
                panel_.Slider9.setValue(e.value);
            } else if (id == SliderId::sltempo) {
                panel_.sltempo.setValue(e.value);
            }
            break;
        }
        case EngineEventKind::SetVoice:
            switch (static_cast<VoiceField>(e.target)) {
                case VoiceField::amsp: voice_.amsp = e.value; break;
                case VoiceField::fmsp: voice_.fmsp = e.value; break;
                case VoiceField::amsp2: voice_.amsp2 = e.value; break;
                case VoiceField::level: voice_.level = e.value; break;
                case VoiceField::amp1: voice_.amp1 = e.value; break;
                case VoiceField::amp2: voice_.amp2 = e.value; break;
            }
            break;
        case EngineEventKind::Note:
            if (e.value < 1 || e.value > 12) break;
            NoteTrigger(panel_, voice_, clock_.stepno(), e.value);
            triggered(ms);
            break;
        case EngineEventKind::Play:
            clock_.play();
            restartSteps(ms);
            break;
        case EngineEventKind::Resume:
            clock_.resume();
            restartSteps(ms);
            break;
        case EngineEventKind::Stop:
            clock_.stop();
            break;
        case EngineEventKind::BoardPress: {
            const int raise = panel_.slider1[0].value();
            if (voice_.level < raise) voice_.level = static_cast<std::int16_t>(raise);
            break;
        }
        case EngineEventKind::BoardRelease:
            panel_.Timer2.setEnabled(false);
            break;
        case EngineEventKind::Step:
            nextStepMs_ = ms;
            break;
        case EngineEventKind::Locate:
            clock_.locate(e.value);
            break;
        case EngineEventKind::HostSteps:
            stepsFromHost_ = e.value != 0;
            stepAfter(lastStepMs_);
            break;
        case EngineEventKind::WholePanel: {
            if (e.value < 0 || e.value >= kPanelSlots) break;
            const auto slot = static_cast<std::size_t>(e.value);
            panelSlots_[slot].applyTo(panel_);
            panelSlotBusy_[slot].store(false, std::memory_order_release);
            break;
        }
    }
    currentStep_.store(clock_.stepno(), std::memory_order_relaxed);
}

void SoundEngine::publish() {
    EngineSnapshot& s = snapshots_.back();
    s.voice = voice_;
    s.shape1 = panel_.Optos1.selected();
    s.shape2 = panel_.Optos2.selected();
    s.stepno = clock_.stepno();
    s.runLamp = panel_.Picture3.colour();
    for (int i = 0; i < kSteps; ++i) {
        s.positionLamps[i] = panel_.Picture4[i].colour();
        s.toneLamps[i] = panel_.picon[i].colour();
    }
    s.decayInterval = panel_.Timer2.interval();
    s.decayEnabled = panel_.Timer2.enabled();
    s.stepInterval = panel_.Timer3.interval();
    s.stepEnabled = panel_.Timer3.enabled();
    s.display = display_;
    s.cycle1 = generator_.cycleBytes1();
    s.cycle2 = generator_.cycleBytes2();
    s.appliedSeq = appliedSeq_;
    s.externalApplied = externalApplied_;
    s.samples = samples_;
    s.waveformTicks = waveformTicks_;
    s.decayTicks = decayTicks_;
    s.steps = steps_;
    snapshots_.publish();
}

}  // namespace ks
