/*
 * Runs the synth engine as an LV2 instrument. Each block, run() opens the notify sequence, takes a
 * document the worker loaded, applies the control ports, reads MIDI, time and patch messages, lets
 * the tempo follower close the block, renders, answers a pattern-file query and publishes changed
 * values to the keeper. Every event goes to the engine on one lane, stamped with timeline time
 * derived from the block's first sample. A file load crosses threads: requestLoad packs the path,
 * work() reads and decodes it and responds with a heap LoadedDocument pointer, and workResponse
 * stages it and sends the replaced one back to be freed.
 */
#include "lv2/Instrument.h"

#include <lv2/atom/util.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "engine/PanelImage.h"
#include "lv2/PatternFile.h"
#include "sound/OfflineDevice.h"

namespace ks::lv2 {
namespace {

// Everything the instrument posts goes through one of the engine's lanes, in the order of the
// host's frames.
constexpr int kLane = 0;
// Upper limit for a host's stated block length: 65536 frames.
constexpr int kLargestBlock = 1 << 16;

const void* feature(const LV2_Feature* const* features, const char* uri) {
    // The feature list ends at a null entry; a null list counts as empty.
    for (int i = 0; features && features[i]; ++i)
        if (std::strcmp(features[i]->URI, uri) == 0) return features[i]->data;
    // An absent feature gives null, which create() refuses only for the URID map.
    return nullptr;
}

// The host's largest block, when it says.
int maxBlockOf(const LV2_Options_Option* options, LV2_URID key, LV2_URID atomInt) {
    // Options end at an entry whose key is 0. Only a 32-bit Int with a value counts, clamped to
    // 1..65536: a stated 0 becomes 1, and 100000 becomes 65536.
    for (int i = 0; options && options[i].key; ++i)
        if (options[i].key == key && options[i].type == atomInt && options[i].size == sizeof(std::int32_t) && options[i].value)
            return std::clamp(*static_cast<const std::int32_t*>(options[i].value), 1, kLargestBlock);
    // No usable option: the default block size.
    return Instrument::kDefaultMaxBlock;
}

// What the engine reads of a document's values.
PanelImage imageOf(const PanelValues& v) {
    PanelImage image;
    // Copies every step of every row, then the three sliders the engine reads, each narrowed to 16
    // bits.
    for (std::size_t r = 0; r < kStepRowCount; ++r)
        for (std::size_t i = 0; i < kSteps; ++i) image.rows[r][i] = static_cast<std::int16_t>(v.steps[r][i]);
    image.Slider6 = static_cast<std::int16_t>(v.Slider6);
    image.Slider9 = static_cast<std::int16_t>(v.Slider9);
    image.sltempo = static_cast<std::int16_t>(v.sltempo);
    return image;
}

}  // namespace

// A host without the URID map, or with a rate that is not finite or lies outside 1000..1536000,
// gets null.
std::unique_ptr<Instrument> Instrument::create(double rate, const LV2_Feature* const* features) {
    auto* map = static_cast<LV2_URID_Map*>(const_cast<void*>(feature(features, LV2_URID__map)));
    if (!map || !std::isfinite(rate) || rate < 1000 || rate > 1536000) return nullptr;
    // Log, worker schedule and options are optional; each may be null from here on.
    auto* log = static_cast<LV2_Log_Log*>(const_cast<void*>(feature(features, LV2_LOG__log)));
    const auto* schedule = static_cast<const LV2_Worker_Schedule*>(feature(features, LV2_WORKER__schedule));
    const auto* options = static_cast<const LV2_Options_Option*>(feature(features, LV2_OPTIONS__options));
    // The option keys are mapped first so that maxBlockOf compares URIDs with URIDs.
    const int maxBlock = maxBlockOf(options, map->map(map->handle, LV2_BUF_SIZE__maxBlockLength),
                                    map->map(map->handle, LV2_ATOM__Int));
    std::unique_ptr<Instrument> instrument(new Instrument(rate, map, log, schedule, maxBlock));
    // A resampler that failed to set up refuses the whole instrument; at the engine's own rate
    // stream_ stays null and this check is skipped.
    if (instrument->stream_ && !instrument->stream_->ok()) return nullptr;
    return instrument;
}

Instrument::Instrument(double rate, LV2_URID_Map* map, LV2_Log_Log* log, const LV2_Worker_Schedule* schedule, int maxBlock)
    : uris_(map),
      schedule_(schedule),
      engine_(std::make_unique<OfflineDevice>()),
      maxBlock_(maxBlock),
      follower_(rate),
      mapper_(*this, midiSettings_),
      keeper_(blankDocument()) {
    lv2_log_logger_init(&logger_, map, log);
    lv2_atom_forge_init(&forge_, map);
    // Any other host rate needs a resampler. Its delay is reported as latency, rounded to whole
    // frames. samplesPerFrame_ is the reciprocal of its ratio, so a ratio of 2 gives 0.5 engine
    // samples per host frame.
    if (rate != SoundEngine::kRate) {
        stream_ = std::make_unique<ResampledStream>(rate, maxBlock_);
        latency_ = static_cast<int>(std::lround(stream_->delayFrames()));
        samplesPerFrame_ = 1.0 / stream_->resampler().ratio();
    }
    // The MIDI clock choice starts at its default until applyControls reads the port.
    midiSettings_.followClock.store(kFollowMidiClockDefault, std::memory_order_relaxed);
    // sliderSeen_ starts at each port's start value, so the first block posts only the sliders the
    // host set differently.
    for (std::size_t i = 0; i < kSliderPorts.size(); ++i) sliderSeen_[i] = static_cast<float>(startValue(kSliderPorts[i]));

    // The engine as the program starts it: its loops playing, the start-up pattern, the voice
    // at its start values (level 100), the step clock stopped until the host or MIDI starts it.
    engine_.InitAudio(0);
    engine_.startPlayback();
    engine_.buildWaveTables();
    // The keeper was built from the blank document, and the engine's panel starts from its values.
    values_ = keeper_.current().values;
    Colour pen = colours::white;
    applyValues(values_, engine_.offlinePanel(), pen);
    engine_.offlineVoice() = VoiceState{};
    engine_.offlineVoice().level = 100;
}

// loaded_ is owned here, and so is any retired chain the worker never received.
Instrument::~Instrument() {
    delete loaded_;
    forget(retired_);
}

// Frees a chain linked through next, one node at a time; a null chain does nothing.
void Instrument::forget(LoadedDocument* chain) {
    while (chain) delete std::exchange(chain, chain->next);
}

// Each port is kept as the host's raw pointer; a port that was never connected stays null, and
// every reader checks for that.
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
            // Slider ports run from kFirstSlider up to kPortCount; any other number is ignored.
            if (port >= kFirstSlider && port < kPortCount) sliderPorts_[port - kFirstSlider] = static_cast<const float*>(data);
            return;
    }
}

void Instrument::run(std::uint32_t frames) {
    // Frame 0 of this block is heard as this sample of the engine's timeline.
    blockFirstSample_ = stream_ ? stream_->sourceFrameFor(stream_->framesOut()) : static_cast<double>(directFrames_);
    // The notify buffer has to be ready before anything writes to it. A loaded document goes in
    // before the controls, so port moves land on top of it.
    startNotifications();
    takeLoadedDocument();
    applyControls();
    readControlInput(frames);
    // The follower closes the block only after every position and MIDI event has been read, and
    // before render consumes the posted events.
    follower_.endBlock(frames, *this);
    render(frames);
    // Written after render, while the notify sequence is still open.
    announcePatternFile();
    endNotifications();
    // The latency output is written every block.
    if (latencyPort_) *latencyPort_ = static_cast<float>(latency_);
    // Values go to the keeper at most once a block, after every change made in it.
    if (valuesChanged_) {
        keeper_.publish(values_, generation_);
        valuesChanged_ = false;
    }
}

// Host frame to engine timeline: frame 64, at 0.5 samples per frame, lands 32 samples after the
// block's first sample.
std::int64_t Instrument::timeAt(double frame) const {
    return SoundEngine::timelineNs(blockFirstSample_ + frame * samplesPerFrame_);
}

void Instrument::postAt(EngineEvent e, std::int64_t timeNs) {
    e.clock = EventClock::Timeline;
    e.timeNs = timeNs;
    engine_.postExternal(kLane, e);  // a lane holds thousands: a block's events never fill it
}

void Instrument::post(const EngineEvent& e, double frame) {
    // A tempo slider event also updates values_, so the saved document keeps that tempo.
    if (e.kind == EngineEventKind::SetSlider && e.target == static_cast<std::uint8_t>(SliderId::sltempo)) {
        values_.sltempo = e.value;
        valuesChanged_ = true;
    }
    postAt(e, timeAt(frame));
}

void Instrument::noteOn(int tone, std::int64_t timeNs) {
    // Tones outside 1..12 are dropped.
    if (tone >= 1 && tone <= 12) postAt(EngineEvent::of(EngineEventKind::Note, tone), timeNs);
}
void Instrument::start(std::int64_t timeNs) { postAt(EngineEvent::of(EngineEventKind::Play), timeNs); }
void Instrument::resume(std::int64_t timeNs) { postAt(EngineEvent::of(EngineEventKind::Resume), timeNs); }
void Instrument::stop(std::int64_t timeNs) { postAt(EngineEvent::of(EngineEventKind::Stop), timeNs); }

void Instrument::followTempo(int periodMs, std::int64_t timeNs) {
    // The period is clamped to the tempo parameter's range: one below the minimum becomes the
    // minimum, one above the maximum becomes the maximum.
    const int period = parameters::tempo.min > periodMs ? parameters::tempo.min : std::min(periodMs, parameters::tempo.max);
    values_.sltempo = period;
    valuesChanged_ = true;
    postAt(EngineEvent::slider(SliderId::sltempo, 0, period), timeNs);
}

// The toggles as they stand, and each slider port whose value moved since it was last taken
// (at the first block: one that differs from its start value), at the block's first frame.
void Instrument::applyControls() {
    // An unconnected toggle uses its default; a connected one is on above 0.5.
    const bool followHost = followHostTempo_ ? *followHostTempo_ > 0.5f : kFollowHostTempoDefault;
    midiSettings_.followClock.store(followMidiClock_ ? *followMidiClock_ > 0.5f : kFollowMidiClockDefault,
                                    std::memory_order_relaxed);
    for (std::size_t i = 0; i < kSliderPorts.size(); ++i) {
        if (!sliderPorts_[i]) continue;
        const float v = *sliderPorts_[i];
        // A NaN or infinite value is skipped without updating sliderSeen_, and an unchanged value
        // posts nothing.
        if (!std::isfinite(v) || v == sliderSeen_[i]) continue;
        sliderSeen_[i] = v;
        const SliderPort& port = kSliderPorts[i];
        // While the host's tempo is followed, it sets the period, not the port.
        if (port.engineSlider == SliderId::sltempo && followHost && follower_.stepPeriodMs() > 0) continue;
        const PanelParameter& p = *port.parameter;
        // Clamped to the parameter's range, then rounded: 3.6 in a 0..10 range gives 4.
        const int value = static_cast<int>(std::nearbyint(std::clamp(static_cast<double>(v), double(p.min), double(p.max))));
        // A port move that rounds to the panel's current value posts nothing.
        if (values_.*port.field == value) continue;
        values_.*port.field = value;
        valuesChanged_ = true;
        postAt(EngineEvent::slider(port.engineSlider, 0, value), timeAt(0));
    }
    // The follower gets the pattern length and the tempo choice every block, at frame 0, even when
    // no port moved.
    follower_.setPatternLength(values_.Slider6);
    follower_.setFollowTempo(followHost, 0, *this);
}

void Instrument::readControlInput(std::uint32_t frames) {
    if (!control_) return;
    LV2_ATOM_SEQUENCE_FOREACH(control_, ev) {
        // Event times outside the block are pinned to 0..frames.
        const double frame = static_cast<double>(std::clamp<std::int64_t>(ev->time.frames, 0, frames));
        if (ev->body.type == uris_.midiEvent) {
            playMidi(ev->body, frame);
            continue;
        }
        // Only object atoms are read further; any other type is ignored.
        if (ev->body.type != uris_.atomObject && ev->body.type != uris_.atomBlank) continue;
        const auto& object = reinterpret_cast<const LV2_Atom_Object&>(ev->body);
        if (object.body.otype == uris_.timePosition) {
            follower_.setPatternLength(values_.Slider6);
            // The length is refreshed before each position, so the follower uses the current
            // Slider6.
            follower_.position(readPosition(object), frame, *this);
        } else if (object.body.otype == uris_.patchSet) {
            const LV2_Atom *property = nullptr, *value = nullptr;
            lv2_atom_object_get(&object, uris_.patchProperty, &property, uris_.patchValue, &value, 0);
            // A patch:Set counts only for the pattern-file property, and only with a path as its
            // value.
            if (property && property->type == uris_.atomURID && value && value->type == uris_.atomPath &&
                reinterpret_cast<const LV2_Atom_URID*>(property)->body == uris_.patternFile)
                requestLoad(*value);
        } else if (object.body.otype == uris_.patchGet) {
            // A patch:Get only sets a flag; the answer is written after render.
            announce_ = true;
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
        // Each form must be at least as large as its body; a shorter atom counts as missing.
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
    // With only the right output connected, it gets the sound. With both connected, left is
    // rendered and then copied to right.
    float* left = out_[0] ? out_[0] : out_[1];
    float* right = out_[0] ? out_[1] : nullptr;
    // Without an output the sound still runs on, so that time goes on as the host's does.
    const bool heard = left != nullptr;
    // Chunks are the host's largest block when resampling, otherwise kDirectChunk; when nothing is
    // heard, kDirectChunk-sized pieces go into unheard_.
    const std::uint32_t piece = stream_ ? static_cast<std::uint32_t>(maxBlock_) : kDirectChunk;
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t n = std::min(frames - done, heard ? piece : static_cast<std::uint32_t>(kDirectChunk));
        float* to = heard ? left + done : unheard_.data();
        if (stream_) {
            stream_->pull(engine_, to, static_cast<int>(n));
        } else {
            engine_.render(direct_.data(), static_cast<int>(n));
            // Engine samples are scaled by 1/32768, so 16384 becomes 0.5.
            for (std::uint32_t i = 0; i < n; ++i) to[i] = direct_[i] / 32768.0f;
            // directFrames_ advances by what was rendered, heard or not, so blockFirstSample_
            // keeps pace with the host.
            directFrames_ += n;
        }
        done += n;
    }
    // The right != left check covers a host that connected both outputs to one buffer.
    if (right && right != left) std::memcpy(right, left, sizeof(float) * frames);
}

void Instrument::startNotifications() {
    notifying_ = false;
    if (!notify_) return;
    // The host puts the buffer's capacity in the sequence's atom size before each run().
    const std::uint32_t capacity = notify_->atom.size;
    lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<std::uint8_t*>(notify_), capacity);
    // If even the sequence head does not fit, nothing is written this block.
    notifying_ = lv2_atom_forge_sequence_head(&forge_, &notifyFrame_, 0) != 0;
}

void Instrument::endNotifications() {
    // Closes the sequence opened in startNotifications.
    if (notifying_) lv2_atom_forge_pop(&forge_, &notifyFrame_);
    notifying_ = false;
}

// The path goes to the worker in a message of its own bytes, made in a buffer made up front.
void Instrument::requestLoad(const LV2_Atom& path) {
    if (!schedule_) return;  // a host without a worker cannot have a file read beside its audio
    const auto* text = static_cast<const char*>(LV2_ATOM_BODY_CONST(&path));
    // The path need not end with a zero inside the atom; strnlen stops at the atom's size.
    const std::size_t length = strnlen(text, path.size);
    if (length == 0) return;
    // A path longer than kMaxPath goes as a PathTooLong message with no body, so the worker can
    // log it.
    WorkHeader header{length > kMaxPath ? Work::PathTooLong : Work::Load, 0};
    if (header.kind == Work::Load) {
        header.size = static_cast<std::uint32_t>(length);
        std::memcpy(request_.data() + sizeof header, text, length);
    }
    std::memcpy(request_.data(), &header, sizeof header);
    // The message is the header followed by header.size path bytes.
    schedule_->schedule_work(schedule_->handle, static_cast<std::uint32_t>(sizeof header + header.size), request_.data());
}

// A document the worker read takes effect at the block's first frame, as a whole.
void Instrument::takeLoadedDocument() {
    if (!pending_) return;
    EngineEvent at;
    at.clock = EventClock::Timeline;
    at.timeNs = timeAt(0);
    if (!engine_.postExternalPanel(kLane, imageOf(pendingValues_), at)) return;  // every slot busy: next block
    // values_ and generation_ switch only after the engine took the panel, so a retry in the next
    // block sees the same pending document.
    values_ = pendingValues_;
    generation_ = pendingGeneration_;
    valuesChanged_ = true;
    pending_ = false;
}

void Instrument::announcePatternFile() {
    // The flag stays set while notify is unavailable, so the answer waits for a block that has the
    // buffer.
    if (!announce_ || !notifying_) return;
    announce_ = false;
    if (!loaded_) return;  // no file: the pattern came from the state or is the start-up one
    LV2_Atom_Forge_Frame object;
    // If the event header or the object does not fit, the answer is dropped.
    if (!lv2_atom_forge_frame_time(&forge_, 0) || !lv2_atom_forge_object(&forge_, &object, 0, uris_.patchSet)) return;
    lv2_atom_forge_key(&forge_, uris_.patchProperty);
    lv2_atom_forge_urid(&forge_, uris_.patternFile);
    lv2_atom_forge_key(&forge_, uris_.patchValue);
    lv2_atom_forge_path(&forge_, loaded_->path.c_str(), static_cast<std::uint32_t>(loaded_->path.size()));
    lv2_atom_forge_pop(&forge_, &object);
}

void Instrument::logError(const char* format, const std::string& what, const std::string& why) {
    lv2_log_error(&logger_, format, what.c_str(), why.c_str());
}

// Runs on the host's worker thread. Every message starts with a WorkHeader, and its size must fit
// within what arrived.
LV2_Worker_Status Instrument::work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                                   std::uint32_t size, const void* data) {
    WorkHeader header{};
    if (size < sizeof header) return LV2_WORKER_ERR_UNKNOWN;
    std::memcpy(&header, data, sizeof header);
    const auto* body = static_cast<const std::uint8_t*>(data) + sizeof header;
    // Refuses a header that claims more body than the message holds.
    if (header.size > size - sizeof header) return LV2_WORKER_ERR_UNKNOWN;
    switch (header.kind) {
        case Work::Forget: {
            LoadedDocument* done = nullptr;
            // A Forget carries nothing but a pointer to a chain of retired documents.
            if (header.size != sizeof done) return LV2_WORKER_ERR_UNKNOWN;
            std::memcpy(&done, body, sizeof done);
            forget(done);
            return LV2_WORKER_SUCCESS;
        }
        case Work::PathTooLong:
            lv2_log_error(&logger_, "Kreidon Synth 3: the pattern file was not loaded: its path is longer than %zu bytes\n",
                          kMaxPath);
            return LV2_WORKER_SUCCESS;
        case Work::Load: {
            const std::string path(reinterpret_cast<const char*>(body), header.size);
            const PatternFileRead file = readPatternFile(path);
            if (!file.ok()) {
                // Read and decode failures are logged and still return success.
                logError("Kreidon Synth 3: the pattern file \"%s\" was not loaded: %s\n", path, file.problem);
                return LV2_WORKER_SUCCESS;
            }
            DocumentCodecResult read = decodeDocumentBytes(file.bytes);
            if (!read.ok()) {
                logError("Kreidon Synth 3: the pattern file \"%s\" was refused: %s\n", path, read.reason);
                return LV2_WORKER_SUCCESS;
            }
            // The generation is filled in once keepBoard has numbered the board; run() publishes
            // the values under that number after it takes them.
            auto* loaded = new LoadedDocument{read.document->values, path, 0};
            loaded->generation = keeper_.keepBoard(std::move(read.document->board));
            // The pointer itself is sent. If the host refuses it, the document is deleted here and
            // never reaches the audio thread.
            if (respond(handle, sizeof loaded, &loaded) != LV2_WORKER_SUCCESS) {
                delete loaded;
                logError("Kreidon Synth 3: the pattern file \"%s\" was not loaded: %s\n", path, "the host's worker had no room for it");
            }
            return LV2_WORKER_SUCCESS;
        }
    }
    return LV2_WORKER_ERR_UNKNOWN;
}

// The audio thread: the document read becomes the one playing from the next block on; the one
// it replaces goes back to the worker to be freed there.
LV2_Worker_Status Instrument::workResponse(std::uint32_t size, const void* data) {
    LoadedDocument* loaded = nullptr;
    // The pointer is read only when exactly a pointer's size arrives.
    if (size != sizeof loaded) return LV2_WORKER_ERR_UNKNOWN;
    std::memcpy(&loaded, data, sizeof loaded);
    // Staged, not applied: takeLoadedDocument posts it in the next run().
    pendingValues_ = loaded->values;
    pendingGeneration_ = loaded->generation;
    pending_ = true;
    // announce_ makes the next block tell the host the new file's path.
    announce_ = true;
    if (LoadedDocument* old = loaded_) {
        // The replaced document joins retired_ before the send, so a refused schedule leaves it
        // chained for the next try or for the destructor.
        old->next = retired_;
        retired_ = old;
        const WorkHeader header{Work::Forget, sizeof retired_};
        // Built on the stack, since this runs on the audio thread.
        std::uint8_t message[sizeof header + sizeof retired_];
        std::memcpy(message, &header, sizeof header);
        std::memcpy(message + sizeof header, &retired_, sizeof retired_);
        // A host whose worker cannot take it now: it goes with the next one, or with the instrument.
        if (schedule_ && schedule_->schedule_work(schedule_->handle, sizeof message, message) == LV2_WORKER_SUCCESS)
            retired_ = nullptr;
    }
    loaded_ = loaded;
    return LV2_WORKER_SUCCESS;
}

LV2_State_Status Instrument::save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    // current() gives the values last published and the board of their document.
    const std::string bytes = encodeDocumentBytes(keeper_.current());
    // A string, so that hosts keep it as the text it is; the bytes of a .ksynth file.
    return store(handle, uris_.document, bytes.c_str(), bytes.size() + 1, uris_.atomString,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

// Never beside run(): the document takes effect at the next block's first frame.
LV2_State_Status Instrument::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    std::size_t size = 0;
    std::uint32_t type = 0, flags = 0;
    const void* value = retrieve(handle, uris_.document, &size, &type, &flags);
    if (!value) return LV2_STATE_SUCCESS;  // a state without a document: the one playing stays
    // A chunk is accepted as well as a string.
    if (type != uris_.atomString && type != uris_.atomChunk) {
        lv2_log_error(&logger_, "Kreidon Synth 3: the saved state was refused: its document is not text\n");
        return LV2_STATE_ERR_BAD_TYPE;
    }
    std::string_view bytes(static_cast<const char*>(value), size);
    // A string's stored terminating zero is dropped before decoding; a chunk is taken as it is.
    if (type == uris_.atomString && !bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
    DocumentCodecResult read = decodeDocumentBytes(bytes);
    if (!read.ok()) {
        lv2_log_error(&logger_, "Kreidon Synth 3: the saved state was refused: %s\n", read.reason.c_str());
        return LV2_STATE_ERR_UNKNOWN;
    }
    // Published at once, so a save straight after restore returns this document, and staged so
    // that run() posts it to the engine.
    const std::uint64_t generation = keeper_.keepBoard(std::move(read.document->board));
    keeper_.publish(read.document->values, generation);
    pendingValues_ = read.document->values;
    pendingGeneration_ = generation;
    pending_ = true;
    // The pattern no longer comes from the file that was loaded.
    delete loaded_;
    loaded_ = nullptr;
    return LV2_STATE_SUCCESS;
}

}  // namespace ks::lv2
