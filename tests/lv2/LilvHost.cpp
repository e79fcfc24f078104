/*
 * A test host that loads LV2 bundles through lilv, makes one plugin instance and drives it block
 * by block the way a real host would. UridMap hands out URIDs and the callback structs that expose
 * them as features, and Lv2World loads the bundles the plugin is looked up in. PluginHost wires
 * every port to its own buffers, forges HostEvents into the control sequence before each run, then
 * does the queued worker requests and hands back their answers before the next cycle, appending
 * the left output to what was heard. State goes out and back either through lilv's Turtle form or
 * straight through the plugin's state interface. Construction must finish (instantiate, connect,
 * activate) before run, and no block may exceed the largest block given at construction.
 */
#include "LilvHost.h"

#include <gtest/gtest.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ks::test {

// Both callback structs carry this object as their handle, so the plugin's map and unmap calls
// land in this table for as long as the object lives at this address.
UridMap::UridMap() {
    map_.handle = this;
    map_.map = [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*>(h)->map(uri); };
    unmap_.handle = this;
    unmap_.unmap = [](LV2_URID_Unmap_Handle h, LV2_URID urid) { return static_cast<UridMap*>(h)->unmap(urid); };
}

// A URID is the URI's 1-based position in uris_: the first new URI gets 1, the next 2, and a URI
// already seen returns its id without growing the table. Zero is never handed out, which LV2
// reserves for "no URID".
LV2_URID UridMap::map(const std::string& uri) {
    auto it = ids_.find(uri);
    if (it != ids_.end()) return it->second;
    uris_.push_back(uri);
    const auto id = static_cast<LV2_URID>(uris_.size());
    ids_.emplace(uri, id);
    return id;
}

// The inverse of map: id n reads uris_[n - 1]. Zero or an id beyond the count gives nullptr, which
// callers turn into "" or "?".
const char* UridMap::unmap(LV2_URID urid) const {
    return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1].c_str() : nullptr;
}

namespace {
// The build tree's bundles first: what the tests judge is what was just built.
::LilvWorld* worldOfTheBuildTree() {
#ifdef KS_LV2_BUILD_PATH
    // The third argument overwrites any LV2_PATH from the environment. It is set before the world
    // is made, so the loading that follows searches the build path.
    setenv("LV2_PATH", KS_LV2_BUILD_PATH, 1);
#endif
    return lilv_world_new();
}
}  // namespace

// Every bundle is loaded up front, so plugin() only looks up what is already there.
Lv2World::Lv2World() : world_(worldOfTheBuildTree()) { lilv_world_load_all(world_); }
Lv2World::~Lv2World() { lilv_world_free(world_); }

// Gives nullptr when no loaded bundle has the URI. The lookup node is freed at once; the plugin
// pointer belongs to the world.
const LilvPlugin* Lv2World::plugin(const char* uri) const {
    LilvNode* node = lilv_new_uri(world_, uri);
    const LilvPlugin* p = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), node);
    lilv_node_free(node);
    return p;
}

// Status 0x90 is note-on and 0x80 note-off, both on the first channel. Note and velocity go
// through a uint8 cast unchecked, keeping only their low eight bits.
HostEvent HostEvent::note(std::uint32_t frame, int note, bool on, int velocity) {
    return bytes(frame, {static_cast<std::uint8_t>(on ? 0x90 : 0x80), static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)});
}

HostEvent HostEvent::bytes(std::uint32_t frame, std::vector<std::uint8_t> midi) {
    HostEvent e;
    e.frame = frame;
    e.kind = Kind::Midi;
    e.midi = std::move(midi);
    return e;
}

// Speed is always set, even when it is 0, so a stop still writes time:speed. Beat and bpm are
// written only when given. A bpm brings beatUnit 4, so the plugin reads beats as quarter notes.
HostEvent HostEvent::transport(std::uint32_t frame, double speed, std::optional<double> beat, std::optional<double> bpm) {
    HostEvent e;
    e.frame = frame;
    e.kind = Kind::Position;
    e.speed = speed;
    e.beat = beat;
    e.beatsPerMinute = bpm;
    if (bpm) e.beatUnit = 4;
    return e;
}

// writeEvents forges this as a patch:Set whose value is an atom:Path holding path.
HostEvent HostEvent::patternFile(std::uint32_t frame, std::string path) {
    HostEvent e;
    e.frame = frame;
    e.kind = Kind::PatchSet;
    e.path = std::move(path);
    return e;
}

// Forged as a patch:Get object with no keys at all.
HostEvent HostEvent::get(std::uint32_t frame) {
    HostEvent e;
    e.frame = frame;
    e.kind = Kind::PatchGet;
    return e;
}

// Both failure branches return early and leave instance_ null, so run and the destructor then do
// nothing.
PluginHost::PluginHost(const Lv2World& world, const char* uri, double rate, int maxBlock)
    : world_(world), rate_(rate), maxBlock_(maxBlock) {
    plugin_ = world.plugin(uri);
    if (!plugin_) {
        ADD_FAILURE() << "no bundle holds " << uri << " (LV2_PATH: " << (getenv("LV2_PATH") ? getenv("LV2_PATH") : "unset") << ")";
        return;
    }
    const LV2_URID atomInt = urids_.map(LV2_ATOM__Int);
    // The one option offered is maxBlockLength, an atom:Int pointing at maxBlock_. The all-zero
    // entry after it ends the list.
    options_.push_back({LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t), atomInt, &maxBlock_});
    options_.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
    log_feature_.handle = this;
    log_feature_.printf = &PluginHost::logPrintf;
    log_feature_.vprintf = &PluginHost::logVprintf;
    schedule_.handle = this;
    schedule_.schedule_work = &PluginHost::scheduleWork;
    mapFeature_ = {LV2_URID__map, urids_.mapFeature()};
    unmapFeature_ = {LV2_URID__unmap, urids_.unmapFeature()};
    logFeature_ = {LV2_LOG__log, &log_feature_};
    scheduleFeature_ = {LV2_WORKER__schedule, &schedule_};
    optionsFeature_ = {LV2_OPTIONS__options, options_.data()};
    // The array holds pointers to member structs and ends in nullptr. The instance keeps using
    // them, so they must live as long as it does.
    features_ = {&mapFeature_, &unmapFeature_, &logFeature_, &scheduleFeature_, &optionsFeature_, nullptr};

    portCount_ = lilv_plugin_get_num_ports(plugin_);
    controls_.assign(portCount_, 0.0f);
    controlBuffer_.assign(kAtomCapacity / 8, 0);
    notifyBuffer_.assign(kAtomCapacity / 8, 0);
    // The audio buffers hold maxBlock_ frames, which is why run refuses longer blocks.
    left_.assign(static_cast<std::size_t>(maxBlock_), 0.0f);
    right_.assign(static_cast<std::size_t>(maxBlock_), 0.0f);
    lv2_atom_forge_init(&forge_, urids_.mapFeature());

    instance_ = lilv_plugin_instantiate(plugin_, rate, features_.data());
    if (!instance_) {
        ADD_FAILURE() << "the plugin refused to be made at " << rate << " Hz";
        return;
    }
    ::LilvWorld* w = world.world();
    LilvNode* input = lilv_new_uri(w, LV2_CORE__InputPort);
    LilvNode* control = lilv_new_uri(w, LV2_CORE__ControlPort);
    LilvNode* audio = lilv_new_uri(w, LV2_CORE__AudioPort);
    LilvNode* atom = lilv_new_uri(w, LV2_ATOM__AtomPort);
    int audioOutputs = 0;
    // Each port's symbol is recorded for setControl and control. Control ports start at their
    // declared default and read from controls_[i], so a value set between runs takes effect at the
    // next run. The atom input reads controlBuffer_ and the atom output writes notifyBuffer_.
    // Audio inputs, and any other kind, fall through to the failure branch.
    for (std::uint32_t i = 0; i < portCount_; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, i);
        symbols_[lilv_node_as_string(lilv_port_get_symbol(plugin_, port))] = i;
        const bool in = lilv_port_is_a(plugin_, port, input);
        if (lilv_port_is_a(plugin_, port, control)) {
            LilvNode* def = nullptr;
            lilv_port_get_range(plugin_, port, &def, nullptr, nullptr);
            // A control port without a default keeps 0.
            if (def) controls_[i] = lilv_node_as_float(def);
            lilv_node_free(def);
            lilv_instance_connect_port(instance_, i, &controls_[i]);
        } else if (lilv_port_is_a(plugin_, port, audio) && !in) {
            // The first audio output is wired to left_; every later one shares right_.
            lilv_instance_connect_port(instance_, i, audioOutputs++ == 0 ? left_.data() : right_.data());
        } else if (lilv_port_is_a(plugin_, port, atom)) {
            lilv_instance_connect_port(instance_, i, in ? controlBuffer_.data() : notifyBuffer_.data());
        } else {
            ADD_FAILURE() << "port " << i << " is of no kind this host knows";
        }
    }
    lilv_node_free(input);
    lilv_node_free(control);
    lilv_node_free(audio);
    lilv_node_free(atom);
    // Null when the plugin has no worker interface; scheduleWork then turns every request down.
    worker_ = static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance_, LV2_WORKER__interface));
    lilv_instance_activate(instance_);
}

PluginHost::~PluginHost() {
    if (!instance_) return;
    lilv_instance_deactivate(instance_);
    lilv_instance_free(instance_);
}

// UINT32_MAX stands for an unknown symbol.
std::uint32_t PluginHost::portIndex(const std::string& symbol) const {
    auto it = symbols_.find(symbol);
    return it == symbols_.end() ? UINT32_MAX : it->second;
}

// Returns false for an unknown symbol, so a test can assert that the port exists.
bool PluginHost::setControl(const std::string& symbol, float value) {
    const std::uint32_t i = portIndex(symbol);
    if (i == UINT32_MAX) return false;
    controls_[i] = value;
    return true;
}

// An unknown symbol reads 0. Output ports such as latency hold whatever the plugin wrote in the
// last run.
float PluginHost::control(const std::string& symbol) const {
    const std::uint32_t i = portIndex(symbol);
    return i == UINT32_MAX ? 0.0f : controls_[i];
}

void PluginHost::writeEvents(const std::vector<HostEvent>& events) {
    // The control buffer is forged from its start on every block, so events never carry over.
    // Events go in exactly the order given and are not sorted by frame.
    lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<std::uint8_t*>(controlBuffer_.data()), kAtomCapacity);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head(&forge_, &sequence, 0);
    for (const HostEvent& e : events) {
        lv2_atom_forge_frame_time(&forge_, e.frame);
        LV2_Atom_Forge_Frame object;
        switch (e.kind) {
            case HostEvent::Kind::Midi:
                lv2_atom_forge_atom(&forge_, static_cast<std::uint32_t>(e.midi.size()), urids_.map(LV2_MIDI__MidiEvent));
                lv2_atom_forge_write(&forge_, e.midi.data(), static_cast<std::uint32_t>(e.midi.size()));
                break;
            // Each field is written only when set, so a position can be partial: a relocation
            // while stopped carries just a beat.
            case HostEvent::Kind::Position:
                lv2_atom_forge_object(&forge_, &object, 0, urids_.map(LV2_TIME__Position));
                if (e.speed) {
                    lv2_atom_forge_key(&forge_, urids_.map(LV2_TIME__speed));
                    lv2_atom_forge_float(&forge_, static_cast<float>(*e.speed));
                }
                if (e.beat) {
                    lv2_atom_forge_key(&forge_, urids_.map(LV2_TIME__beat));
                    lv2_atom_forge_double(&forge_, *e.beat);
                }
                if (e.bar) {
                    lv2_atom_forge_key(&forge_, urids_.map(LV2_TIME__bar));
                    lv2_atom_forge_long(&forge_, static_cast<std::int64_t>(*e.bar));
                }
                if (e.barBeat) {
                    lv2_atom_forge_key(&forge_, urids_.map(LV2_TIME__barBeat));
                    lv2_atom_forge_float(&forge_, static_cast<float>(*e.barBeat));
                }
                if (e.beatsPerBar) {
                    lv2_atom_forge_key(&forge_, urids_.map(LV2_TIME__beatsPerBar));
                    lv2_atom_forge_float(&forge_, static_cast<float>(*e.beatsPerBar));
                }
                if (e.beatUnit) {
                    lv2_atom_forge_key(&forge_, urids_.map(LV2_TIME__beatUnit));
                    lv2_atom_forge_int(&forge_, static_cast<std::int32_t>(*e.beatUnit));
                }
                if (e.beatsPerMinute) {
                    lv2_atom_forge_key(&forge_, urids_.map(LV2_TIME__beatsPerMinute));
                    lv2_atom_forge_float(&forge_, static_cast<float>(*e.beatsPerMinute));
                }
                lv2_atom_forge_pop(&forge_, &object);
                break;
            case HostEvent::Kind::PatchSet:
                lv2_atom_forge_object(&forge_, &object, 0, urids_.map(LV2_PATCH__Set));
                lv2_atom_forge_key(&forge_, urids_.map(LV2_PATCH__property));
                lv2_atom_forge_urid(&forge_, urids_.map(patternFileUri));
                lv2_atom_forge_key(&forge_, urids_.map(LV2_PATCH__value));
                // Only the string's length is passed; the forge adds the terminating null.
                lv2_atom_forge_path(&forge_, e.path.c_str(), static_cast<std::uint32_t>(e.path.size()));
                lv2_atom_forge_pop(&forge_, &object);
                break;
            case HostEvent::Kind::PatchGet:
                lv2_atom_forge_object(&forge_, &object, 0, urids_.map(LV2_PATCH__Get));
                lv2_atom_forge_pop(&forge_, &object);
                break;
        }
    }
    // Popping the sequence frame writes the sequence's final size.
    lv2_atom_forge_pop(&forge_, &sequence);
}

void PluginHost::run(std::uint32_t frames, const std::vector<HostEvent>& events) {
    if (!instance_) return;
    if (frames > static_cast<std::uint32_t>(maxBlock_)) {
        ADD_FAILURE() << "a block of " << frames << " frames is beyond the host's largest, " << maxBlock_;
        return;
    }
    writeEvents(events);
    // Before each run the output is reset to an empty chunk with the buffer's full capacity, so
    // the plugin knows how much room it has to write into.
    auto* notify = reinterpret_cast<LV2_Atom*>(notifyBuffer_.data());
    notify->type = urids_.map(LV2_ATOM__Chunk);
    notify->size = kAtomCapacity - sizeof(LV2_Atom);
    // When set, the bracket is opened just before each plugin call made as from the audio thread
    // and closed just after.
    if (audioThreadBracket) audioThreadBracket(true);
    lilv_instance_run(instance_, frames);
    if (audioThreadBracket) audioThreadBracket(false);
    // The work asked for, done as a worker thread would between two cycles, then its answers,
    // handed back as a host's audio thread hands them back.
    auto asked = std::move(requests_);
    requests_.clear();
    for (const auto& r : asked) {
        ++workDone_;
        // worker_ is not checked here: scheduleWork queues a request only when worker_ is
        // non-null.
        worker_->work(lilv_instance_get_handle(instance_), &PluginHost::respond, this, static_cast<std::uint32_t>(r.size()), r.data());
    }
    // Answers are collected from every piece of work first, then handed back in the order they
    // were given.
    auto answers = std::move(responses_);
    responses_.clear();
    for (const auto& a : answers) {
        if (!worker_ || !worker_->work_response) continue;
        if (audioThreadBracket) audioThreadBracket(true);
        worker_->work_response(lilv_instance_get_handle(instance_), static_cast<std::uint32_t>(a.size()), a.data());
        if (audioThreadBracket) audioThreadBracket(false);
    }
    // end_run comes after all answers have been handed back, once per cycle.
    if (worker_ && worker_->end_run) worker_->end_run(lilv_instance_get_handle(instance_));
    // Only the left channel is kept; heard_ grows by exactly frames samples on each run.
    heard_.insert(heard_.end(), left_.begin(), left_.begin() + frames);
}

// Reads what the plugin wrote to its output in the last run. Only patch:Set objects whose property
// is a URID and whose value is a Path count; everything else is skipped. The strnlen bound keeps a
// value without a null inside its atom.
std::vector<std::pair<std::string, std::string>> PluginHost::notifiedPaths() const {
    std::vector<std::pair<std::string, std::string>> out;
    const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*>(notifyBuffer_.data());
    // The const_cast is needed because map may add a URI the table has not seen yet.
    const LV2_URID set = const_cast<UridMap&>(urids_).map(LV2_PATCH__Set);
    const LV2_URID property = const_cast<UridMap&>(urids_).map(LV2_PATCH__property);
    const LV2_URID value = const_cast<UridMap&>(urids_).map(LV2_PATCH__value);
    const LV2_URID path = const_cast<UridMap&>(urids_).map(LV2_ATOM__Path);
    const LV2_URID urid = const_cast<UridMap&>(urids_).map(LV2_ATOM__URID);
    LV2_ATOM_SEQUENCE_FOREACH(seq, ev) {
        const auto* obj = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
        if (obj->body.otype != set) continue;
        const LV2_Atom *p = nullptr, *v = nullptr;
        lv2_atom_object_get(obj, property, &p, value, &v, 0);
        if (!p || p->type != urid || !v || v->type != path) continue;
        const char* name = urids_.unmap(reinterpret_cast<const LV2_Atom_URID*>(p)->body);
        out.emplace_back(name ? name : "", std::string(static_cast<const char*>(LV2_ATOM_BODY_CONST(v)), strnlen(static_cast<const char*>(LV2_ATOM_BODY_CONST(v)), v->size)));
    }
    return out;
}

// Called on the audio thread: the request is only queued (the host's buffer made up front is
// the queue's own business; this host keeps its requests beside the bracket it counts in).
LV2_Worker_Status PluginHost::scheduleWork(LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void* data) {
    // Without a worker interface the request is turned down before anything is queued.
    auto* self = static_cast<PluginHost*>(handle);
    if (!self->worker_) return LV2_WORKER_ERR_UNKNOWN;
    // The bracket is closed around the copy and then reopened, so the plugin's code stays inside
    // the bracket while the host's own allocation stays outside it.
    const bool counted = self->audioThreadBracket != nullptr;
    if (counted) self->audioThreadBracket(false);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    self->requests_.emplace_back(bytes, bytes + size);
    if (counted) self->audioThreadBracket(true);
    return LV2_WORKER_SUCCESS;
}

// Called from inside worker_->work during run. Each answer is copied, because the plugin's data is
// only valid during the call.
LV2_Worker_Status PluginHost::respond(LV2_Worker_Respond_Handle handle, std::uint32_t size, const void* data) {
    auto* self = static_cast<PluginHost*>(handle);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    self->responses_.emplace_back(bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
}

int PluginHost::logPrintf(LV2_Log_Handle handle, LV2_URID type, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = logVprintf(handle, type, fmt, ap);
    va_end(ap);
    return n;
}

// Each message is stored as its type URI, a space and the text, with "?" for an unknown type. The
// text is cut at 4095 characters, yet the return value is vsnprintf's full length.
int PluginHost::logVprintf(LV2_Log_Handle handle, LV2_URID type, const char* fmt, va_list ap) {
    auto* self = static_cast<PluginHost*>(handle);
    char text[4096];
    const int n = std::vsnprintf(text, sizeof text, fmt, ap);
    const char* kind = self->urids_.unmap(type);
    self->log_.push_back(std::string(kind ? kind : "?") + " " + text);
    return n;
}

namespace {
// lilv asks for every control port's value through this callback. The thread_local value keeps the
// returned pointer valid after the call returns, and each later call overwrites it.
const void* portValue(const char* symbol, void* user, std::uint32_t* size, std::uint32_t* type) {
    auto* host = static_cast<PluginHost*>(user);
    static thread_local float value;
    value = host->control(symbol);
    *size = sizeof(float);
    *type = host->urids().map(LV2_ATOM__Float);
    return &value;
}
// Only four-byte atom:Float values are applied; any other size or type is ignored. setControl
// ignores unknown symbols too.
void setPortValue(const char* symbol, void* user, const void* value, std::uint32_t size, std::uint32_t type) {
    auto* host = static_cast<PluginHost*>(user);
    if (size == sizeof(float) && type == host->urids().map(LV2_ATOM__Float)) host->setControl(symbol, *static_cast<const float*>(value));
}
}  // namespace

// Captures ports and properties with the POD and PORTABLE flags and writes them as Turtle under a
// fixed subject URI. Gives an empty string when no state could be captured.
std::string PluginHost::saveState() {
    LilvState* state = lilv_state_new_from_instance(plugin_, instance_, urids_.mapFeature(), nullptr, nullptr, nullptr,
                                                    nullptr, &portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                                    features_.data());
    if (!state) return {};
    char* text = lilv_state_to_string(world_.world(), urids_.mapFeature(), urids_.unmapFeature(), state, "urn:kreidon:test:state", nullptr);
    std::string out = text ? text : "";
    lilv_free(text);
    lilv_state_free(state);
    return out;
}

// lilv restores the properties through the plugin and hands port values to setPortValue.
void PluginHost::restoreState(const std::string& turtle) {
    LilvState* state = lilv_state_new_from_string(world_.world(), urids_.mapFeature(), turtle.c_str());
    if (!state) {
        ADD_FAILURE() << "lilv could not read the state back";
        return;
    }
    lilv_state_restore(state, instance_, &setPortValue, this, 0, features_.data());
    lilv_state_free(state);
}

// Calls the plugin's save directly, bypassing lilv, so the tests see the raw bytes, type URI and
// flags of each key. The map is empty when there is no state interface. A key that cannot be
// unmapped lands under "", and a key stored twice keeps its last value.
std::map<std::string, PluginHost::StoredValue> PluginHost::saveProperties() {
    std::map<std::string, StoredValue> out;
    const auto* iface = static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance_, LV2_STATE__interface));
    if (!iface) return out;
    struct Sink {
        PluginHost* host;
        std::map<std::string, StoredValue>* out;
    } sink{this, &out};
    auto store = [](LV2_State_Handle h, std::uint32_t key, const void* value, std::size_t size, std::uint32_t type,
                    std::uint32_t flags) -> LV2_State_Status {
        auto* s = static_cast<Sink*>(h);
        const char* k = s->host->urids_.unmap(key);
        const char* t = s->host->urids_.unmap(type);
        (*s->out)[k ? k : ""] = {t ? t : "", std::string(static_cast<const char*>(value), size), flags};
        return LV2_STATE_SUCCESS;
    };
    iface->save(lilv_instance_get_handle(instance_), store, &sink, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features_.data());
    return out;
}

// retrieve gives out pointers into the caller's map, which stay valid for the whole restore call.
// A missing key gives nullptr, and each type URI is mapped back to a URID for the plugin. The
// result is LV2_STATE_ERR_UNKNOWN when there is no state interface.
LV2_State_Status PluginHost::restoreProperties(const std::map<std::string, StoredValue>& properties) {
    const auto* iface = static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance_, LV2_STATE__interface));
    if (!iface) return LV2_STATE_ERR_UNKNOWN;
    struct Source {
        PluginHost* host;
        const std::map<std::string, StoredValue>* values;
        std::uint32_t type = 0;
    } source{this, &properties};
    auto retrieve = [](LV2_State_Handle h, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                       std::uint32_t* flags) -> const void* {
        auto* s = static_cast<Source*>(h);
        const char* k = s->host->urids_.unmap(key);
        auto it = k ? s->values->find(k) : s->values->end();
        if (it == s->values->end()) return nullptr;
        *size = it->second.bytes.size();
        *type = s->host->urids_.map(it->second.type);
        *flags = it->second.flags;
        return it->second.bytes.data();
    };
    return iface->restore(lilv_instance_get_handle(instance_), retrieve, &source, 0, features_.data());
}

}  // namespace ks::test
