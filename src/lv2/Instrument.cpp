#include "lv2/Instrument.h"

#include <lv2/atom/util.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sequencer/PatternReset.h"
#include "sound/OfflineDevice.h"

namespace ks::lv2 {
namespace {

// Everything the instrument posts goes through one of the engine's lanes, in the order of the
// host's frames.
constexpr int kLane = 0;
constexpr int kLargestBlock = 1 << 16;

const void* feature(const LV2_Feature* const* features, const char* uri) {
    for (int i = 0; features && features[i]; ++i)
        if (std::strcmp(features[i]->URI, uri) == 0) return features[i]->data;
    return nullptr;
}

// The host's largest block, when it says.
int maxBlockOf(const LV2_Options_Option* options, LV2_URID key, LV2_URID atomInt) {
    for (int i = 0; options && options[i].key; ++i)
        if (options[i].key == key && options[i].type == atomInt && options[i].size == sizeof(std::int32_t) && options[i].value)
            return std::clamp(*static_cast<const std::int32_t*>(options[i].value), 1, kLargestBlock);
    return Instrument::kDefaultMaxBlock;
}

// The program's start-up pattern: every column at its start values, the tempo at 200 ms.
PanelValues startUpValues() {
    ControlPanel panel;
    panel.sltempo.setValue(PanelValues{}.sltempo);
    for (int i = 0; i < kSteps; ++i) WriteStartColumn(panel, i, kResetSynthDecay);
    return captureValues(panel, colours::white);
}

}  // namespace

std::unique_ptr<Instrument> Instrument::create(double rate, const LV2_Feature* const* features) {
    auto* map = static_cast<LV2_URID_Map*>(const_cast<void*>(feature(features, LV2_URID__map)));
    if (!map || !std::isfinite(rate) || rate < 1000 || rate > 1536000) return nullptr;
    auto* log = static_cast<LV2_Log_Log*>(const_cast<void*>(feature(features, LV2_LOG__log)));
    const auto* schedule = static_cast<const LV2_Worker_Schedule*>(feature(features, LV2_WORKER__schedule));
    const auto* options = static_cast<const LV2_Options_Option*>(feature(features, LV2_OPTIONS__options));
    const int maxBlock = maxBlockOf(options, map->map(map->handle, LV2_BUF_SIZE__maxBlockLength),
                                    map->map(map->handle, LV2_ATOM__Int));
    std::unique_ptr<Instrument> instrument(new Instrument(rate, map, log, schedule, maxBlock));
    if (instrument->stream_ && !instrument->stream_->ok()) return nullptr;
    return instrument;
}

Instrument::Instrument(double rate, LV2_URID_Map* map, LV2_Log_Log* log, const LV2_Worker_Schedule* schedule, int maxBlock)
    : uris_(map),
      schedule_(schedule),
      engine_(std::make_unique<OfflineDevice>()),
      maxBlock_(maxBlock),
      follower_(rate),
      mapper_(*this, midiSettings_) {
    lv2_log_logger_init(&logger_, map, log);
    lv2_atom_forge_init(&forge_, map);
    if (rate != SoundEngine::kRate) {
        stream_ = std::make_unique<ResampledStream>(rate, maxBlock_);
        latency_ = static_cast<int>(std::lround(stream_->delayFrames()));
        samplesPerFrame_ = 1.0 / stream_->resampler().ratio();
    }
    midiSettings_.followClock.store(kFollowMidiClockDefault, std::memory_order_relaxed);
    for (std::size_t i = 0; i < kSliderPorts.size(); ++i) sliderSeen_[i] = static_cast<float>(startValue(kSliderPorts[i]));

    // The engine as the program starts it: its loops playing, the start-up pattern, the voice
    // at its start values (level 100), the step clock stopped until the host or MIDI starts it.
    engine_.InitAudio(0);
    engine_.startPlayback();
    engine_.buildWaveTables();
    values_ = startUpValues();
    Colour pen = colours::white;
    applyValues(values_, engine_.offlinePanel(), pen);
    engine_.offlineVoice() = VoiceState{};
    engine_.offlineVoice().level = 100;
}

Instrument::~Instrument() = default;

void Instrument::connect(std::uint32_t port, void* data) {
    switch (port) {
        case kControlIn: control_ = static_cast<const LV2_Atom_Sequence*>(data); return;
        case kNotifyOut: notify_ = static_cast<LV2_Atom_Sequence*>(data); return;
        case kOutLeft: out_[0] = static_cast<float*>(data); return;
        case kOutRight: out_[1] = static_cast<float*>(data); return;
        case kLatencyOut: latencyPort_ = static_cast<float*>(data); return;
        case kFollowHostTempo: followHostTempo_ = static_cast<const float*>(data); return;
        case kFollowMidiClock: followMidiClock_ = static_cast<const float*>(data); return;
        default:
            if (port >= kFirstSlider && port < kPortCount) sliderPorts_[port - kFirstSlider] = static_cast<const float*>(data);
            return;
    }
}

void Instrument::run(std::uint32_t frames) {
    // Frame 0 of this block is heard as this sample of the engine's timeline.
    blockFirstSample_ = stream_ ? stream_->sourceFrameFor(stream_->framesOut()) : static_cast<double>(directFrames_);
    startNotifications();
    applyControls();
    readControlInput(frames);
    follower_.endBlock(frames, *this);
    render(frames);
    endNotifications();
    if (latencyPort_) *latencyPort_ = static_cast<float>(latency_);
}

std::int64_t Instrument::timeAt(double frame) const {
    return SoundEngine::timelineNs(blockFirstSample_ + frame * samplesPerFrame_);
}

void Instrument::postAt(EngineEvent e, std::int64_t timeNs) {
    e.clock = EventClock::Timeline;
    e.timeNs = timeNs;
    engine_.postExternal(kLane, e);  // a lane holds thousands: a block's events never fill it
}

void Instrument::post(const EngineEvent& e, double frame) {
    if (e.kind == EngineEventKind::SetSlider && e.target == static_cast<std::uint8_t>(SliderId::sltempo))
        values_.sltempo = e.value;
    postAt(e, timeAt(frame));
}

void Instrument::noteOn(int tone, std::int64_t timeNs) {
    if (tone >= 1 && tone <= 12) postAt(EngineEvent::of(EngineEventKind::Note, tone), timeNs);
}
void Instrument::start(std::int64_t timeNs) { postAt(EngineEvent::of(EngineEventKind::Play), timeNs); }
void Instrument::resume(std::int64_t timeNs) { postAt(EngineEvent::of(EngineEventKind::Resume), timeNs); }
void Instrument::stop(std::int64_t timeNs) { postAt(EngineEvent::of(EngineEventKind::Stop), timeNs); }

void Instrument::followTempo(int periodMs, std::int64_t timeNs) {
    const int period = parameters::tempo.min > periodMs ? parameters::tempo.min : std::min(periodMs, parameters::tempo.max);
    values_.sltempo = period;
    postAt(EngineEvent::slider(SliderId::sltempo, 0, period), timeNs);
}

// The toggles as they stand, and each slider port whose value moved since it was last taken
// (at the first block: one that differs from its start value), at the block's first frame.
void Instrument::applyControls() {
    const bool followHost = followHostTempo_ ? *followHostTempo_ > 0.5f : kFollowHostTempoDefault;
    midiSettings_.followClock.store(followMidiClock_ ? *followMidiClock_ > 0.5f : kFollowMidiClockDefault,
                                    std::memory_order_relaxed);
    for (std::size_t i = 0; i < kSliderPorts.size(); ++i) {
        if (!sliderPorts_[i]) continue;
        const float v = *sliderPorts_[i];
        if (!std::isfinite(v) || v == sliderSeen_[i]) continue;
        sliderSeen_[i] = v;
        const SliderPort& port = kSliderPorts[i];
        // While the host's tempo is followed, it sets the period, not the port.
        if (port.engineSlider == SliderId::sltempo && followHost && follower_.stepPeriodMs() > 0) continue;
        const PanelParameter& p = *port.parameter;
        const int value = static_cast<int>(std::nearbyint(std::clamp(static_cast<double>(v), double(p.min), double(p.max))));
        if (values_.*port.field == value) continue;
        values_.*port.field = value;
        postAt(EngineEvent::slider(port.engineSlider, 0, value), timeAt(0));
    }
    follower_.setPatternLength(values_.Slider6);
    follower_.setFollowTempo(followHost, 0, *this);
}

void Instrument::readControlInput(std::uint32_t frames) {
    if (!control_) return;
    LV2_ATOM_SEQUENCE_FOREACH(control_, ev) {
        const double frame = static_cast<double>(std::clamp<std::int64_t>(ev->time.frames, 0, frames));
        if (ev->body.type == uris_.midiEvent) {
            playMidi(ev->body, frame);
            continue;
        }
        if (ev->body.type != uris_.atomObject && ev->body.type != uris_.atomBlank) continue;
        const auto& object = reinterpret_cast<const LV2_Atom_Object&>(ev->body);
        if (object.body.otype == uris_.timePosition) {
            follower_.setPatternLength(values_.Slider6);
            follower_.position(readPosition(object), frame, *this);
        }
    }
}

void Instrument::playMidi(const LV2_Atom& body, double frame) {
    // Each event is a whole message: nothing carries over from the one before.
    parser_.reset();
    const auto* bytes = static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(&body));
    const std::int64_t timeNs = timeAt(frame);
    MidiEvent e;
    for (std::uint32_t i = 0; i < body.size; ++i)
        if (parser_.feed(bytes[i], timeNs, e)) mapper_.handle(e);
}

HostPosition Instrument::readPosition(const LV2_Atom_Object& position) const {
    const LV2_Atom *speed = nullptr, *beat = nullptr, *bar = nullptr, *barBeat = nullptr, *perBar = nullptr,
                   *unit = nullptr, *bpm = nullptr;
    lv2_atom_object_get(&position, uris_.timeSpeed, &speed, uris_.timeBeat, &beat, uris_.timeBar, &bar,
                        uris_.timeBarBeat, &barBeat, uris_.timeBeatsPerBar, &perBar, uris_.timeBeatUnit, &unit,
                        uris_.timeBeatsPerMinute, &bpm, 0);
    // Hosts write these as floats, doubles, ints or longs.
    auto number = [this](const LV2_Atom* a) -> std::optional<double> {
        if (!a) return std::nullopt;
        if (a->type == uris_.atomFloat && a->size >= sizeof(float)) return reinterpret_cast<const LV2_Atom_Float*>(a)->body;
        if (a->type == uris_.atomDouble && a->size >= sizeof(double)) return reinterpret_cast<const LV2_Atom_Double*>(a)->body;
        if (a->type == uris_.atomInt && a->size >= sizeof(std::int32_t)) return reinterpret_cast<const LV2_Atom_Int*>(a)->body;
        if (a->type == uris_.atomLong && a->size >= sizeof(std::int64_t))
            return static_cast<double>(reinterpret_cast<const LV2_Atom_Long*>(a)->body);
        return std::nullopt;
    };
    HostPosition p;
    p.speed = number(speed);
    p.beat = number(beat);
    p.bar = number(bar);
    p.barBeat = number(barBeat);
    p.beatsPerBar = number(perBar);
    p.beatUnit = number(unit);
    p.beatsPerMinute = number(bpm);
    return p;
}

void Instrument::render(std::uint32_t frames) {
    float* left = out_[0] ? out_[0] : out_[1];
    float* right = out_[0] ? out_[1] : nullptr;
    // Without an output the sound still runs on, so that time goes on as the host's does.
    const bool heard = left != nullptr;
    const std::uint32_t piece = stream_ ? static_cast<std::uint32_t>(maxBlock_) : kDirectChunk;
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t n = std::min(frames - done, heard ? piece : static_cast<std::uint32_t>(kDirectChunk));
        float* to = heard ? left + done : unheard_.data();
        if (stream_) {
            stream_->pull(engine_, to, static_cast<int>(n));
        } else {
            engine_.render(direct_.data(), static_cast<int>(n));
            for (std::uint32_t i = 0; i < n; ++i) to[i] = direct_[i] / 32768.0f;
            directFrames_ += n;
        }
        done += n;
    }
    if (right && right != left) std::memcpy(right, left, sizeof(float) * frames);
}

void Instrument::startNotifications() {
    notifying_ = false;
    if (!notify_) return;
    const std::uint32_t capacity = notify_->atom.size;
    lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<std::uint8_t*>(notify_), capacity);
    notifying_ = lv2_atom_forge_sequence_head(&forge_, &notifyFrame_, 0) != 0;
}

void Instrument::endNotifications() {
    if (notifying_) lv2_atom_forge_pop(&forge_, &notifyFrame_);
    notifying_ = false;
}

}  // namespace ks::lv2
